#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/** Tilts the wet spectrum around 1 kHz with a low and a high shelf. A tilt of
    0.5 is flat; 1 lifts the highs by 12 dB and lowers the lows by 6 dB; 0 does
    the opposite. */
class TiltFilter
{
public:
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    TiltFilter()
    {
        // Flat until the first update, so that an unprepared chain passes audio unchanged.
        for (auto* state : { &shelves.get<0>().state, &shelves.get<1>().state })
            *state = new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 1.0f, 0.0f);
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        shelves.prepare (spec);
        updateTilt (tilt);
    }

    /** Recomputes both shelves; the filters keep their state. */
    void updateTilt (float t)
    {
        gainDb = 24.0f * t - 12.0f;
        tilt = t;

        if (sampleRate <= 0.0)
            return;

        const auto q = std::max (std::abs (gainDb / 10.0f), 0.4f);
        const auto lowGain = -gainDb / 2.0f > -100.0f ? juce::Decibels::decibelsToGain (-gainDb / 2.0f) : 0.0f;
        const auto highGain = gainDb > -100.0f ? juce::Decibels::decibelsToGain (gainDb) : 0.0f;

        *shelves.get<0>().state = juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sampleRate, frequency, q, lowGain);
        *shelves.get<1>().state = juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, frequency, q, highGain);
    }

    template <typename Context>
    void process (const Context& context) noexcept
    {
        shelves.process (context);
    }

    void reset() noexcept { shelves.reset(); }

    float getTilt() const noexcept { return tilt; }

    /** The shelves' coefficients (b0, b1, b2, a1, a2, normalised), for a caller that runs them itself. */
    const float* getLowShelfCoefficients() const noexcept   { return shelves.get<0>().state->getRawCoefficients(); }
    const float* getHighShelfCoefficients() const noexcept  { return shelves.get<1>().state->getRawCoefficients(); }

    /** The gain of both shelves together at `hz`, once prepared. */
    double getMagnitudeForFrequency (double hz) const noexcept
    {
        return shelves.get<0>().state->getMagnitudeForFrequency (hz, sampleRate)
             * shelves.get<1>().state->getMagnitudeForFrequency (hz, sampleRate);
    }

private:
    double sampleRate = 0.0;
    float frequency = 1000.0f;
    float gainDb = 0.0f;
    float tilt = 0.5f;
    juce::dsp::ProcessorChain<Filter, Filter> shelves;
};
