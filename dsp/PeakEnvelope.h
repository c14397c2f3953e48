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

    /** `processSample` for `n` samples of `channel`, the levels into `levels`;
        returns whether every level stayed below `threshold`. */
    bool processRun (size_t channel, const float* x, float* levels, size_t n, float threshold) noexcept
    {
        // Locals, which no store of a level can touch, so the loop keeps them in registers.
        auto previous = level[channel];
        const auto attack = attackCoefficient, release = releaseCoefficient;
        auto allBelow = true;

        for (size_t i = 0; i < n; ++i)
        {
            const auto input = std::abs (x[i]);
            const auto coefficient = input > previous ? attack : release;
            previous = input + coefficient * (previous - input);
            levels[i] = previous;
            allBelow &= previous < threshold;
        }

        level[channel] = previous;
        return allBelow;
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
