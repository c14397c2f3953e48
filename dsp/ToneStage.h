#pragma once

#include "SimdFloat4.h"
#include "TiltFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/** The wet path's tone, for one or two channels in one pass over each channel:
    the tilt's low and high shelf (biquads in transposed direct form II), then
    the high cut and the low cut (first-order topology-preserving filters, whose
    state keeps its meaning while the corner glides, so a moving cut-off does
    not click).

    Every filter computes what the framework's own filter of the same kind
    computes, operation for operation, and snaps its state to zero below 1e-8
    at the end of each call as those do; only the four passes over the block
    become one.
*/
class ToneStage
{
public:
    static constexpr int maxChannels = 2;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        tilt.prepare (spec);
        setHighCut (highCutHz);
        setLowCut (lowCutHz);
        reset();
    }

    /** 0.5 is flat (see TiltFilter). */
    void setTilt (float t) { tilt.updateTilt (t); }

    /** Corner of the first-order low-pass, in hertz. */
    void setHighCut (float hz) noexcept
    {
        highCutHz = hz;
        highCutGain = cornerGain (hz);
    }

    /** Corner of the first-order high-pass, in hertz. */
    void setLowCut (float hz) noexcept
    {
        lowCutHz = hz;
        lowCutGain = cornerGain (hz);
    }

    void reset() noexcept
    {
        for (auto& s : shelfState)
            s.fill (0.0f);

        highCutState.fill (0.0f);
        lowCutState.fill (0.0f);
    }

    void process (juce::dsp::AudioBlock<float>& block) noexcept
    {
        const auto* low = tilt.shelves.get<0>().state->getRawCoefficients();
        const auto* high = tilt.shelves.get<1>().state->getRawCoefficients();
        const auto numSamples = block.getNumSamples();
        const auto numChannels = std::min (block.getNumChannels(), (size_t) maxChannels);

        if (numChannels == 2)
        {
            processStereo (block.getChannelPointer (0), block.getChannelPointer (1), numSamples, low, high);
            return;
        }

        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            auto l1 = shelfState[c][0], l2 = shelfState[c][1], h1 = shelfState[c][2], h2 = shelfState[c][3];
            auto hs = highCutState[c], ls = lowCutState[c];

            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto input = samples[i];

                const auto lowShelf = (input * low[0]) + l1;
                l1 = (input * low[1]) - (lowShelf * low[3]) + l2;
                l2 = (input * low[2]) - (lowShelf * low[4]);

                const auto highShelf = (lowShelf * high[0]) + h1;
                h1 = (lowShelf * high[1]) - (highShelf * high[3]) + h2;
                h2 = (lowShelf * high[2]) - (highShelf * high[4]);

                const auto hv = highCutGain * (highShelf - hs);
                const auto highCut = hv + hs;
                hs = highCut + hv;

                const auto lv = lowCutGain * (highCut - ls);
                const auto lowPassed = lv + ls;
                ls = lowPassed + lv;

                samples[i] = highCut - lowPassed;
            }

            for (auto* s : { &l1, &l2, &h1, &h2, &hs, &ls })
                juce::dsp::util::snapToZero (*s);

            shelfState[c] = { l1, l2, h1, h2 };
            highCutState[c] = hs;
            lowCutState[c] = ls;
        }
    }

    TiltFilter tilt; // designs the shelves

private:
    /** Both channels at once, in two lanes of one register: the same
        operations in the same order as the loop for one channel. */
    void processStereo (float* left, float* right, size_t numSamples, const float* low, const float* high) noexcept
    {
       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return processStereoAvx (left, right, numSamples, low, high);
       #endif

        processStereoBody (left, right, numSamples, low, high);
    }

   #if LUMO_SIMD_AVX_DISPATCH
    LUMO_AVX_TARGET void processStereoAvx (float* left, float* right, size_t numSamples, const float* low, const float* high) noexcept
    {
        processStereoBody (left, right, numSamples, low, high);
    }
   #endif

    LUMO_INLINE_BODY void processStereoBody (float* left, float* right, size_t numSamples, const float* low, const float* high) noexcept
    {
        using V = SimdFloat4;
        const auto pair = [] (float a, float b) { const float lanes[4] { a, b, 0.0f, 0.0f }; return V::load (lanes); };

        const V low0 = V::broadcast (low[0]), low1 = V::broadcast (low[1]), low2 = V::broadcast (low[2]),
                low3 = V::broadcast (low[3]), low4 = V::broadcast (low[4]);
        const V high0 = V::broadcast (high[0]), high1 = V::broadcast (high[1]), high2 = V::broadcast (high[2]),
                high3 = V::broadcast (high[3]), high4 = V::broadcast (high[4]);
        const V highCutG = V::broadcast (highCutGain), lowCutG = V::broadcast (lowCutGain);

        auto l1 = pair (shelfState[0][0], shelfState[1][0]), l2 = pair (shelfState[0][1], shelfState[1][1]);
        auto h1 = pair (shelfState[0][2], shelfState[1][2]), h2 = pair (shelfState[0][3], shelfState[1][3]);
        auto hs = pair (highCutState[0], highCutState[1]), ls = pair (lowCutState[0], lowCutState[1]);

        const auto step = [&] (V input)
        {
            const auto lowShelf = (input * low0) + l1;
            l1 = (input * low1) - (lowShelf * low3) + l2;
            l2 = (input * low2) - (lowShelf * low4);
            const auto highShelf = (lowShelf * high0) + h1;
            h1 = (lowShelf * high1) - (highShelf * high3) + h2;
            h2 = (lowShelf * high2) - (highShelf * high4);
            const auto hv = highCutG * (highShelf - hs);
            const auto highCut = hv + hs;
            hs = highCut + hv;
            const auto lv = lowCutG * (highCut - ls);
            const auto lowPassed = lv + ls;
            ls = lowPassed + lv;
            return highCut - lowPassed;
        };

        // Four samples of each channel per load, paired and unpaired by shuffles;
        // the upper two lanes stay zero, as they do below.
        auto i = stepPairsFourAtATime (left, right, left, right, numSamples, step);

        float out[4];

        for (; i < numSamples; ++i)
        {
            step (pair (left[i], right[i])).store (out);
            left[i] = out[0];
            right[i] = out[1];
        }

        float s[6][4];
        l1.store (s[0]); l2.store (s[1]); h1.store (s[2]); h2.store (s[3]); hs.store (s[4]); ls.store (s[5]);

        for (auto& lanes : s)
            for (int c = 0; c < 2; ++c)
                juce::dsp::util::snapToZero (lanes[c]);

        for (size_t c = 0; c < 2; ++c)
        {
            shelfState[c] = { s[0][c], s[1][c], s[2][c], s[3][c] };
            highCutState[c] = s[4][c];
            lowCutState[c] = s[5][c];
        }
    }

    /** G of a first-order topology-preserving filter: g / (1 + g), g = tan (pi f / rate). */
    float cornerGain (float hz) const noexcept
    {
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * (double) hz / sampleRate);
        return g / (1 + g);
    }

    double sampleRate = 44100.0;
    float highCutHz = 1000.0f, lowCutHz = 1000.0f;
    float highCutGain = 0.0f, lowCutGain = 0.0f;
    std::array<std::array<float, 4>, maxChannels> shelfState {};
    std::array<float, maxChannels> highCutState {}, lowCutState {};
};
