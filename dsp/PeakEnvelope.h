#pragma once

#include "SimdFloat4.h"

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

    /** `processRun` for both channels at once: `x0` and `levels0` channel 0,
        `x1` and `levels1` channel 1; `allBelow` receives each channel's result.
        With SSE2 the two channels share a register (the same operations, lane
        by lane, without a branch per sample); otherwise two runs. */
    void processRunStereo (const float* x0, const float* x1, float* levels0, float* levels1, size_t n, float threshold,
                           std::array<bool, 2>& allBelow) noexcept
    {
       #if LUMO_SIMD_SSE2
        auto previous = _mm_setr_ps (level[0], level[1], 0.0f, 0.0f);
        const auto attack = _mm_set1_ps (attackCoefficient), release = _mm_set1_ps (releaseCoefficient);
        const auto limit = _mm_set1_ps (threshold);
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto below = _mm_castsi128_ps (_mm_set1_epi32 (-1));

        const auto step = [&] (SimdFloat4 x)
        {
            const auto input = _mm_and_ps (x.v, magnitude);
            const auto rising = _mm_cmpgt_ps (input, previous);
            const auto coefficient = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
            previous = _mm_add_ps (input, _mm_mul_ps (coefficient, _mm_sub_ps (previous, input)));
            below = _mm_and_ps (below, _mm_cmplt_ps (previous, limit));
            return SimdFloat4 { previous };
        };

        // Four samples of each channel per load, paired; the upper two lanes stay zero.
        auto i = stepPairsFourAtATime (x0, x1, levels0, levels1, n, step);

        for (; i < n; ++i)
        {
            float lanes[4];
            step (SimdFloat4 { _mm_setr_ps (x0[i], x1[i], 0.0f, 0.0f) }).store (lanes);
            levels0[i] = lanes[0];
            levels1[i] = lanes[1];
        }

        float last[4];
        _mm_storeu_ps (last, previous);
        level[0] = last[0];
        level[1] = last[1];

        const auto mask = _mm_movemask_ps (below);
        allBelow = { (mask & 1) != 0, (mask & 2) != 0 };
       #else
        allBelow = { processRun (0, x0, levels0, n, threshold), processRun (1, x1, levels1, n, threshold) };
       #endif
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
