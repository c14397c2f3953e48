#pragma once

#include "ToneStage.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

/** The tone stage with glides: a new tilt or cut-off is reached over
    `glideSeconds` (the corners on a logarithmic scale), the filters' settings
    moving every `glideStep` samples, so that a turned knob sweeps instead of
    stepping.
*/
class GlidingToneStage
{
public:
    static constexpr double glideSeconds = 0.06;
    static constexpr size_t glideStep = 2;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        tone.prepare (spec);
        highCutHz.reset (sampleRate, glideSeconds);
        lowCutHz.reset (sampleRate, glideSeconds);
        tiltAmount.reset (sampleRate, glideSeconds);
    }

    /** Corner of the first-order high cut (low-pass), in whole hertz. */
    void setHighCut (float hz) noexcept { highCutHz.setTargetValue (cutoffFrequency (hz)); }

    /** Corner of the first-order low cut (high-pass), in whole hertz. */
    void setLowCut (float hz) noexcept { lowCutHz.setTargetValue (cutoffFrequency (hz)); }

    /** The tilt, 0..1 with 0.5 flat (see TiltFilter). */
    void setTilt (float amount) noexcept { tiltAmount.setTargetValue (amount); }

    /** Every setting at its target at once. */
    void finishGlides() noexcept
    {
        highCutHz.setCurrentAndTargetValue (highCutHz.getTargetValue());
        lowCutHz.setCurrentAndTargetValue (lowCutHz.getTargetValue());
        tiltAmount.setCurrentAndTargetValue (tiltAmount.getTargetValue());
        applySettings();
    }

    void process (juce::dsp::AudioBlock<float>& block) noexcept
    {
        if (! isGliding())
        {
            tone.process (block);
            return;
        }

        for (size_t start = 0; start < block.getNumSamples(); start += glideStep)
        {
            const auto length = std::min (glideStep, block.getNumSamples() - start);
            moveGlides (length);

            auto part = block.getSubBlock (start, length);
            tone.process (part);
        }
    }

    /** The glides move on by `numSamples`, for silence that is not processed. */
    void skip (size_t numSamples) noexcept
    {
        if (isGliding())
            moveGlides (numSamples);
    }

    /** Clears the filters' state; the settings stay. */
    void reset() noexcept { tone.reset(); }

private:
    bool isGliding() const noexcept
    {
        return highCutHz.isSmoothing() || lowCutHz.isSmoothing() || tiltAmount.isSmoothing();
    }

    void moveGlides (size_t numSamples) noexcept
    {
        highCutHz.skip ((int) numSamples);
        lowCutHz.skip ((int) numSamples);
        tiltAmount.skip ((int) numSamples);
        applySettings();
    }

    void applySettings() noexcept
    {
        tone.setHighCut ((float) highCutHz.getCurrentValue());
        tone.setLowCut ((float) lowCutHz.getCurrentValue());
        tone.setTilt (tiltAmount.getCurrentValue());
    }

    /** Whole hertz, kept below the Nyquist frequency so that the first-order
        filters stay stable at low sample rates. */
    double cutoffFrequency (float hz) const noexcept
    {
        return juce::jlimit (1.0, 0.49 * sampleRate, (double) std::trunc (hz));
    }

    ToneStage tone;
    double sampleRate = 44100.0;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> highCutHz { 22000.0 }, lowCutHz { 1.0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> tiltAmount { 0.5f };
};
