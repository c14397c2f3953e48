/*
 * Checks, algorithm by algorithm, that each parameter lands in the early reflections and tail of
 * the ring pair with the expected values, and that the Plate builds its convolution response from
 * the recorded impulse. Most cases build a processor with `ready`, which processes one silent
 * 32-sample block so the values are forwarded. They then move one parameter with `change`, which
 * sets it and processes one more block. Times in milliseconds are measured at the ring rate, which
 * is half the 48 kHz host rate for the Plate.
 */
#include "AlgorithmTestSupport.h"

#include "dsp/AlgorithmFactory.h"

#include <gtest/gtest.h>

using namespace algotest;

namespace
{
    constexpr double rate = 48000.0;

    const RingPair& ringsOf (LumoVerbAudioProcessor& proc, int algorithm)
    {
        return ringPairOf (proc, (size_t) algorithm);
    }

    /** A prepared processor that has polled its values once, so that the
        registry's record of what it forwarded is current. */
    std::unique_ptr<LumoVerbAudioProcessor> ready (const std::map<juce::String, float>& values)
    {
        // Two channels and 32-sample blocks; the silent block is what makes the processor poll and
        // forward its values.
        auto proc = makeProcessor (2, values, 32);
        process (*proc, silence (2, 32), 32);
        return proc;
    }

    /** Sets one value and lets the processor poll it. */
    void change (LumoVerbAudioProcessor& proc, const juce::String& id, float value)
    {
        setParameter (proc, id, value);
        process (proc, silence (2, 32), 32);
    }

    // Samples to milliseconds: 384 samples at 48 kHz give 8 ms, the Hall's early ring delay at
    // size 0.
    float inMs (float samples, double samplesPerSecond) { return (float) (samples * 1000.0 / samplesPerSecond); }

    /** The rate an algorithm's rings run at. */
    double ringRate (int algorithm) { return algorithm == plate ? rate * 0.5 : rate; }
}

TEST (AlgorithmParameters, SizeSetsTheRingDelays)
{
    struct Case { int algorithm; float size; float earlyMs; float tailMs; };
    const Case cases[] = {
        { hall, 0.0f, 8.0f, 29.0f },      { hall, 1.0f, 24.0f, 146.0f },
        { room, 0.0f, 4.0f, 6.0f },       { room, 1.0f, 18.0f, 58.0f },
        { ambience, 0.0f, 3.0f, 9.0f },   { ambience, 1.0f, 11.0f, 23.0f },
        // the plate only reaches the upper part of its spans
        { plate, 0.0f, 22.32f, 59.6f },   { plate, 1.0f, 27.0f, 65.0f },
    };

    for (const auto& c : cases)
    {
        // Starting at size 0.5 makes both 0 and 1 a real change for every algorithm.
        auto proc = ready ({ { "algorithm", (float) c.algorithm }, { "size", 0.5f } });
        change (*proc, "size", c.size);
        auto& a = ringsOf (*proc, c.algorithm);

        // The Plate is measured at 24 kHz: its 22.32 ms at size 0 is 535.68 samples, so a ring
        // delay need not be whole.
        EXPECT_NEAR (inMs (a.getEarlyReflections().getRingDelay(), ringRate (c.algorithm)), c.earlyMs, 0.01f) << nameOf (c.algorithm) << " size " << c.size;
        EXPECT_NEAR (inMs (a.getTail().getRingDelay(), ringRate (c.algorithm)), c.tailMs, 0.01f) << nameOf (c.algorithm) << " size " << c.size;
        // Right after the change only the loop length has moved, as the ring delay plus half the
        // diffusor range; the rings have not yet faded and taken the new delay.
        EXPECT_FLOAT_EQ (a.getTail().getLoopLength(), a.getTail().getRingDelay() + 0.5f * a.getTail().getDiffusorRange()) << "the loop length follows at once";

        // Applied once the rings have faded out.
        process (*proc, silence (2, (int) (0.5 * rate)), 512);
        EXPECT_FLOAT_EQ (a.getTail().getAppliedRingDelay(), a.getTail().getRingDelay());
        // After the fade, the tail's plain delay and the early ring's whole delay are the ring
        // delay with its fraction dropped, so 535.68 becomes 535.
        EXPECT_EQ (a.getTail().getPlainDelay(), (int) std::floor (a.getTail().getRingDelay()));
        EXPECT_EQ (a.getEarlyReflections().getWholeRingDelay(), (int) std::floor (a.getEarlyReflections().getRingDelay()));
    }
}

TEST (AlgorithmParameters, DiffusionSetsTheDiffusorRanges)
{
    struct Case { int algorithm; float diffusion; float earlyMs; float tailMs; };
    // Higher diffusion means shorter diffusor ranges: the Hall tail goes from 101 ms at 0 to 37 ms
    // at 1. There is no Plate case, so `rate` is the ring rate for every case here.
    const Case cases[] = {
        { hall, 1.0f, 8.0f, 37.0f },      { hall, 0.0f, 18.0f, 101.0f },
        { room, 1.0f, 8.0f, 30.0f },      { room, 0.0f, 22.0f, 80.0f },
        { ambience, 1.0f, 8.0f, 10.0f },  { ambience, 0.0f, 23.0f, 45.0f },
    };

    for (const auto& c : cases)
    {
        auto proc = ready ({ { "algorithm", (float) c.algorithm }, { "diffusion", 0.5f } });
        change (*proc, "diffusion", c.diffusion);
        auto& a = ringsOf (*proc, c.algorithm);

        EXPECT_NEAR (inMs (a.getEarlyReflections().getDiffusorRange(), rate), c.earlyMs, 0.03f) << nameOf (c.algorithm);
        EXPECT_NEAR (inMs (a.getTail().getDiffusorRange(), rate), c.tailMs, 0.03f) << nameOf (c.algorithm);
        EXPECT_FLOAT_EQ (a.getTail().getLoopLength(), a.getTail().getRingDelay() + a.getTail().getDiffusorRange() * 0.5f);

        process (*proc, silence (2, (int) (0.5 * rate)), 512);
        // Once applied, each diffusor holds its float range truncated to whole samples.
        EXPECT_EQ (a.getTail().getDiffusor().getRange(), (int) a.getTail().getDiffusorRange());
        EXPECT_EQ (a.getEarlyReflections().getDiffusor().getRange(), (int) a.getEarlyReflections().getDiffusorRange());
    }
}

TEST (AlgorithmParameters, DecaySetsBothFeedbacksByTheDecayLaw)
{
    struct Case { int algorithm; float decay; double seconds; float earlyFeedback; };
    // Decay maps to a decay time in seconds for each algorithm and to a fixed early feedback; Hall
    // and Plate at decay 1 are left to the full-decay test.
    const Case cases[] = {
        { hall, 0.0f, 1.2, 0.36f },     { hall, 0.5f, 3.0, 0.555f },
        { room, 0.0f, 0.5, 0.2f },      { room, 0.5f, 1.0, 0.4f },      { room, 1.0f, 2.5, 0.6f },
        { ambience, 0.0f, 0.2, 0.14f }, { ambience, 0.5f, 0.3, 0.39f }, { ambience, 1.0f, 0.8, 0.64f },
        { plate, 0.0f, 0.8, 0.1f },     { plate, 0.5f, 2.5, 0.45f },
    };

    for (const auto& c : cases)
    {
        auto proc = ready ({ { "algorithm", (float) c.algorithm }, { "decay", 0.3f } });
        change (*proc, "decay", c.decay);
        auto& a = ringsOf (*proc, c.algorithm);

        // This is the tail gain per loop pass that drops 60 dB, a factor of 0.001, in the given
        // time. A 1500-sample loop and 3 s at 48 kHz give 0.001^(1500/144000) ≈ 0.931.
        const auto expected = std::pow (0.001, a.getTail().getLoopLength() / (c.seconds * ringRate (c.algorithm)));
        EXPECT_NEAR (a.getTail().getFeedback(), expected, 1.0e-4) << nameOf (c.algorithm) << " decay " << c.decay;
        EXPECT_NEAR (a.getEarlyReflections().getFeedback(), c.earlyFeedback, 1.0e-5f) << nameOf (c.algorithm) << " decay " << c.decay;
        // Below 1 in every listed case, including Room and Ambience at decay 1, whose times of 2.5
        // s and 0.8 s stay finite.
        EXPECT_LT (a.getTail().getFeedback(), 1.0f);
    }
}

TEST (AlgorithmParameters, FullDecayHoldsTheHallAndPlateTailsEvenWhenTheSizeMoves)
{
    // At decay 1 the Hall and Plate tails hold exactly unit feedback. A size or diffusion change
    // alters the loop length, yet must not pull the feedback back under the decay law.
    for (const auto algorithm : { hall, plate })
    {
        auto proc = ready ({ { "algorithm", (float) algorithm } });
        change (*proc, "decay", 1.0f);
        auto& a = ringsOf (*proc, algorithm);

        EXPECT_EQ (a.getTail().getFeedback(), 1.0f) << nameOf (algorithm);

        change (*proc, "size", 0.9f);
        EXPECT_EQ (a.getTail().getFeedback(), 1.0f) << nameOf (algorithm);

        // Only the Hall is given a diffusion change here.
        if (algorithm == hall)
        {
            change (*proc, "diffusion", 0.1f);
            EXPECT_EQ (a.getTail().getFeedback(), 1.0f);
        }

        // Leaving the top returns to the decay law.
        change (*proc, "decay", 0.5f);
        EXPECT_LT (a.getTail().getFeedback(), 1.0f) << nameOf (algorithm);
    }
}

TEST (AlgorithmParameters, SizeAndDiffusionKeepTheDecayTime)
{
    struct Case { int algorithm; const char* id; float value; };
    const Case cases[] = { { hall, "size", 0.1f }, { hall, "diffusion", 0.9f }, { room, "size", 0.9f },
                           { room, "diffusion", 0.0f }, { ambience, "size", 0.0f }, { plate, "size", 1.0f } };

    for (const auto& c : cases)
    {
        auto proc = ready ({ { "algorithm", (float) c.algorithm }, { "decay", 0.5f } });
        auto& a = ringsOf (*proc, c.algorithm);
        const auto before = a.getTail().getFeedback();

        change (*proc, c.id, c.value);

        // The decay time for 0.5 comes from the test support; the expected gain uses the loop
        // length as it is after the change.
        const auto seconds = nominalDecayTime (c.algorithm, 0.5f);
        const auto expected = std::pow (0.001, a.getTail().getLoopLength() / (seconds * ringRate (c.algorithm)));
        EXPECT_NEAR (a.getTail().getFeedback(), expected, 1.0e-4) << nameOf (c.algorithm) << " " << c.id;
        EXPECT_NE (a.getTail().getFeedback(), before) << "a longer or shorter loop needs another gain per pass";
    }
}

TEST (AlgorithmParameters, DampingReachesTheRingsEachRoomItsOwnWay)
{
    struct Case { int algorithm; const char* id; float value; int earlyCorner; int tailCorner; };
    // Hall, Ambience and Plate give both rings one corner. The Room has two ids: here its tail
    // corner equals the set value only for dampingFreq_room_tl, and its early corner matches
    // neither set value.
    const Case cases[] = {
        { hall, "dampingFreq_hall", 2500.0f, 2500, 2500 },
        { room, "dampingFreq_room_er", 2000.0f, 12000, 5000 },
        { room, "dampingFreq_room_tl", 3000.0f, 16500, 3000 },
        { ambience, "dampingFreq_ambience", 7000.0f, 7000, 7000 },
        { plate, "dampingFreq_plate", 6000.0f, 6000, 6000 },
    };

    for (const auto& c : cases)
    {
        auto proc = ready ({ { "algorithm", (float) c.algorithm } });
        setParameter (*proc, c.id, c.value);
        process (*proc, silence (2, 32 * 100), 32); // the plate's corner is smoothed over 48 blocks

        auto& a = ringsOf (*proc, c.algorithm);
        EXPECT_EQ (a.getEarlyReflections().getDampingCorner(), c.earlyCorner) << nameOf (c.algorithm) << " " << c.id;
        EXPECT_EQ (a.getTail().getDampingCorner(), c.tailCorner) << nameOf (c.algorithm) << " " << c.id;
    }
}

TEST (AlgorithmParameters, DampingIntensityActsOnTheEarlyReflectionsOfHallAndPlateOnly)
{
    struct Case { int algorithm; float tailDefault; bool earlyFollows; };
    // tailDefault is the tail's damping intensity with the control at 0.5. The early reflections
    // follow it only for the Hall and Plate; for the Room and Ambience they stay at 1, even with
    // the control at 0.
    const Case cases[] = { { hall, 0.6f, true }, { room, 0.6f, false }, { ambience, 0.6f, false }, { plate, 0.7f, true } };

    for (const auto& c : cases)
    {
        auto proc = ready ({ { "algorithm", (float) c.algorithm }, { "dampingIntensity", 0.9f } });
        change (*proc, "dampingIntensity", 0.5f);
        auto& a = ringsOf (*proc, c.algorithm);

        EXPECT_NEAR (a.getTail().getDampingIntensity(), c.tailDefault, 1.0e-5f) << nameOf (c.algorithm);
        EXPECT_NEAR (a.getEarlyReflections().getDampingIntensity(), c.earlyFollows ? c.tailDefault : 1.0f, 1.0e-5f) << nameOf (c.algorithm);

        change (*proc, "dampingIntensity", 0.0f);
        EXPECT_EQ (a.getTail().getDampingIntensity(), 0.0f) << nameOf (c.algorithm);
        EXPECT_EQ (a.getEarlyReflections().getDampingIntensity(), c.earlyFollows ? 0.0f : 1.0f) << nameOf (c.algorithm);
    }
}

TEST (AlgorithmParameters, ModulationWidthSetsTheDepthAndZeroKeepsTheLastOne)
{
    struct Case { int algorithm; float width; float intensity; };
    // Intensity is not proportional to width: the Hall at width 0.5 gets a tenth of its full-width
    // 0.02, and the Ambience gets 0.033 of 0.1.
    const Case cases[] = { { hall, 0.5f, 0.1f * 0.02f }, { hall, 1.0f, 0.02f }, { ambience, 0.5f, 0.033f },
                           { ambience, 1.0f, 0.1f }, { plate, 1.0f, 0.01f } };

    for (const auto& c : cases)
    {
        auto proc = ready ({ { "algorithm", (float) c.algorithm }, { "modulationWidth", c.width }, { "modulationFrequency", 2.5f } });
        process (*proc, silence (2, 32 * 600), 32); // the width is smoothed over 480 blocks
        auto& a = ringsOf (*proc, c.algorithm);

        EXPECT_NEAR (a.getTail().getModulationIntensity(), c.intensity, 1.0e-4f * c.intensity + 1.0e-7f) << nameOf (c.algorithm);
        // LFO depth in samples is 2 · ring delay · intensity − 2, floored at 0; a 4000-sample ring
        // delay at intensity 0.02 gives 158.
        EXPECT_NEAR (a.getTail().getSineLfo().getDepth(), std::max (2.0f * a.getTail().getRingDelay() * c.intensity - 2.0f, 0.0f), 0.01f);
        EXPECT_FLOAT_EQ (a.getTail().getSineLfo().getFrequency(), 2.5f);
        EXPECT_FLOAT_EQ (a.getTail().getCosineLfo().getFrequency(), 2.5f);

        // Straight to 0, past the smoother: the last modulation stays.
        setParameter (*proc, "modulationWidth", 0.0f);
        // Forwarding at once skips the 480-block smoothing, so the rings see a width of exactly 0,
        // which leaves the intensity where it was.
        proc->getParameterHandler().forwardCurrentValue ("modulationWidth");
        EXPECT_NEAR (a.getTail().getModulationIntensity(), c.intensity, 1.0e-4f * c.intensity + 1.0e-7f) << "a width of 0 keeps the modulation";
    }
}

TEST (AlgorithmParameters, AHostPreparationKeepsModulationSpeedAndDampingCorners)
{
    struct Case { int algorithm; const char* dampingId; float corner; };
    const Case cases[] = { { hall, "dampingFreq_hall", 3000.0f }, { room, "dampingFreq_room_tl", 3000.0f },
                           { plate, "dampingFreq_plate", 3000.0f }, { ambience, "dampingFreq_ambience", 3000.0f } };

    for (const auto& c : cases)
    {
        auto proc = ready ({ { "algorithm", (float) c.algorithm }, { "modulationFrequency", 2.5f }, { "modulationWidth", 1.0f }, { c.dampingId, c.corner } });
        process (*proc, silence (2, 32 * 600), 32);
        auto& a = ringsOf (*proc, c.algorithm);
        const auto depth = a.getTail().getSineLfo().getDepth();
        const auto feedback = a.getTail().getFeedback();

        // A new rate and block size, without any parameter change.
        proc->setRateAndBufferSizeDetails (96000.0, 256);
        // The rate and block size change without any parameter change; modulation speed, depth in
        // time, feedback and damping corner must all survive the preparation.
        proc->prepareToPlay (96000.0, 256);

        EXPECT_FLOAT_EQ (a.getTail().getSineLfo().getFrequency(), 2.5f) << nameOf (c.algorithm);
        EXPECT_FLOAT_EQ (a.getTail().getCosineLfo().getFrequency(), 2.5f) << nameOf (c.algorithm);
        // With depth D = 2rk − 2 at ring delay r, doubling r gives 2(D + 2) − 2 = 2D + 2.
        EXPECT_NEAR (a.getTail().getSineLfo().getDepth(), 2.0f * depth + 2.0f, 0.01f * depth + 0.01f) << nameOf (c.algorithm) << ": twice the samples, same share of the delay";
        EXPECT_NEAR (a.getTail().getFeedback(), feedback, 1.0e-4f * feedback) << nameOf (c.algorithm) << ": the loop keeps its length in seconds";

        // The damping corner stays where it was in hertz.
        const auto ringRate = c.algorithm == plate ? 48000.0 : 96000.0;
        const auto expected = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (ringRate, c.corner);
        EXPECT_EQ (a.getTail().getDampingCorner(), (int) c.corner);
        // JUCE returns a first-order section as b0, b1, a0, a1, so this is b0 normalised by a0,
        // computed at the ring rate: 48 kHz for the Plate under a 96 kHz host.
        EXPECT_NEAR (a.getTail().getDampingCoefficients()[0], expected[0] / expected[2], 1.0e-6f) << nameOf (c.algorithm);
    }
}

TEST (PlateParameters, SizeScalesTheRecordedResponse)
{
    using P = Plate;

    struct Case { float size; float rate; int length; float ringPosition; };
    // Smaller sizes play the recording at a higher rate and over more samples: 2160 samples at 144
    // kHz for size 0, 600 at 24 kHz for size 1.
    const Case cases[] = { { 0.0f, 144000.0f, 2160, 0.64f }, { 0.5f, 48000.0f, 960, 0.81f }, { 1.0f, 24000.0f, 600, 1.0f } };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (P::impulseRateFor (c.size), c.rate, 0.5f);
        EXPECT_EQ (P::impulseLengthFor (c.size), c.length);
        EXPECT_NEAR (P::ringPositionFor (c.size), c.ringPosition, 1.0e-5f);

        auto proc = ready ({ { "algorithm", (float) plate }, { "size", 0.3f } });
        change (*proc, "size", c.size);
        auto& p = plateOf (*proc);
        const auto& response = p.getBuiltResponse();
        const auto& recording = p.getRecording();

        ASSERT_EQ (response.getNumSamples(), c.length);
        ASSERT_EQ (response.getNumChannels(), 2);

        // The first four fifths are the recording; the last fifth fades out linearly.
        const auto fadeStart = c.length * 4 / 5;
        // For 960 samples the fade starts at 768 and lasts 192, so sample 864 is scaled by 1 −
        // 96/192 = 0.5.
        const auto fadeLength = c.length - fadeStart;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < c.length; ++i)
            {
                const auto gain = i < fadeStart ? 1.0f : 1.0f - (float) (i - fadeStart) / (float) fadeLength;
                ASSERT_NEAR (response.getSample (ch, i), recording.getSample (ch, i) * gain, 1.0e-4f) << "size " << c.size << ", sample " << i;
            }
        }
    }
}

TEST (PlateParameters, ThePreparedPlateUsesTheResponseOfItsSizeAtOnce)
{
    // Each size is tried with mono and with stereo input.
    for (const auto size : { 0.0f, 0.3f, 1.0f })
    {
        for (const auto channels : { 1, 2 })
        {
            // No waiting: the switch to the Plate prepares it, and the preparation
            // hands the response over before the first block is processed.
            auto proc = makeProcessor (channels, { { "algorithm", (float) plate }, { "size", size } }, 512);
            process (*proc, silence (channels, 512), 512);
            auto& p = plateOf (*proc);

            // The length in use after the very first block must already match the size.
            EXPECT_EQ (p.getActiveImpulseLength(), expectedConvolutionLength (p, size)) << "size " << size << ", " << channels << " channels";
            using P = Plate;
            EXPECT_EQ (p.getBuiltResponse().getNumSamples(), P::impulseLengthFor (size));
        }
    }
}

TEST (PlateParameters, TheRecordingIsDecodedOnce)
{
    BinaryToBufferLoader loader;
    EXPECT_EQ (loader.getImpulse().getNumChannels(), 2);
    // The stereo recording has 11915 samples, and its peak across both channels lies between 0.1
    // and 1.
    EXPECT_EQ (loader.getImpulse().getNumSamples(), 11915);
    EXPECT_GT (loader.getImpulse().getMagnitude (0, 11915), 0.1f);
    EXPECT_LT (loader.getImpulse().getMagnitude (0, 11915), 1.0f);

    const char notAWaveFile[] = "RIFF....nothing";
    // A RIFF header with no usable wave data behind it yields an empty impulse.
    BinaryToBufferLoader broken (notAWaveFile, sizeof (notAWaveFile));
    EXPECT_EQ (broken.getImpulse().getNumSamples(), 0);
}

TEST (PlateParameters, CharacterBlendsDryAndConvolvedInput)
{
    struct Case { float character; float dry; float wet; };
    const Case cases[] = { { 0.0f, -0.35f, 0.46875f }, { 0.5f, -0.203f, 1.453125f }, { 1.0f, 0.07f, 3.28125f } };

    for (const auto& c : cases)
    {
        // Fixed dry and wet gains for three character settings with a second argument of 0.35; at
        // character 0 the dry gain is its negative.
        const auto gains = Plate::characterInputGains (c.character, 0.35f);
        EXPECT_NEAR (gains.dry, c.dry, 1.0e-5f) << "character " << c.character;
        EXPECT_NEAR (gains.wet, c.wet, 1.0e-5f) << "character " << c.character;
    }
}
