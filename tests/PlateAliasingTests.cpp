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
    const Case cases[] = { { 44100.0, 10000.0, 12000.0 }, { 48000.0, 10000.0, 12000.0 }, { 96000.0, 20000.0, 24000.0 },
                           { 22050.0, 5000.0, 6000.0 } };

    for (const auto& c : cases)
    {
        HalfRateDecimator<float> decimator;
        decimator.prepare (c.rate);

        for (double hz = 20.0; hz <= c.passHz; hz += 250.0)
            EXPECT_NEAR (decimator.responseDb (hz, c.rate), 0.0, 0.05) << hz << " Hz at " << c.rate;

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

    const auto delay = (int) (decimator.getLength() - 1) / 2;
    std::vector<float> left (4096), right (4096), outLeft (2048), outRight (2048);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) i / rate);
        right[i] = -left[i];
    }

    for (size_t start = 0; start < 2048; start += 16)
    {
        decimator.process (0, left.data() + 2 * start, outLeft.data() + start, 16);
        decimator.process (1, right.data() + 2 * start, outRight.data() + start, 16);
    }

    for (size_t k = (size_t) delay; k < 2048; ++k)
    {
        const auto expected = (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) (2 * (int) k - delay) / rate);
        ASSERT_NEAR (outLeft[k], expected, 2.0e-3f) << k;
        ASSERT_NEAR (outRight[k], -expected, 2.0e-3f) << k;
    }
}
