#pragma once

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
