#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/** Peak level follower with separate attack and release times, for up to two
    channels: the framework's ballistics filter in peak mode, with the same
    arithmetic, but inline, so the ducker's per-sample loop makes no call. */
class PeakEnvelope
{
public:
    void prepare (double sampleRate)
    {
        expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
        setAttackTime (attackTime);
        setReleaseTime (releaseTime);
        reset();
    }

    void setAttackTime (float ms) noexcept    { attackTime = ms; attackCoefficient = coefficientFor (ms); }
    void setReleaseTime (float ms) noexcept   { releaseTime = ms; releaseCoefficient = coefficientFor (ms); }

    void reset() noexcept { level.fill (0.0f); }

    /** The level after one more sample of `channel` (0 or 1). */
    float processSample (size_t channel, float x) noexcept
    {
        const auto input = std::abs (x);
        auto& previous = level[channel];
        const auto coefficient = input > previous ? attackCoefficient : releaseCoefficient;
        previous = input + coefficient * (previous - input);
        return previous;
    }

private:
    /** Times under a microsecond follow at once. */
    float coefficientFor (float ms) const noexcept
    {
        return ms < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / ms);
    }

    double expFactor = -0.142;
    float attackTime = 1.0f, releaseTime = 100.0f;
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    std::array<float, 2> level {};
};
