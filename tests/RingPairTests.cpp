/*
 * Checks a RingPair built from the hall ranges and voicings in two ways. First, positions and a
 * modulation rate set before a preparation, or between two preparations, are placed at once at the
 * millisecond times the hall ranges give for the new rate. Second, feeding an impulse in short
 * runs matches feeding it in runs of 32, sample for sample. Each run goes through processEarly and
 * then processTail, and both outputs are read right after their call.
 */
#include "dsp/RandomSource.h"
#include "dsp/RingPair.h"
#include "processor/AlgorithmFacts.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    const AlgorithmRanges& hallRanges() { return AlgorithmFacts::of (ReverbAlgorithm::hall).ranges; }

    juce::dsp::ProcessSpec specAt (double rate) { return { rate, 512, 2 }; }

    // Milliseconds to samples at `rate`. For example, 10 ms at 48000 gives 480 samples.
    float samplesOf (float ms, double rate) { return ms * (float) rate / 1000.0f; }

    /** Checks that both rings sit, applied, where the positions put them at `rate`. */
    void expectPlacedAt (const RingPair& pair, float delayPosition, float diffusorPosition, double rate, const std::string& label)
    {
        const auto& r = hallRanges();
        const auto& tail = pair.getTail();
        const auto& early = pair.getEarlyReflections();

        // The 1e-3 tolerance only absorbs float rounding in the milliseconds-to-samples
        // conversion.
        EXPECT_NEAR (tail.getRingDelay(), samplesOf (r.tailDelay.at (delayPosition), rate), 1.0e-3f) << label;
        EXPECT_NEAR (early.getRingDelay(), samplesOf (r.earlyDelay.at (delayPosition), rate), 1.0e-3f) << label;
        // An applied delay equal to the requested one shows that prepare placed it directly, with
        // no fade still pending.
        EXPECT_FLOAT_EQ (tail.getAppliedRingDelay(), tail.getRingDelay()) << label << ": applied without a fade";
        EXPECT_FLOAT_EQ (early.getAppliedRingDelay(), early.getRingDelay()) << label << ": applied without a fade";
        // The diffusor range is an int, so it is compared against the truncated sample count.
        EXPECT_EQ (tail.getDiffusor().getRange(), (int) samplesOf (r.tailDiffusion.at (diffusorPosition), rate)) << label;
        EXPECT_EQ (early.getDiffusor().getRange(), (int) samplesOf (r.earlyDiffusion.at (diffusorPosition), rate)) << label;
    }

    struct Response
    {
        std::vector<float> early, tail;
    };

    /** The left early and tail outputs of an impulse into the pair, `length`
        samples handed over in calls of `run` samples. */
    Response impulseResponse (size_t run, size_t length)
    {
        // With a fixed seed, every call builds a ring with the same random parts, so responses
        // from different run lengths can be compared sample by sample.
        RandomSource::ScopedFixedSeed seed (3);
        RingPair pair (hallRanges(), RingVoicings::hall());
        pair.setDelayPosition (0.1f);
        pair.prepare (specAt (48000.0));
        pair.setDecay (0.5f);

        std::vector<float> input (length, 0.0f);
        input[0] = 1.0f;
        Response out;

        for (size_t start = 0; start < length; start += run)
        {
            // The last run may be shorter. With length 8000 and runs of 7, the final run is 8000 -
            // 7 * 1142 = 6 samples.
            const auto n = std::min (run, length - start);
            RingPair::Inputs spread {};
            // Every entry of the pair's inputs points at this run's single input channel.
            spread.fill (input.data() + start);

            pair.processEarly (spread, n);
            // Only as many samples as this run processed are appended, so `early` ends up exactly
            // `length` long.
            out.early.insert (out.early.end(), pair.getEarlyOutput (0), pair.getEarlyOutput (0) + n);
            pair.processTail();
            // processTail takes no count, and its output is read for the same n samples that
            // processEarly was just given.
            out.tail.insert (out.tail.end(), pair.getTailOutput (0), pair.getTailOutput (0) + n);
        }

        return out;
    }
}

TEST (RingPair, PositionsGivenBeforeThePreparationApplyAtOnce)
{
    // Three rates show that the same positions scale with the rate in samples.
    for (const auto rate : { 22050.0, 48000.0, 96000.0 })
    {
        RingPair pair (hallRanges(), RingVoicings::hall());
        pair.setDelayPosition (0.3f);
        pair.setDiffusorPosition (0.7f);
        pair.setModulationRate (1.25f);
        pair.prepare (specAt (rate));

        expectPlacedAt (pair, 0.3f, 0.7f, rate, "prepared at " + std::to_string (rate));
        EXPECT_FLOAT_EQ (pair.getTail().getSineLfo().getFrequency(), 1.25f);
        EXPECT_FLOAT_EQ (pair.getWorkingRate(), (float) rate);
    }
}

TEST (RingPair, ANewPreparationKeepsThePositionsAndTheModulationRate)
{
    RingPair pair (hallRanges(), RingVoicings::hall());
    pair.prepare (specAt (48000.0));

    // Given while prepared, the positions go through the rings' fades...
    pair.setDelayPosition (0.9f);
    pair.setDiffusorPosition (0.2f);
    pair.setModulationRate (3.0f);

    // ...and a host's new rate places them at once, at the same times in milliseconds.
    pair.prepare (specAt (44100.0));
    // Positions 0.9 and 0.2 must now be in samples at 44100, not at the 48000 they were faded in
    // at.
    expectPlacedAt (pair, 0.9f, 0.2f, 44100.0, "prepared again");
    EXPECT_FLOAT_EQ (pair.getTail().getSineLfo().getFrequency(), 3.0f);
}

TEST (RingPair, RunsOfAnyLengthGiveWhatWholeBlocksGive)
{
    // Past the ring delays, so that the tail has come round a few times.
    constexpr size_t length = 8000;
    // Runs of 32 are the reference response.
    const auto whole = impulseResponse (32, length);

    const auto peak = [] (const std::vector<float>& v) { float p = 0.0f; for (auto x : v) p = std::max (p, std::abs (x)); return p; };
    ASSERT_GT (peak (whole.early), 1.0e-3f);
    // The tail must still be audible past sample 4000, so the comparison below covers recirculated
    // sound and not just silence.
    ASSERT_GT (peak (std::vector<float> (whole.tail.begin() + 4000, whole.tail.end())), 1.0e-4f) << "the tail still rings";

    // Runs of 7 divide neither 32 nor 8000, so runs straddle every block boundary and the last one
    // is short.
    for (const size_t run : { 1, 7, 16 })
    {
        const auto parts = impulseResponse (run, length);

        for (size_t k = 0; k < length; ++k)
        {
            ASSERT_NEAR (parts.early[k], whole.early[k], 1.0e-6f) << "runs of " << run << ", early sample " << k;
            ASSERT_NEAR (parts.tail[k], whole.tail[k], 1.0e-6f) << "runs of " << run << ", tail sample " << k;
        }
    }
}
