#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

/** Carries a ring's loop settings (feedback gain, damping intensity and damping
    corner) to new values over a short ramp instead of in one step, so that
    turning the decay or the damping never clicks.

    Gain and intensity move per sample, the corner per ring block (the owner
    recomputes its filter coefficients when told to). A held setting comes out
    exactly as it was set, so a ring that is not being turned sounds the same to
    the bit. While the ring holds no sound, new values apply at once.
*/
template <typename SampleType>
class LoopSettingsRamp
{
public:
    static constexpr double rampSeconds = 0.05;

    void prepare (double sampleRate, size_t blockSize)
    {
        feedback.reset (sampleRate, rampSeconds);
        intensity.reset (sampleRate, rampSeconds);
        corner.reset (std::max (1, (int) std::ceil (rampSeconds * sampleRate / (double) std::max ((size_t) 1, blockSize))));
    }

    /** Takes the present targets at the start of a block; `jump` skips the ramps. */
    void setTargets (SampleType targetFeedback, SampleType targetIntensity, bool jump) noexcept
    {
        if (jump)
        {
            feedback.setCurrentAndTargetValue (targetFeedback);
            intensity.setCurrentAndTargetValue (targetIntensity);
            return;
        }

        feedback.setTargetValue (targetFeedback);
        intensity.setTargetValue (targetIntensity);
    }

    /** A new damping corner in hertz; `jump` takes it at once. */
    void setCornerTarget (double hz, bool jump) noexcept
    {
        if (jump || corner.getCurrentValue() <= 0.0)
            corner.setCurrentAndTargetValue (hz);
        else
            corner.setTargetValue (hz);
    }

    /** Advances the corner by one block. True if it moved, with the corner to apply in `hz`. */
    bool nextCorner (double& hz) noexcept
    {
        if (! corner.isSmoothing())
            return false;

        hz = corner.getNextValue();
        return true;
    }

    SampleType nextFeedback() noexcept { return feedback.getNextValue(); }
    SampleType nextIntensity() noexcept { return intensity.getNextValue(); }

    /** The next `n` feedback gains, as `n` calls of nextFeedback() give them. */
    void nextFeedbacks (SampleType* values, size_t n) noexcept { fill (feedback, values, n); }

    /** The next `n` damping intensities, as `n` calls of nextIntensity() give them. */
    void nextIntensities (SampleType* values, size_t n) noexcept { fill (intensity, values, n); }

private:
    template <typename Smoothed>
    static void fill (Smoothed& value, SampleType* values, size_t n) noexcept
    {
        // A held value is its target on every sample.
        if (! value.isSmoothing())
        {
            std::fill (values, values + n, value.getTargetValue());
            return;
        }

        for (size_t i = 0; i < n; ++i)
            values[i] = value.getNextValue();
    }

    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> feedback, intensity;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> corner;
};
