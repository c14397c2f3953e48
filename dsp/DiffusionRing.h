#pragma once

#include "Delay.h"
#include "BlockSilence.h"
#include "DampingLowPass.h"
#include "DiffusorStep.h"
#include "EndlessLevelRegulator.h"
#include "LoopSettingsRamp.h"
#include "TrigonometricLfo.h"

#include "../processor/FloatCompare.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

/** The late tail: an eight-channel feedback delay network. Each channel runs
    through its own ring delay, the diffusor mixes the eight delayed signals,
    and the mix is both the output and, scaled by the feedback gain and low-pass
    damped, what enters the ring delays on the next sample. The last two ring
    delays are fractional and swept by a sine and a cosine LFO to smear the
    network's resonances.

    New ring delays and diffusor ranges are never switched in mid-sound: the
    owner sets the pending values and ramps `fadeGain` to zero; when the
    feedback has faded out completely the new delays are applied and the
    feedback fades back in.
*/
template <typename SampleType, size_t numChannels>
class DiffusionRing
{
    static_assert (numChannels == 8, "the ring uses the eight-channel diffusor");

public:
    using Frame = std::array<SampleType, numChannels>;

    static constexpr double fadeSeconds = 0.12;

    DiffusionRing (const DiffusionRing&) = delete;
    DiffusionRing& operator= (const DiffusionRing&) = delete;

    DiffusionRing (unsigned long blockSizeToUse, float maximumModulation, float unusedSpread = 0.0f)
        : blockSize (blockSizeToUse),
          maximumModulationIntensity (maximumModulation),
          spread (unusedSpread)
    {
        for (size_t i = 0; i < numChannels; ++i)
            delays[i] = i < plainDelayCount ? static_cast<AbstractDelay<SampleType>*> (&plainDelays[i])
                                            : &modulatedDelays[i - plainDelayCount];

        // One shared first-order coefficient set, rewritten in place on updates
        // so that a damping change never allocates.
        dampingCoefficients = new juce::dsp::IIR::Coefficients<SampleType> (1, 0, 1, 0);
        damping.setCoefficients (*dampingCoefficients);
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        feedbackState.fill (SampleType (0));

        diffusor.prepare (spec);

        // A new sample rate would move the damping corner; keep it where it was in hertz.
        if (dampingFrequencySet)
            updateDampingFrequency (dampingFrequency);

        damping.reset();

        for (auto& delay : delays)
            delay->blockSize = blockSize;

        prepareLfo (sineLfo, spec);
        prepareLfo (cosineLfo, spec);

        fadeGain.reset ((int) std::floor (sampleRate * fadeSeconds));
        fadeGain.setCurrentAndTargetValue (SampleType (1));
        holdsSound = false;
        loopSettings.prepare (sampleRate, blockSize);
        endlessRegulator.prepare (sampleRate, blockSize);
    }

    /** Sizes the ring delays and the diffusor for ring delays up to `maximumDelay`
        samples, the modulated ones with room for the deepest modulation. */
    void setInternalDelaysMaxValues (float maximumDelay)
    {
        diffusor.maximumRingDelay = std::trunc (maximumDelay) + 1.0f;
        diffusor.refreshMaximumDelayRangeSize();

        const auto m1 = maximumDelay + 1.0f;

        for (size_t i = 0; i < numChannels; ++i)
        {
            const auto isModulated = i >= numChannels - modulatedDelayCount;
            const auto longest = isModulated ? (int) std::trunc ((maximumModulationIntensity + 1.0f) * m1)
                                             : (int) std::trunc (m1);
            delays[i]->setMaximumDelay (longest);
        }
    }

    /** Applies a ring delay of `d` samples at once (new diffusor jitter included). */
    void updateInternalDelays (float d)
    {
        currentDelay = d;
        diffusor.ringDelay = std::trunc (d);
        diffusor.refreshDelayTimes();

        for (size_t i = 0; i < numChannels - modulatedDelayCount; ++i)
            delays[i]->setDelaySamples (ringDelayTimes[i]);

        updateLfoDepths();

        appliedSineBase = sineDelayBase;
        appliedCosineBase = cosineDelayBase;
        delays[sineDelayIndex]->setDelaySamples (appliedSineBase + sineLfo.value);
        delays[cosineDelayIndex]->setDelaySamples (appliedCosineBase + cosineLfo.value);
    }

    /** LFO depths from the modulated delays' base lengths and `modulationIntensity`:
        the swing is a fixed share of the delay, less one sample. */
    void updateLfoDepths()
    {
        sineLfo.setDepth (std::max (2.0f * sineDelayBase * modulationIntensity - 2.0f, 0.0f));
        cosineLfo.setDepth (std::max (2.0f * cosineDelayBase * modulationIntensity - 2.0f, 0.0f));
    }

    /** First-order low-pass in the feedback path. The corner is kept just below
        the Nyquist frequency, where the filter would turn unstable. */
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

        // At a feedback of 1 the loop loses nothing; the regulator keeps it from
        // growing without bound while it is fed, and is 1 below its ceiling.
        const auto endless = feedback >= SampleType (1);
        const auto regulation = endless ? (SampleType) endlessRegulator.getGain() : SampleType (1);
        double loopPower = 0.0;

        Frame x {};

        for (size_t n = 0; n < blockSize; ++n)
        {
            const auto fade = fadeGain.getNextValue();

            if (fade == SampleType (0))
                applyPendingChanges();

            const auto intensity = loopSettings.nextIntensity();

            for (size_t j = 0; j < numChannels; ++j)
            {
                const auto state = feedbackState[j];
                const auto damped = damping.processSample (j, state);
                x[j] = damped * intensity + (SampleType (1) - intensity) * state + channels[j][n];
            }

            for (size_t j = 0; j < plainDelayCount; ++j)
                x[j] = plainDelays[j].processSampleDirect (x[j]);

            for (size_t j = plainDelayCount; j < numChannels; ++j)
                x[j] = modulatedDelays[j - plainDelayCount].processSampleDirect (x[j]);

            diffusor.process (x);

            const auto gain = loopSettings.nextFeedback() * fade * regulation;

            for (size_t c = 0; c < numChannels; ++c)
            {
                feedbackState[c] = x[c] * gain;
                channels[c][n] = x[c];
            }

            if (endless)
                for (size_t c = 0; c < numChannels; ++c)
                    loopPower += (double) x[c] * (double) x[c];

            // Each LFO recomputes on every second call: one call is dropped, the next one moves the delay.
            // The sweep stays around the lengths last applied, so new lengths wait for the fade like the others.
            sineLfo.getNextLFOValue();
            cosineLfo.getNextLFOValue();
            modulatedDelays[sineDelayIndex - plainDelayCount].setDelaySamplesDirect (appliedSineBase + sineLfo.getNextLFOValue());
            modulatedDelays[cosineDelayIndex - plainDelayCount].setDelaySamplesDirect (appliedCosineBase + cosineLfo.getNextLFOValue());
        }

        if (endless)
            endlessRegulator.update (loopPower / (double) (blockSize * numChannels), (double) loopDelay);
        else
            endlessRegulator.reset();

        damping.snapToZero();
    }

    /** The loop level (RMS per channel) that an endless tail settles near when fed without pause. */
    void setEndlessCeiling (float rms) noexcept { endlessRegulator.setCeiling (rms); }

    /** Silences the ring: delay contents, filter and interpolation states and
        the value waiting to re-enter the ring. Settings, the LFOs and the fade
        stay as they are. */
    void reset() noexcept
    {
        damping.reset();

        for (auto& delay : delays)
        {
            delay->clear();
            delay->lastOutput = SampleType (0);

            if (auto* fractional = dynamic_cast<FractionalDelayLine<SampleType>*> (delay->delayLine.get()))
                fractional->lastOutput = SampleType (0);
        }

        diffusor.reset();
        feedbackState.fill (SampleType (0));
        holdsSound = false;
        endlessRegulator.reset();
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

    float currentDelay = 10.0f;
    float currentDelayRange = 10.0f;
    SampleType feedback = 0;
    int dampingFrequency = 20000;
    SampleType dampingIntensity = 1;
    float modulationIntensity = 0.0f;
    size_t blockSize = 0;
    static constexpr size_t modulatedDelayCount = 2;
    static constexpr size_t plainDelayCount = numChannels - modulatedDelayCount;
    float maximumModulationIntensity = 0.0f;
    float spread = 0.0f; // kept for the constructor's signature; not used
    float sineDelayBase = 0.0f;
    float cosineDelayBase = 0.0f;
    static constexpr size_t sineDelayIndex = 7;
    static constexpr size_t cosineDelayIndex = 6;
    double sampleRate = 44100.0;
    Frame feedbackState {};
    DampingLowPass<SampleType, numChannels> damping;
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr dampingCoefficients;
    std::array<Delay<SampleType>, plainDelayCount> plainDelays;
    std::array<FractionalDelay<SampleType>, modulatedDelayCount> modulatedDelays;
    std::array<AbstractDelay<SampleType>*, numChannels> delays {}; // all eight in channel order, pointing at the two above
    DiffusorStep<SampleType, (int) numChannels> diffusor;
    TrigonometricLfo<SampleType, TrigonometricFunctionTypes::sine> sineLfo;
    TrigonometricLfo<SampleType, TrigonometricFunctionTypes::cosine> cosineLfo;
    float averageDelay = 0.0f;
    float diffusorDelay = 0.0f;
    float loopDelay = 0.0f;
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> fadeGain;
    float pendingDelay = 10.0f;
    float pendingDelayRange = 10.0f;
    std::array<float, numChannels> ringDelayTimes {};

private:
    bool dampingFrequencySet = false;
    bool holdsSound = false;
    LoopSettingsRamp<SampleType> loopSettings;
    EndlessLevelRegulator endlessRegulator;

    void applyDampingCorner (double hz) noexcept
    {
        *dampingCoefficients = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeFirstOrderLowPass (sampleRate, (SampleType) hz);
        damping.setCoefficients (*dampingCoefficients);
    }
    float appliedSineBase = 0.0f;   // the modulated lengths in use, until the next fade applies new ones
    float appliedCosineBase = 0.0f;

    /** Runs when the feedback has faded out completely. Whatever was requested
        is applied, and the feedback always fades back in: a request that turned
        out to change nothing must not leave the tail switched off. */
    void applyPendingChanges()
    {
        if (! lumo::approximatelyEqual (currentDelay, pendingDelay))
        {
            updateInternalDelays (pendingDelay);
            currentDelay = pendingDelay;
        }

        if (! lumo::approximatelyEqual (currentDelayRange, pendingDelayRange))
        {
            diffusor.delayRange = (int) std::trunc (pendingDelayRange);
            diffusor.refreshDelayTimes();
            currentDelayRange = pendingDelayRange;
        }

        fadeGain.setTargetValue (SampleType (1));
    }

    template <typename Lfo>
    void prepareLfo (Lfo& lfo, const juce::dsp::ProcessSpec& spec)
    {
        lfo.frequency = SampleType (1);
        lfo.depth = SampleType (21);
        lfo.phaseOffset = SampleType (0);
        lfo.updateInterval = 2;
        lfo.lookupTableSize = (size_t) (2 * (int) std::trunc (sampleRate / 10.0));
        lfo.countdown = 2;
        lfo.prepare (spec);
        lfo.initialize();
    }
};
