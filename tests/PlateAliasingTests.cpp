/*
 * Checks the half-rate decimator that feeds the Plate, and the Plate's output. Images of tones
 * above the half rate must stay below -66 dB in both editions, and the filter must pass the band
 * flat and stop the fold-back region. The decimator's outputs must equal a direct FIR sum at every
 * even input. Each channel keeps its own history, so outputs must not depend on how calls cut the
 * input, on which polyphase kernel runs, or on whether channels are processed one by one or
 * together. process and processStereo read two inputs per output, so input pointers advance by
 * twice the output count.
 */
#include "SoundChecks.h"
#include "dsp/HalfRateDecimator.h"

#include <gtest/gtest.h>

/* From 44.1 kHz up the Plate runs at half the host rate. What lies above the half rate's
   Nyquist frequency must be removed before it can fold down into the band,
   while the band below 10 kHz keeps its sound. */

TEST (PlateAliasing, TonesAboveTheHalfRateLeaveNoImages)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        // 2 selects Plate in the full edition; -1 asks for the plate edition, as the failure label
        // shows.
        for (const auto algorithm : { 2, -1 })
        {
            const auto f = lumo::checks::measurePlateAliasing (algorithm, rate);
            EXPECT_LT (f.worstImageDb, -66.0) << (algorithm < 0 ? "plate edition" : "Plate") << " at " << rate
                                              << " Hz: an input at " << f.worstInputHz << " Hz";
        }
    }
}

TEST (PlateAliasing, DecimatorPassesTheBandAndStopsWhatWouldFold)
{
    struct Case { double rate, passHz, stopHz; };
    // At 48 and 96 kHz the stop edge is a quarter of the rate, the half rate's Nyquist frequency;
    // in every case the pass edge is five sixths of the stop edge.
    const Case cases[] = { { 44100.0, 10000.0, 12000.0 }, { 48000.0, 10000.0, 12000.0 }, { 96000.0, 20000.0, 24000.0 },
                           { 22050.0, 5000.0, 6000.0 } };

    for (const auto& c : cases)
    {
        HalfRateDecimator<float> decimator;
        decimator.prepare (c.rate);

        // 250 Hz steps across the band, each within 0.05 dB of unity gain.
        for (double hz = 20.0; hz <= c.passHz; hz += 250.0)
            EXPECT_NEAR (decimator.responseDb (hz, c.rate), 0.0, 0.05) << hz << " Hz at " << c.rate;

        // From the stop edge up to the host's Nyquist frequency.
        for (double hz = c.stopHz; hz <= c.rate / 2; hz += 250.0)
            EXPECT_LT (decimator.responseDb (hz, c.rate), -66.0) << hz << " Hz at " << c.rate;
    }
}

TEST (PlateAliasing, DecimatorKeepsEverySecondFilteredSampleOfEachChannel)
{
    // A slow sine passes as itself, one filter delay later, at half the rate.
    constexpr double rate = 48000.0;
    HalfRateDecimator<float> decimator;
    decimator.prepare (rate);

    // (length - 1) / 2 is taken as the filter's delay in input samples; for a length of 101 it is
    // 50.
    const auto delay = (int) (decimator.getLength() - 1) / 2;
    std::vector<float> left (4096), right (4096), outLeft (2048), outRight (2048);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) i / rate);
        // The right channel is the left one inverted, so any history shared between channels would
        // show up as a wrong sign or a mix.
        right[i] = -left[i];
    }

    for (size_t start = 0; start < 2048; start += 16)
    {
        // Blocks of 16 outputs read 32 inputs each, alternating the two channels on one decimator.
        decimator.process (0, left.data() + 2 * start, outLeft.data() + start, 16);
        decimator.process (1, right.data() + 2 * start, outRight.data() + start, 16);
    }

    // Output k reads inputs up to 2k; for an odd length 2 * delay + 1, only from k = delay on does
    // the whole window lie inside the signal, so earlier outputs are skipped.
    for (size_t k = (size_t) delay; k < 2048; ++k)
    {
        // Output k stands at input sample 2k, and the filter delays it by delay input samples.
        const auto expected = (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) (2 * (int) k - delay) / rate);
        ASSERT_NEAR (outLeft[k], expected, 2.0e-3f) << k;
        ASSERT_NEAR (outRight[k], -expected, 2.0e-3f) << k;
    }
}

TEST (PlateAliasing, DecimatorGivesTheFilterSumAtEveryEvenInputHoweverTheInputIsCut)
{
    // Output k is the sum of every tap times the input it meets at input 2k:
    // the two polyphase branches must give it for any call length, also across
    // the moves of their histories, and the same bits whichever the cut.
    struct Case { double rate; size_t call; };
    // Calls of 1, 5, 7, 16 and 300 outputs cut the input at many points, including across moves of
    // the histories.
    const Case cases[] = { { 48000.0, 16 }, { 48000.0, 1 }, { 48000.0, 5 }, { 48000.0, 300 }, { 44100.0, 16 }, { 96000.0, 7 } };

    // Fixed seed, so every case sees the same input and reruns repeat exactly.
    juce::Random random (17);
    std::vector<float> input (2 * 3000);

    for (auto& x : input)
        x = random.nextFloat() * 2.0f - 1.0f;

    std::vector<float> reference;

    for (const auto& c : cases)
    {
        HalfRateDecimator<float> decimator;
        decimator.prepare (c.rate);
        const auto& taps = decimator.getCoefficients();
        ASSERT_EQ (taps.size(), decimator.getLength());

        std::vector<float> output (input.size() / 2);

        // The last call is shortened with min so it never reads past the input.
        for (size_t start = 0; start < output.size(); start += c.call)
            decimator.process (1, input.data() + 2 * start, output.data() + start, std::min (c.call, output.size() - start));

        for (size_t k = 0; k < output.size(); ++k)
        {
            double expected = 0.0;

            // Direct convolution with zero history: i <= 2k leaves out taps that would reach
            // before input 0.
            for (size_t i = 0; i < taps.size() && i <= 2 * k; ++i)
                expected += (double) taps[i] * input[2 * k - i];

            // The tolerance covers float accumulation against the double reference.
            ASSERT_NEAR (output[k], expected, 1.0e-6) << c.rate << " Hz, calls of " << c.call << ", output " << k;
        }

        // Only cases at one rate share coefficients, so only the 48 kHz outputs are compared bit
        // for bit with the first 48 kHz run.
        if (c.rate == 48000.0)
        {
            if (reference.empty())
                reference = output;

            for (size_t k = 0; k < output.size(); ++k)
                ASSERT_EQ (output[k], reference[k]) << "calls of " << c.call << ", output " << k;
        }
    }
}

// The dispatched sum and the four-wide sum must each equal the one-output sum exactly. The counts
// fill whole vectors (16, 32), leave a remainder (21, 3) or give single outputs. The branch
// lengths 53 and 52 differ by one, as for a filter of odd length.
TEST (PlateAliasing, PolyphaseSumsGiveTheSameBitsOnEveryPath)
{
    juce::Random random (5);
    std::vector<float> even (53), odd (52), e (400), o (400);

    for (auto* v : { &even, &odd, &e, &o })
        for (auto& x : *v)
            x = random.nextFloat() - 0.5f;

    // Runs that fill the widest vectors, a part of them and single outputs.
    for (const auto n : { 16, 32, 21, 8, 3, 1 })
    {
        std::vector<float> dispatched ((size_t) n), fourWide ((size_t) n);
        // 60 samples into 400-long buffers, so reads of 53 taps plus up to 32 outputs on either
        // side of the pointers stay inside them.
        const auto* e0 = e.data() + 60;
        const auto* o0 = o.data() + 60;
        polyphaseSum (even.data(), 53, odd.data(), 52, e0, o0, dispatched.data(), n);
        polyphaseSumFourWide (even.data(), 53, odd.data(), 52, e0, o0, fourWide.data(), n);

        for (int k = 0; k < n; ++k)
        {
            const auto plain = polyphaseOutput (even.data(), 53, odd.data(), 52, e0 + k, o0 + k);
            ASSERT_EQ (dispatched[(size_t) k], plain) << n << " outputs, output " << k;
            ASSERT_EQ (fourWide[(size_t) k], plain) << n << " outputs, output " << k;
        }
    }
}

// processStereo on one decimator must give the same bits as two process calls, for call lengths of
// 16, 5 and 300.
TEST (PlateAliasing, DecimatorGivesBothChannelsAtOnceWhatEachGivesAlone)
{
    juce::Random random (23);
    std::vector<float> left (2 * 1200), right (2 * 1200);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = random.nextFloat() * 2.0f - 1.0f;
        right[i] = random.nextFloat() * 2.0f - 1.0f;
    }

    // Calls of a plate block, of a few outputs, and past the moves of the histories.
    for (const size_t call : { (size_t) 16, (size_t) 5, (size_t) 300 })
    {
        // Separate instances, so the two paths share no history.
        HalfRateDecimator<float> together, apart;
        together.prepare (48000.0);
        apart.prepare (48000.0);
        std::vector<float> outLeft (1200), outRight (1200), aloneLeft (1200), aloneRight (1200);

        for (size_t start = 0; start < 1200; start += call)
        {
            const auto n = std::min (call, (size_t) 1200 - start);
            together.processStereo (left.data() + 2 * start, right.data() + 2 * start, outLeft.data() + start, outRight.data() + start, n);
            apart.process (0, left.data() + 2 * start, aloneLeft.data() + start, n);
            apart.process (1, right.data() + 2 * start, aloneRight.data() + start, n);
        }

        for (size_t k = 0; k < 1200; ++k)
        {
            ASSERT_EQ (outLeft[k], aloneLeft[k]) << "calls of " << call << ", output " << k;
            ASSERT_EQ (outRight[k], aloneRight[k]) << "calls of " << call << ", output " << k;
        }
    }
}
