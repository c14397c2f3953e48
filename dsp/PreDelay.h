#pragma once

#include "Delay.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/** The wet path's pre-delay: a fractional delay per channel (allpass
    interpolated) whose time, set in milliseconds, glides to a new value over
    `glideSeconds` instead of jumping, so that a change bends the pitch briefly
    rather than clicking. One or two channels.
*/
class PreDelay
{
public:
    static constexpr double glideSeconds = 0.3;

    /** Sizes the lines for times up to `maximumMs` and host blocks up to
        `maximumBlock`; the time set so far applies at once. Allocates. */
    void prepare (double newSampleRate, size_t maximumBlock, float maximumMs)
    {
        sampleRate = newSampleRate;
        const auto maxDelay = (int) std::ceil ((double) maximumMs * sampleRate / 1000.0);
        const auto current = milliseconds.getTargetValue();

        for (auto& line : lines)
        {
            line.setMaximumDelay (maxDelay);
            line.setDelaySamples ((float) (current * sampleRate / 1000.0));
        }

        glideSamples.assign (maximumBlock, 0.0f);
        milliseconds.reset ((int) std::floor (glideSeconds * sampleRate));
    }

    /** A new time in milliseconds, reached through the glide. */
    void setTime (float ms) noexcept { milliseconds.setTargetValue ((double) ms); }

    /** Ends a glide where it was heading; the lines keep the delay they have. */
    void finishGlide() noexcept { milliseconds.setCurrentAndTargetValue (milliseconds.getTargetValue()); }

    /** The time set applies at once, the lines included. */
    void jumpToTime() noexcept
    {
        finishGlide();

        for (auto& line : lines)
            line.setDelaySamples (samplesFor (milliseconds.getTargetValue()));
    }

    void process (juce::dsp::AudioBlock<float>& block) noexcept
    {
        const auto numSamples = block.getNumSamples();
        const auto numChannels = std::min (block.getNumChannels(), lines.size());

        if (! milliseconds.isSmoothing())
        {
            for (size_t c = 0; c < numChannels; ++c)
                lines[c].processBlock (block.getChannelPointer (c), numSamples);

            return;
        }

        // While gliding, every sample has its own delay, the same on both channels.
        for (size_t i = 0; i < numSamples; ++i)
            glideSamples[i] = samplesFor (milliseconds.getNextValue());

        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            auto& line = lines[c];

            for (size_t i = 0; i < numSamples; ++i)
            {
                samples[i] = line.processSample (samples[i]);
                line.setDelaySamplesDirect (glideSamples[i]);
            }
        }
    }

    /** Moves a glide on by `numSamples` without processing, for silence that
        is not processed. */
    void skip (size_t numSamples) noexcept
    {
        if (! milliseconds.isSmoothing())
            return;

        milliseconds.skip ((int) numSamples);

        for (auto& line : lines)
            line.setDelaySamples (samplesFor (milliseconds.getCurrentValue()));
    }

    /** Silences the lines; the time and its glide stay. */
    void clear() noexcept
    {
        for (auto& line : lines)
            line.clear();
    }

private:
    float samplesFor (double ms) const noexcept { return (float) std::max (0.0, sampleRate * ms / 1000.0); }

    double sampleRate = 44100.0;
    std::array<FractionalDelay<float>, 2> lines;
    std::vector<float> glideSamples;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> milliseconds;
};
