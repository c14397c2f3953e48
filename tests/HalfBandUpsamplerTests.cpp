/*
 * Checks HalfBandUpsampler against juce::dsp::Oversampling with one two-times stage of the
 * polyphase IIR half-band filter. Both are fed the same blocks, and every output sample must
 * compare equal exactly, not within a tolerance. A second test checks that writing the doubled
 * output over the input arrays gives the same samples as writing it to separate arrays. Each
 * upsampler is prepared once and carries its filter state from call to call, so blocks must reach
 * it in order.
 */
#include "dsp/HalfBandUpsampler.h"

#include <gtest/gtest.h>

#include <vector>

/* The Plate's output goes back to the host rate through the same filter the
   framework's two-times oversampler uses; the stereo upsampler must give its
   output to the bit, whatever the channels and however the blocks run. */

TEST (HalfBandUpsampler, GivesTheFrameworksOversamplerOutputToTheBit)
{
    struct Case { int channels; size_t block; };

    // Mono and stereo at 16-sample blocks, plus blocks of 5 and 100, so any state lost between
    // calls would show up in the shorter or longer splits.
    for (const auto& c : { Case { 2, 16 }, Case { 1, 16 }, Case { 2, 5 }, Case { 2, 100 } })
    {
        // A factor of 1 is a single stage, that is two times. True asks for maximum filter
        // quality, and false leaves the latency fractional with no extra delay added.
        juce::dsp::Oversampling<float> reference ((size_t) c.channels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing (c.block);
        HalfBandUpsampler upsampler;
        upsampler.prepare();

        // Noise, then a decay into the range where the states are snapped to zero, then silence.
        constexpr size_t length = 4000;
        // Seeding from the case gives each case different but repeatable noise.
        juce::Random random (c.channels * 100 + (int) c.block);
        juce::AudioBuffer<float> input (c.channels, (int) length);

        for (int ch = 0; ch < c.channels; ++ch)
            for (size_t i = 0; i < length; ++i)
                input.setSample (ch, (int) i, i < 3000 ? (random.nextFloat() * 2.0f - 1.0f) * std::pow (0.98f, (float) std::max (0, (int) i - 1500)) : 0.0f);

        // Each input sample yields two output samples.
        std::vector<float> outLeft (2 * c.block), outRight (2 * c.block);

        for (size_t start = 0; start < length; start += c.block)
        {
            const auto n = std::min (c.block, length - start);
            juce::dsp::AudioBlock<const float> in (input.getArrayOfReadPointers(), (size_t) c.channels, start, n);
            const auto expected = reference.processSamplesUp (in);

            const auto* left = input.getReadPointer (0, (int) start);
            // For mono, channels minus one is 0, so right reads the same channel as left; the
            // right output pointer is then null and only the left output is checked.
            const auto* right = input.getReadPointer (c.channels - 1, (int) start);
            upsampler.process (left, right, outLeft.data(), c.channels > 1 ? outRight.data() : nullptr, n);

            for (size_t i = 0; i < 2 * n; ++i)
            {
                // The message gives the sample's position in the upsampled stream, which is twice
                // the input position.
                ASSERT_EQ (outLeft[i], expected.getSample (0, (int) i)) << c.channels << " channels, blocks of " << c.block << ", sample " << 2 * start + i;

                if (c.channels > 1)
                {
                    ASSERT_EQ (outRight[i], expected.getSample (1, (int) i)) << "blocks of " << c.block << ", sample " << 2 * start + i;
                }
            }
        }
    }
}

TEST (HalfBandUpsampler, ARunMayBeUpsampledInPlace)
{
    HalfBandUpsampler inPlace, apart;
    inPlace.prepare();
    apart.prepare();
    juce::Random random (3);
    std::vector<float> left (32), right (32), outLeft (32), outRight (32);

    for (int round = 0; round < 20; ++round)
    {
        for (size_t i = 0; i < 16; ++i)
        {
            left[i] = random.nextFloat() - 0.5f;
            right[i] = random.nextFloat() - 0.5f;
        }

        // apart runs first, so the 16 inputs are still intact when inPlace reads them and
        // overwrites them with its 32 outputs.
        apart.process (left.data(), right.data(), outLeft.data(), outRight.data(), 16);
        inPlace.process (left.data(), right.data(), left.data(), right.data(), 16);

        for (size_t i = 0; i < 32; ++i)
        {
            ASSERT_EQ (left[i], outLeft[i]) << round << ", " << i;
            ASSERT_EQ (right[i], outRight[i]) << round << ", " << i;
        }
    }
}
