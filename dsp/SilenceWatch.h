#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

/** Tells a reverb when it may stop computing: once its input has been exactly
    zero, and its wet output below `floorGain`, for longer than the hold time.
    The hold must cover the longest way from input to output that shows
    nothing on the way (the pre-delay), so that no sound is still inside.

    A tail held endlessly never falls below the floor while it rings, so it is
    never taken as silent.
*/
class SilenceWatch
{
public:
    static constexpr float floorGain = 1.0e-8f; // -160 dBFS

    void prepare (double sampleRate, double holdSeconds)
    {
        holdSamples = (int64_t) std::ceil (std::max (0.0, holdSeconds) * sampleRate);
        reset();
    }

    void reset() noexcept { quietSamples = 0; }

    /** Counts one processed block; true once the quiet has lasted the hold time. */
    bool update (bool inputWasZero, float wetPeak, size_t numSamples) noexcept
    {
        if (inputWasZero && wetPeak < floorGain)
            quietSamples += (int64_t) numSamples;
        else
            quietSamples = 0;

        return quietSamples >= holdSamples;
    }

    /** True if every sample is +0 or -0. The magnitude bits of all samples
        are or-ed together (a loop the compiler vectorises); a NaN counts as sound. */
    static bool isZero (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        uint32_t bits = 0;

        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            const auto* samples = block.getChannelPointer (c);

            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                uint32_t b;
                std::memcpy (&b, samples + i, sizeof (b));
                bits |= b & 0x7fffffffu;
            }
        }

        return bits == 0;
    }

    template <typename SampleType>
    static bool isZero (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            const auto* samples = block.getChannelPointer (c);

            for (size_t i = 0; i < block.getNumSamples(); ++i)
                if (samples[i] != SampleType (0))
                    return false;
        }

        return true;
    }

    template <typename SampleType>
    static float peak (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        float p = 0.0f;

        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (block.getChannelPointer (c), (int) block.getNumSamples());
            p = std::max ({ p, std::abs ((float) range.getStart()), std::abs ((float) range.getEnd()) });
        }

        return p;
    }

private:
    int64_t holdSamples = 0;
    int64_t quietSamples = 0;
};
