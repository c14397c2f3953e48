#pragma once

#include "DelayLine.h"
#include "BlockSilence.h"
#include "DampingLowPass.h"
#include "DiffusorStep.h"
#include "LoopSettingsRamp.h"

#include "../processor/FloatCompare.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

/** The early reflections: the input goes straight into a diffusor, whose
    output is the ring's output; the same output, scaled by the feedback gain,
    runs through eight equal ring delays and comes back low-pass damped on top
    of the next input. Every pass through the diffusor multiplies the number of
    reflections by eight. No modulation.

    Like the tail, it applies a new ring delay or diffusor range only once its
    feedback has faded out completely, then fades back in.
*/
template <typename SampleType, size_t numChannels>
class EarlyRefDiffRing
{
    static_assert (numChannels == 8, "the ring uses the eight-channel diffusor");

public:
    using Frame = std::array<SampleType, numChannels>;

    static constexpr double fadeSeconds = 0.08;

    EarlyRefDiffRing (unsigned long blockSizeToUse, float spread)
        : blockSize (blockSizeToUse),
          spreadFactor (spread)
    {
        diffusor.spreadFactor = spreadFactor;

        for (auto& line : delayLines)
            line = std::make_unique<DelayLine<SampleType>>();

        // One shared first-order coefficient set, rewritten in place on updates
        // so that a damping change never allocates.
        dampingCoefficients = new juce::dsp::IIR::Coefficients<SampleType> (1, 0, 1, 0);
        damping.setCoefficients (*dampingCoefficients);
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        diffusor.prepare (spec);

        // A new sample rate would move the damping corner; keep it where it was in hertz.
        if (dampingFrequencySet)
            updateDampingFrequency (dampingFrequency);

        damping.reset();

        for (auto& line : delayLines)
            line->blockSize = blockSize;

        fadeGain.reset ((int) std::floor (sampleRate * fadeSeconds));
        fadeGain.setCurrentAndTargetValue (SampleType (1));
        holdsSound = false;
        loopSettings.prepare (sampleRate, blockSize);
    }

    /** Sizes the ring delays and the diffusor for ring delays up to `maximumDelay` samples. */
    void setInternalDelaysMaxValues (float maximumDelay)
    {
        diffusor.maximumRingDelay = std::trunc (maximumDelay) + 1.0f;
        diffusor.refreshMaximumDelayRangeSize();

        const auto longest = (int) std::trunc (maximumDelay + 1.0f);

        for (auto& line : delayLines)
            line->setMaximumDelay (longest);
    }

    /** Applies a ring delay of `d` samples at once (new diffusor jitter included).
        The delay is kept inside the buffers, so it never grows them. */
    void updateInternalDelays (float d)
    {
        currentDelay = d;
        diffusor.ringDelay = std::trunc (d);
        diffusor.refreshDelayTimes();

        const auto whole = std::isfinite (d) ? std::floor (d) : 0.0f;

        for (auto& line : delayLines)
        {
            const auto n = juce::jlimit (0, std::max (line->size() - 3, 0), (int) juce::jlimit (0.0f, 1.0e9f, whole));
            line->setDelay ({ n, d - whole });
        }
    }

    /** First-order low-pass in the feedback path, kept just below the Nyquist frequency. */
    void updateDampingFrequency (int frequency) noexcept
    {
        dampingFrequency = frequency;
        dampingFrequencySet = true;
        const auto corner = juce::jlimit (1.0, 0.499 * sampleRate, (double) frequency);

        // A ring that holds sound glides to the new corner over the next blocks.
        if (! holdsSound)
            applyDampingCorner (corner);

        loopSettings.setCornerTarget (corner, ! holdsSound);
    }

    void processBlock (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        if (blockSize == 0)
            return;

        std::array<SampleType*, numChannels> channels {};

        for (size_t c = 0; c < numChannels; ++c)
            channels[c] = block.getChannelPointer (c);

        // Until sound first enters, nothing can click: requested delays and
        // loop settings apply at once.
        const auto wasSilent = ! holdsSound;

        if (wasSilent)
        {
            if (fadeGain.getTargetValue() == SampleType (0))
            {
                applyPendingChanges();
                fadeGain.setCurrentAndTargetValue (SampleType (1));
            }

            holdsSound = ! isSilent (channels, blockSize);
        }

        loopSettings.setTargets (feedback, dampingIntensity, wasSilent);

        if (double corner = 0.0; loopSettings.nextCorner (corner))
            applyDampingCorner (corner);

        Frame v {};

        for (size_t n = 0; n < blockSize; ++n)
        {
            const auto fade = fadeGain.getNextValue();

            if (fade == SampleType (0))
                applyPendingChanges();

            const auto intensity = loopSettings.nextIntensity();

            for (size_t c = 0; c < numChannels; ++c)
            {
                const auto recirculated = delayLines[c]->get();
                const auto damped = damping.processSample (c, recirculated);
                v[c] = damped * intensity + recirculated * (SampleType (1) - intensity) + channels[c][n];
            }

            diffusor.process (v);

            const auto gain = loopSettings.nextFeedback() * fade;

            for (size_t c = 0; c < numChannels; ++c)
            {
                delayLines[c]->write (v[c] * gain);
                channels[c][n] = v[c];
            }
        }

        damping.snapToZero();
    }

    void reset() noexcept
    {
        damping.reset();

        for (auto& line : delayLines)
            line->clear();

        diffusor.reset();
        holdsSound = false;
    }

    /** Asks for `pendingDelay` and `pendingDelayRange` through the fade. A request
        that would change nothing (under a thousandth of a sample) starts no fade,
        so re-sent values never dip the tail. */
    void requestPendingChanges() noexcept
    {
        if (std::abs (pendingDelay - currentDelay) < 1.0e-3f && std::abs (pendingDelayRange - currentDelayRange) < 0.5f)
            return;

        fadeGain.setTargetValue (SampleType (0));
    }

    /** False from a preparation or reset until the first sound enters the ring. */
    bool isHoldingSound() const noexcept { return holdsSound; }

    float currentDelay = 100.0f;
    float currentDelayRange = 100.0f;
    SampleType feedback = 0;
    int dampingFrequency = 20000;
    SampleType dampingIntensity = 1;
    size_t blockSize = 0;
    float spreadFactor = 0.0f;
    double sampleRate = 44100.0;
    DampingLowPass<SampleType, numChannels> damping;
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr dampingCoefficients;
    std::array<std::unique_ptr<DelayLine<SampleType>>, numChannels> delayLines;
    DiffusorStep<SampleType, (int) numChannels> diffusor;
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> fadeGain;
    float pendingDelay = 100.0f;
    float pendingDelayRange = 100.0f;

private:
    /** Runs when the feedback has faded out completely; the feedback always
        fades back in, even if the request turned out to change nothing. */
    void applyPendingChanges()
    {
        if (! lumo::approximatelyEqual (currentDelay, pendingDelay))
            updateInternalDelays (pendingDelay);

        if (! lumo::approximatelyEqual (currentDelayRange, pendingDelayRange))
        {
            diffusor.delayRange = (int) std::trunc (pendingDelayRange);
            diffusor.refreshDelayTimes();
            currentDelayRange = pendingDelayRange;
        }

        fadeGain.setTargetValue (SampleType (1));
    }

    bool dampingFrequencySet = false;
    bool holdsSound = false;
    LoopSettingsRamp<SampleType> loopSettings;

    void applyDampingCorner (double hz) noexcept
    {
        *dampingCoefficients = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeFirstOrderLowPass (sampleRate, (SampleType) hz);
        damping.setCoefficients (*dampingCoefficients);
    }
};
