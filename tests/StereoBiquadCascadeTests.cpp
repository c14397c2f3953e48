/*
 * Checks that StereoBiquadCascade<4>, loaded with the four sections of an eighth-order Butterworth
 * low-pass, gives output identical to the sample with four framework IIR filters run one after
 * another on each channel. Mono and stereo runs feed the same random noise through both, over
 * changing block sizes. Every sample is compared with exact float equality, not a tolerance.
 */
#include "dsp/StereoBiquadCascade.h"

#include <gtest/gtest.h>

TEST (StereoBiquadCascade, GivesWhatTheFrameworkFiltersInAChainGiveToTheBit)
{
    // The plate's anti-alias low-pass: eighth order, four sections.
    const auto sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (0.91f * 48000.0f * 0.25f, 48000.0, 8);
    ASSERT_EQ (sections.size(), 4);

    for (const auto channels : { 1, 2 })
    {
        std::array<std::array<juce::dsp::IIR::Filter<float>, 4>, 2> reference;
        StereoBiquadCascade<4> cascade;

        for (size_t k = 0; k < 4; ++k)
        {
            cascade.setSection (k, *sections[(int) k]);

            for (auto& chain : reference)
            {
                chain[k].coefficients = sections[(int) k];
                chain[k].reset();
            }
        }

        juce::Random random (3);

        // Blocks of 1 and 7, and 512 after small ones, check that filter state carries over
        // between calls of any length.
        for (const auto block : { 32, 1, 7, 512, 32 })
        {
            for (int round = 0; round < 12; ++round)
            {
                juce::AudioBuffer<float> expected (channels, block);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < block; ++i)
                        expected.setSample (c, i, round < 8 ? random.nextFloat() - 0.5f : 0.0f);

                juce::AudioBuffer<float> actual (expected);

                for (int c = 0; c < channels; ++c)
                {
                    auto one = juce::dsp::AudioBlock<float> (expected).getSingleChannelBlock ((size_t) c);

                    for (auto& filter : reference[(size_t) c])
                        filter.process (juce::dsp::ProcessContextReplacing<float> (one));
                }

                // With one channel the second pointer is null, so the cascade is given only a left
                // channel.
                cascade.process (actual.getWritePointer (0), channels > 1 ? actual.getWritePointer (1) : nullptr, (size_t) block);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < block; ++i)
                        ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i))
                            << channels << " channel(s), block " << block << ", round " << round << ", sample " << i;
            }
        }
    }
}
