#pragma once

#include "SimdFloat4.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Second-order sections in series for one or two channels, in transposed
    direct form II: what the same number of the framework's IIR filters in a
    chain compute, to the bit (the same operations in the same order, the
    state snapped to zero at the end of each block). The sections run fused,
    sample by sample, and two channels share one register, a lane each. */
template <size_t numSections>
class StereoBiquadCascade
{
public:
    /** Takes the five normalised coefficients (b0, b1, b2, a1, a2) of a second-order
        filter of the framework for section `k`. */
    void setSection (size_t k, const juce::dsp::IIR::Coefficients<float>& c)
    {
        jassert (c.getFilterOrder() == 2);
        const auto* raw = c.getRawCoefficients();
        std::copy (raw, raw + 5, coefficients[k].begin());
    }

    void reset() noexcept
    {
        for (auto& s : state)
            s = {};
    }

    /** Filters `right` too unless it is null. */
    void process (float* left, float* right, size_t numSamples) noexcept
    {
       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return processAvx (left, right, numSamples);
       #endif

        processBody (left, right, numSamples);
    }

   #if LUMO_SIMD_AVX_DISPATCH
    /** The same code in the AVX encoding: the same operations, fewer instructions. */
    LUMO_AVX_TARGET void processAvx (float* left, float* right, size_t numSamples) noexcept { processBody (left, right, numSamples); }
   #endif

    LUMO_INLINE_BODY void processBody (float* left, float* right, size_t numSamples) noexcept
    {
        if (right == nullptr)
        {
            processMono (left, numSamples);
            return;
        }

        using V = SimdFloat4;
        const auto pair = [] (float a, float b) { const float lanes[4] { a, b, 0.0f, 0.0f }; return V::load (lanes); };

        std::array<std::array<V, 5>, numSections> k;
        std::array<V, numSections> lv1, lv2;

        for (size_t s = 0; s < numSections; ++s)
        {
            for (size_t j = 0; j < 5; ++j)
                k[s][j] = V::broadcast (coefficients[s][j]);

            lv1[s] = pair (state[s][0][0], state[s][1][0]);
            lv2[s] = pair (state[s][0][1], state[s][1][1]);
        }

        float out[4];

        for (size_t i = 0; i < numSamples; ++i)
        {
            auto x = pair (left[i], right[i]);

            for (size_t s = 0; s < numSections; ++s)
            {
                const auto y = (x * k[s][0]) + lv1[s];
                lv1[s] = (x * k[s][1]) - (y * k[s][3]) + lv2[s];
                lv2[s] = (x * k[s][2]) - (y * k[s][4]);
                x = y;
            }

            x.store (out);
            left[i] = out[0];
            right[i] = out[1];
        }

        for (size_t s = 0; s < numSections; ++s)
        {
            float a[4], b[4];
            lv1[s].store (a);
            lv2[s].store (b);

            for (size_t c = 0; c < 2; ++c)
            {
                juce::dsp::util::snapToZero (a[c]);
                juce::dsp::util::snapToZero (b[c]);
                state[s][c] = { a[c], b[c] };
            }
        }
    }

private:
    void processMono (float* samples, size_t numSamples) noexcept
    {
        for (size_t s = 0; s < numSections; ++s)
        {
            const auto& c = coefficients[s];
            auto lv1 = state[s][0][0], lv2 = state[s][0][1];

            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto input = samples[i];
                const auto output = (input * c[0]) + lv1;
                samples[i] = output;
                lv1 = (input * c[1]) - (output * c[3]) + lv2;
                lv2 = (input * c[2]) - (output * c[4]);
            }

            juce::dsp::util::snapToZero (lv1);
            juce::dsp::util::snapToZero (lv2);
            state[s][0] = { lv1, lv2 };
        }
    }

    std::array<std::array<float, 5>, numSections> coefficients {};
    std::array<std::array<std::array<float, 2>, 2>, numSections> state {}; // [section][channel] { lv1, lv2 }
};
