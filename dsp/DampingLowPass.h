#pragma once

#include "SimdFloat4.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>
#include <type_traits>

/** The rings' first-order feedback low-pass for all their channels at once.
    It computes exactly what juce's IIR filter computes for a first-order
    section (transposed direct form II, same operations in the same order), but
    with the coefficients held by value: the per-sample call inlines instead of
    going through a generic filter that re-checks its order on every sample. */
template <typename SampleType, size_t numChannels>
class DampingLowPass
{
public:
    /** Takes over a normalised first-order set: b0, b1, a1. */
    void setCoefficients (const juce::dsp::IIR::Coefficients<SampleType>& c) noexcept
    {
        const auto* raw = c.getRawCoefficients();
        b0 = raw[0];
        b1 = raw[1];
        a1 = raw[2];
    }

    SampleType processSample (size_t channel, SampleType x) noexcept
    {
        const auto y = (b0 * x) + state[channel];
        state[channel] = (b1 * x) - (a1 * y);
        return y;
    }

    /** All eight channels of one sample at once, with the same arithmetic per channel. */
    SimdFloat8 processFrame (SimdFloat8 x) noexcept
    {
        static_assert (numChannels == 8 && std::is_same_v<SampleType, float>, "one frame is eight floats");

        const auto y = (SimdFloat8::broadcast (b0) * x) + SimdFloat8::load (state.data());
        ((SimdFloat8::broadcast (b1) * x) - (SimdFloat8::broadcast (a1) * y)).store (state.data());
        return y;
    }

    /** `n` frames of eight, in place: each frame x becomes its low-passed value
        times `intensities[k]` plus x times 1 - `intensities[k]`, the state held in
        registers through the run. The same arithmetic as processFrame. */
    void blendRun (SampleType* frames, const SampleType* intensities, int n) noexcept
    {
        blendRun (frames, intensities, nullptr, n);
    }

    /** The same from `source` into `destination` (another place). */
    void blendRunInto (const SampleType* source, SampleType* destination, const SampleType* intensities, int n) noexcept
    {
       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return blendRunAvx (source, destination, intensities, nullptr, n);
       #endif

        blendRunFourWide (source, destination, intensities, nullptr, n);
    }

    /** The same, each frame first scaled by `scales[k]` (a product the caller would
        otherwise have made in a pass of its own). */
    void blendRun (SampleType* frames, const SampleType* intensities, const SampleType* scales, int n) noexcept
    {
        static_assert (numChannels == 8 && std::is_same_v<SampleType, float>, "one frame is eight floats");

       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return blendRunAvx (frames, frames, intensities, scales, n);
       #endif

        blendRunFourWide (frames, frames, intensities, scales, n);
    }

    /** blendRun with each frame in two four-lane registers, on any processor. */
    void blendRunFourWide (const SampleType* source, SampleType* destination, const SampleType* intensities, const SampleType* scales, int n) noexcept
    {
        const auto c0 = SimdFloat8::broadcast (b0), c1 = SimdFloat8::broadcast (b1), d1 = SimdFloat8::broadcast (a1);
        auto z = SimdFloat8::load (state.data());

        for (int k = 0; k < n; ++k)
        {
            const auto* frame = source + 8 * k;
            const auto x = scales != nullptr ? SimdFloat8::load (frame) * SimdFloat8::broadcast (scales[k]) : SimdFloat8::load (frame);
            const auto y = (c0 * x) + z;
            z = (c1 * x) - (d1 * y);
            const auto intensity = intensities[k];
            ((y * SimdFloat8::broadcast (intensity)) + (SimdFloat8::broadcast (SampleType (1) - intensity) * x)).store (destination + 8 * k);
        }

        z.store (state.data());
    }

   #if LUMO_SIMD_AVX_DISPATCH
    /** blendRun with each frame in one eight-lane register: the same operations lane for lane. */
    LUMO_AVX_TARGET void blendRunAvx (const float* source, float* destination, const float* intensities, const float* scales, int n) noexcept
    {
        const auto c0 = _mm256_set1_ps (b0), c1 = _mm256_set1_ps (b1), d1 = _mm256_set1_ps (a1);
        auto z = _mm256_loadu_ps (state.data());

        const auto step = [&] (float* frame, __m256 x, float intensity) LUMO_AVX_TARGET
        {
            const auto y = _mm256_add_ps (_mm256_mul_ps (c0, x), z);
            z = _mm256_sub_ps (_mm256_mul_ps (c1, x), _mm256_mul_ps (d1, y));
            _mm256_storeu_ps (frame, _mm256_add_ps (_mm256_mul_ps (y, _mm256_set1_ps (intensity)),
                                                    _mm256_mul_ps (_mm256_set1_ps (1.0f - intensity), x)));
        };

        if (scales != nullptr)
            for (int k = 0; k < n; ++k)
                step (destination + 8 * k, _mm256_mul_ps (_mm256_loadu_ps (source + 8 * k), _mm256_set1_ps (scales[k])), intensities[k]);
        else
            for (int k = 0; k < n; ++k)
                step (destination + 8 * k, _mm256_loadu_ps (source + 8 * k), intensities[k]);

        _mm256_storeu_ps (state.data(), z);
    }
   #endif

    void reset() noexcept { state.fill (SampleType (0)); }

    /** Keeps a decaying state from sinking into denormals between blocks. */
    void snapToZero() noexcept
    {
        for (auto& s : state)
            juce::dsp::util::snapToZero (s);
    }

private:
    std::array<SampleType, numChannels> state {};
    SampleType b0 = 1, b1 = 0, a1 = 0;
};
