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
        const auto* low = tilt.getLowShelfCoefficients();
        const auto* high = tilt.getHighShelfCoefficients();
        const auto numSamples = block.getNumSamples();
        const auto numChannels = std::min (block.getNumChannels(), (size_t) maxChannels);

        if (numChannels == 2)
        {
            processStereo (block.getChannelPointer (0), block.getChannelPointer (1), numSamples, low, high);
            return;
        }

        const Coefficients<float> k { { low[0], low[1], low[2], low[3], low[4] },
                                      { high[0], high[1], high[2], high[3], high[4] },
                                      highCutGain, lowCutGain };

        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* samples = block.getChannelPointer (c);
            auto state = stateOf (c);

            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = state.step (samples[i], k);

            keepState (c, state.values());
        }
    }

private:
    /** The coefficients of one step, as floats or broadcast over the lanes of a SimdFloat4. */
    template <typename T>
    struct Coefficients
    {
        T low[5], high[5];
        T highCut, lowCut;
    };

    /** The filters' state of one channel, or of both in two lanes of a SimdFloat4. */
    template <typename T>
    struct State
    {
        T l1, l2, h1, h2, hs, ls;

        /** One sample through the low shelf, the high shelf, the high cut and the low cut. */
        T step (T input, const Coefficients<T>& k) noexcept
        {
            const auto lowShelf = (input * k.low[0]) + l1;
            l1 = (input * k.low[1]) - (lowShelf * k.low[3]) + l2;
            l2 = (input * k.low[2]) - (lowShelf * k.low[4]);

            const auto highShelf = (lowShelf * k.high[0]) + h1;
            h1 = (lowShelf * k.high[1]) - (highShelf * k.high[3]) + h2;
            h2 = (lowShelf * k.high[2]) - (highShelf * k.high[4]);

            const auto hv = k.highCut * (highShelf - hs);
            const auto highCut = hv + hs;
            hs = highCut + hv;

            const auto lv = k.lowCut * (highCut - ls);
            const auto lowPassed = lv + ls;
            ls = lowPassed + lv;

            return highCut - lowPassed;
        }

        std::array<T, 6> values() const noexcept { return { l1, l2, h1, h2, hs, ls }; }
    };

    State<float> stateOf (size_t c) const noexcept
    {
        return { shelfState[c][0], shelfState[c][1], shelfState[c][2], shelfState[c][3], highCutState[c], lowCutState[c] };
    }

    /** Keeps a channel's state at the end of a call, snapped to zero as the framework's filters snap theirs. */
    void keepState (size_t c, std::array<float, 6> v) noexcept
    {
        for (auto& x : v)
            juce::dsp::util::snapToZero (x);

        shelfState[c] = { v[0], v[1], v[2], v[3] };
        highCutState[c] = v[4];
        lowCutState[c] = v[5];
    }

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
        const auto all = [] (float x) { return V::broadcast (x); };

        const Coefficients<V> k { { all (low[0]), all (low[1]), all (low[2]), all (low[3]), all (low[4]) },
                                  { all (high[0]), all (high[1]), all (high[2]), all (high[3]), all (high[4]) },
                                  all (highCutGain), all (lowCutGain) };

        const auto l = stateOf (0), r = stateOf (1);
        State<V> state { pair (l.l1, r.l1), pair (l.l2, r.l2), pair (l.h1, r.h1), pair (l.h2, r.h2), pair (l.hs, r.hs), pair (l.ls, r.ls) };
        const auto step = [&] (V input) { return state.step (input, k); };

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

        float lanes[6][4];
        const auto v = state.values();

        for (size_t n = 0; n < 6; ++n)
            v[n].store (lanes[n]);

        for (size_t c = 0; c < 2; ++c)
            keepState (c, { lanes[0][c], lanes[1][c], lanes[2][c], lanes[3][c], lanes[4][c], lanes[5][c] });
    }

    /** G of a first-order topology-preserving filter: g / (1 + g), g = tan (pi f / rate). */
    float cornerGain (float hz) const noexcept
    {
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * (double) hz / sampleRate);
        return g / (1 + g);
    }

    TiltFilter tilt; // designs the shelves
    double sampleRate = 44100.0;
    float highCutHz = 1000.0f, lowCutHz = 1000.0f;
    float highCutGain = 0.0f, lowCutGain = 0.0f;
    std::array<std::array<float, 4>, maxChannels> shelfState {};
    std::array<float, maxChannels> highCutState {}, lowCutState {};
};
