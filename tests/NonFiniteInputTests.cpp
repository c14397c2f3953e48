// An infinity or a NaN in the input must not silence the plug-in: such samples
// are processed as silence, and everything after them sounds as it would have.

#include "TestHelpers.h"
#include "dsp/RandomSource.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    juce::AudioBuffer<float> tone (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::Random random (5);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) i + (float) c) + 0.05f * (random.nextFloat() - 0.5f));

        return buffer;
    }

    juce::AudioBuffer<float> run (LumoVerbAudioProcessor& processor, juce::AudioBuffer<float> buffer)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
            processor.processBlock (block, midi);
        }

        return buffer;
    }

    std::unique_ptr<LumoVerbAudioProcessor> prepared (const Edition& edition, int algorithm)
    {
        auto processor = std::make_unique<LumoVerbAudioProcessor> (edition);

        if (auto* choice = processor->getValueTreeState().getParameter ("algorithm"))
            choice->setValueNotifyingHost (choice->convertTo0to1 ((float) algorithm));

        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        // Apply the settings and let the plate's impulse response arrive.
        juce::AudioBuffer<float> silence (2, blockSize);
        juce::MidiBuffer midi;

        for (int round = 0; round < 8 || ! processor->getEngine().isReadyToRender(); ++round)
        {
            silence.clear();
            processor->processBlock (silence, midi);

            if (round > 4000)
                break;

            if (round >= 8)
                juce::Thread::sleep (2);
        }

        return processor;
    }
}

TEST (NonFiniteInput, IsProcessedAsSilenceAndCounted)
{
    const RandomSource::ScopedFixedSeed seed (3);
    const auto length = (int) sampleRate;
    const auto clean = tone (length);

    struct Case { const Edition* edition; int algorithm; const char* name; };

    for (const auto& c : { Case { &Edition::full(), 0, "Hall" }, Case { &Edition::full(), 1, "Room" },
                           Case { &Edition::full(), 3, "Air" }, Case { &Edition::plate(), 2, "plate edition" } })
    {
        auto reference = prepared (*c.edition, c.algorithm);
        auto damaged = prepared (*c.edition, c.algorithm);

        // The same signal with silence where the damaged one has non-finite samples.
        auto withZeros = clean;
        auto withBadSamples = clean;
        const int positions[] { length / 3, length / 3 + 1, length / 2 };
        const float badValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };

        for (int i = 0; i < 3; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                withZeros.setSample (ch, positions[i], 0.0f);
                withBadSamples.setSample (ch, positions[i], badValues[i]);
            }

        const auto expected = run (*reference, withZeros);
        const auto actual = run (*damaged, withBadSamples);

        EXPECT_EQ (damaged->getNonFiniteInputSampleCount(), 6u) << c.name;
        EXPECT_EQ (reference->getNonFiniteInputSampleCount(), 0u) << c.name;

        float largestDifference = 0.0f, peakAfter = 0.0f;
        int nonFinite = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const auto y = actual.getSample (ch, i);
                nonFinite += std::isfinite (y) ? 0 : 1;

                if (i > positions[0])
                    peakAfter = juce::jmax (peakAfter, std::abs (y));

                largestDifference = juce::jmax (largestDifference, std::abs (y - expected.getSample (ch, i)));
            }

        EXPECT_EQ (nonFinite, 0) << c.name;
        EXPECT_GT (peakAfter, 0.1f) << c.name << ": silent after the damaged samples";
        EXPECT_LT (largestDifference, 1.0e-4f) << c.name << ": the output differs from the processing of the clean signal";
    }
}
