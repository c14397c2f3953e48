#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Gain per pass of a loop of `loopSamples` that makes it fall by 60 dB in
    `decaySamples`: 0.001 to the power of the number of passes in that time. */
template <typename SampleType>
SampleType feedbackGain (SampleType loopSamples, SampleType decaySamples) noexcept
{
    const auto g = std::pow (SampleType (0.001), loopSamples / decaySamples);
    return std::isnan (g) ? SampleType (0) : juce::jlimit (SampleType (0), SampleType (1), g);
}
