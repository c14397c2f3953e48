#pragma once

#include "Delay.h"
#include "BlockSilence.h"
#include "FeedbackLaw.h"
#include "FrameDelay.h"
#include "DampingLowPass.h"
#include "DiffusorStep.h"
#include "EndlessLevelRegulator.h"
#include "LoopSettingsRamp.h"
#include "RingChangeFade.h"
#include "TrigonometricLfo.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

/** The late tail: an eight-channel feedback delay network. Each channel runs
    through its own ring delay, the diffusor mixes the eight delayed signals,
    and the mix is both the output and, scaled by the feedback gain and low-pass
    damped, what enters the ring delays on the next sample. The last two ring
    delays are fractional and swept by a sine and a cosine LFO to smear the
    network's resonances.

    The owner sets it in physical terms: the ring delay and the diffusor range
    in samples, the decay time (from which the ring keeps its feedback gain in
    line with its loop length), the damping corner and the modulation. New ring
    delays and diffusor ranges are never switched in mid-sound: the ring fades
    its feedback out, applies them at silence and fades back in.
*/
template <typename SampleType, size_t numChannels>
class DiffusionRing
{
    static_assert (numChannels == 8, "the ring uses the eight-channel diffusor");
    static_assert (std::is_same_v<SampleType, float>, "the ring works on frames of eight floats");

public:
    using Frame = std::array<SampleType, numChannels>;

    static constexpr double fadeSeconds = 0.12;
    static constexpr size_t modulatedDelayCount = 2;
    static constexpr size_t plainDelayCount = numChannels - modulatedDelayCount;
    static constexpr size_t sineDelayIndex = 7;
    static constexpr size_t cosineDelayIndex = 6;

    DiffusionRing (const DiffusionRing&) = delete;
    DiffusionRing& operator= (const DiffusionRing&) = delete;

    DiffusionRing (size_t blockSizeToUse, float maximumModulation)
        : blockSize (blockSizeToUse),
          maximumModulationIntensity (maximumModulation)
    {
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
            setDampingCorner (dampingFrequency);

        damping.reset();

        prepareLfo (sineLfo, spec);
        prepareLfo (cosineLfo, spec);

        lengths.prepare (sampleRate, fadeSeconds);
        loopSettings.prepare (sampleRate, blockSize);
        endlessRegulator.prepare (sampleRate, blockSize);
    }

    //==============================================================================
    /** Sizes the ring delays and the diffusor for ring delays up to `maximumDelay`
        samples, the modulated ones with room for the deepest modulation. Allocates. */
    void setMaximumRingDelay (float maximumDelay)
    {
        diffusor.setMaximumRingDelay (std::trunc (maximumDelay) + 1.0f);

        const auto m1 = maximumDelay + 1.0f;
        plainDelays.setMaximumDelay ((int) std::trunc (m1));

        for (auto& delay : modulatedDelays)
            delay.setMaximumDelay ((int) std::trunc ((maximumModulationIntensity + 1.0f) * m1));
    }

    /** Sizes the diffusor for ranges up to `maximumRange` samples. Allocates. */
    void setMaximumDiffusorRange (int maximumRange) { diffusor.setMaximumRange (maximumRange + 1); }

    /** Every ring delay becomes `samples` long, through the fade. The loop length
        (and with it the feedback for the decay time) follows at once. */
    void setRingDelay (float samples) noexcept
    {
        setRequestedRingDelay (samples);
        lengths.requestDelay (samples);
    }

    /** A diffusor range of `samples` (whole samples), through the fade. The loop
        length counts half the range, and follows at once. */
    void setDiffusorRange (float samples) noexcept
    {
        const auto range = std::trunc (samples);
        setRequestedDiffusorRange (range);
        lengths.requestRange (range);
    }

    /** Ring delay and diffusor range applied at once, as a preparation needs them
        (new diffusor jitter included). */
    void setLengthsNow (float delaySamples, float rangeSamples)
    {
        const auto range = std::trunc (rangeSamples);
        setRequestedRingDelay (delaySamples);
        setRequestedDiffusorRange (range);
        applyRingDelay (delaySamples);
        diffusor.setRange ((int) range);
        lengths.appliedDirectly (delaySamples, range);
    }

    /** The feedback that makes the loop fall by 60 dB in `samples`; it follows
        the loop length from here on. */
    void setDecayTime (float samples) noexcept
    {
        decayTime = samples;
        followsDecayTime = true;
        recomputeFeedback();
    }

    /** A fixed feedback gain per pass; 1 holds the tail endlessly. */
    void setFeedback (SampleType gain) noexcept
    {
        feedback = gain;
        followsDecayTime = false;
    }

    /** First-order low-pass in the feedback path. The corner is kept just below
        the Nyquist frequency, where the filter would turn unstable. */
    void setDampingCorner (int frequency) noexcept
    {
        dampingFrequency = frequency;
        dampingFrequencySet = true;
        const auto corner = juce::jlimit (1.0, 0.499 * sampleRate, (double) frequency);

        // A ring that holds sound glides to the new corner over the next blocks.
        if (! lengths.isHoldingSound())
            applyDampingCorner (corner);

        loopSettings.setCornerTarget (corner, ! lengths.isHoldingSound());
    }

    /** How much of the loop passes the damping low-pass: 0 none, 1 all. */
    void setDampingIntensity (SampleType intensity) noexcept { dampingIntensity = intensity; }

    void setModulationRate (SampleType hz) noexcept
    {
        sineLfo.setFrequency (hz);
        cosineLfo.setFrequency (hz);
    }

    /** The swing of the modulated delays as a share of their length. */
    void setModulationIntensity (float intensity) noexcept
    {
        modulationIntensity = intensity;
        updateLfoDepths();
    }

    /** The loop level (RMS per channel) that an endless tail settles near when fed without pause. */
    void setEndlessCeiling (float rms) noexcept { endlessRegulator.setCeiling (rms); }

    //==============================================================================
    void processBlock (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        if (blockSize == 0)
            return;

        std::array<SampleType*, numChannels> channels {};

        for (size_t c = 0; c < numChannels; ++c)
            channels[c] = block.getChannelPointer (c);

        const auto apply = [this] (bool newDelay, bool newRange, float delay, float range) { applyLengths (newDelay, newRange, delay, range); };
        const auto wasSilent = lengths.beginBlock ([&] { return ! isSilent (channels, blockSize); }, apply);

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
            const auto fade = lengths.next (apply);
            const auto intensity = loopSettings.nextIntensity();

            // Damping and the new input, all eight channels at once.
            for (size_t j = 0; j < numChannels; ++j)
                x[j] = channels[j][n];

            const auto state = SimdFloat8::load (feedbackState.data());
            const auto damped = damping.processFrame (state);
            ((damped * SimdFloat8::broadcast (intensity)) + (SimdFloat8::broadcast (SampleType (1) - intensity) * state)
                + SimdFloat8::load (x.data())).store (x.data());

            std::copy (x.begin(), x.begin() + (long) plainDelayCount, plainFrame.begin());
            plainDelays.write (plainFrame);
            std::copy (plainDelays.read(), plainDelays.read() + plainDelayCount, x.begin());

            for (size_t j = plainDelayCount; j < numChannels; ++j)
                x[j] = modulatedDelays[j - plainDelayCount].processSampleDirect (x[j]);

            diffusor.process (x);

            const auto gain = loopSettings.nextFeedback() * fade * regulation;
            (SimdFloat8::load (x.data()) * SimdFloat8::broadcast (gain)).store (feedbackState.data());

            for (size_t c = 0; c < numChannels; ++c)
                channels[c][n] = x[c];

            if (endless)
                for (size_t c = 0; c < numChannels; ++c)
                    loopPower += (double) x[c] * (double) x[c];

            // Each LFO recomputes on every second call: one call is dropped, the next one moves the delay.
            // The sweep stays around the lengths last applied, so new lengths wait for the fade like the others.
            sineLfo.getNextLFOValue();
            cosineLfo.getNextLFOValue();
            modulatedDelays[sineDelayIndex - plainDelayCount].setDelaySamplesDirect (appliedModulationBase + sineLfo.getNextLFOValue());
            modulatedDelays[cosineDelayIndex - plainDelayCount].setDelaySamplesDirect (appliedModulationBase + cosineLfo.getNextLFOValue());
        }

        if (endless)
            endlessRegulator.update (loopPower / (double) (blockSize * numChannels), (double) loopDelay);
        else
            endlessRegulator.reset();

        damping.snapToZero();
    }

    /** Moves the LFOs and the swept delays on as `numSamples` of processing
        would, for a ring that is silent and stays so: nothing else of a silent
        ring changes with time. */
    void skipSilence (size_t numSamples) noexcept
    {
        if (blockSize == 0 || numSamples == 0)
            return;

        // Processing calls each LFO twice per sample.
        sineLfo.skip (2 * numSamples);
        cosineLfo.skip (2 * numSamples);

        modulatedDelays[sineDelayIndex - plainDelayCount].setDelaySamplesDirect (appliedModulationBase + sineLfo.value);
        modulatedDelays[cosineDelayIndex - plainDelayCount].setDelaySamplesDirect (appliedModulationBase + cosineLfo.value);
    }

    /** Silences the ring: delay contents, filter and interpolation states and
        the value waiting to re-enter the ring. Settings, the LFOs and the fade
        stay as they are. */
    void reset() noexcept
    {
        damping.reset();

        plainDelays.clear();

        for (auto& delay : modulatedDelays)
        {
            delay.clear();
            delay.line->lastOutput = SampleType (0);
        }

        diffusor.reset();
        feedbackState.fill (SampleType (0));
        lengths.silence();
        endlessRegulator.reset();
    }

    /** False from a preparation or reset until the first sound enters the ring. */
    bool isHoldingSound() const noexcept { return lengths.isHoldingSound(); }

    /** The ring delay asked for last, and the one the delay lines run with. */
    float getRingDelay() const noexcept { return ringDelay; }
    float getAppliedRingDelay() const noexcept { return lengths.getAppliedDelay(); }
    float getDiffusorRange() const noexcept { return lengths.getRequestedRange(); }

    /** The mean length of one pass through the loop, in samples: the ring delay
        and half the diffusor range. */
    float getLoopLength() const noexcept { return loopDelay; }

    SampleType getFeedback() const noexcept { return feedback; }
    SampleType getDampingIntensity() const noexcept { return dampingIntensity; }
    float getModulationIntensity() const noexcept { return modulationIntensity; }
    int getDampingCorner() const noexcept { return dampingFrequency; }

    /** The fade that carries new lengths in: 1 while nothing changes. */
    SampleType getFadeGain() const noexcept { return lengths.getGain(); }
    bool isFading() const noexcept { return lengths.isFading(); }

    /** Withdraws new lengths that have not been applied yet (tests use it). */
    void cancelLengthChange() noexcept { lengths.cancel(); }

    size_t blockSize = 0;
    DampingLowPass<SampleType, numChannels> damping;
    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr dampingCoefficients;
    FrameDelay<SampleType, plainDelayCount> plainDelays;   // channels 0 to 5, all of the ring delay's length
    std::array<FractionalDelay<SampleType>, modulatedDelayCount> modulatedDelays; // channels 6 and 7, swept
    DiffusorStep<SampleType, (int) numChannels> diffusor;
    TrigonometricLfo<SampleType, TrigonometricFunctionTypes::sine> sineLfo;
    TrigonometricLfo<SampleType, TrigonometricFunctionTypes::cosine> cosineLfo;

private:
    /** The loop length follows a new ring delay at once (the mean of the eight
        equal ring delays), so that the feedback keeps the decay time. */
    void setRequestedRingDelay (float samples) noexcept
    {
        ringDelay = samples;

        float sum = 0.0f;

        for (size_t i = 0; i < numChannels; ++i)
            sum += samples;

        averageDelay = sum * 0.125f;
        updateLoopLength();
    }

    void setRequestedDiffusorRange (float range) noexcept
    {
        diffusorDelay = range * 0.5f;
        updateLoopLength();
    }

    void updateLoopLength() noexcept
    {
        loopDelay = averageDelay + diffusorDelay;

        if (followsDecayTime)
            recomputeFeedback();
    }

    void recomputeFeedback() noexcept
    {
        feedback = feedbackGain ((SampleType) loopDelay, (SampleType) decayTime);
    }

    /** LFO depths from the modulated delays' length and `modulationIntensity`:
        the swing is a fixed share of the delay, less one sample. */
    void updateLfoDepths()
    {
        const auto depth = std::max (2.0f * ringDelay * modulationIntensity - 2.0f, 0.0f);
        sineLfo.setDepth (depth);
        cosineLfo.setDepth (depth);
    }

    /** Every ring delay at `d` samples, at once (new diffusor jitter included). */
    void applyRingDelay (float d)
    {
        diffusor.setRingDelay (std::trunc (d));

        const auto whole = std::floor (d);
        plainDelays.setDelay (std::isfinite (whole) ? (int) std::clamp (whole, -1.0f, 1.0e9f) : 0);

        updateLfoDepths();

        appliedModulationBase = d;
        modulatedDelays[sineDelayIndex - plainDelayCount].setDelaySamples (appliedModulationBase + sineLfo.value);
        modulatedDelays[cosineDelayIndex - plainDelayCount].setDelaySamples (appliedModulationBase + cosineLfo.value);
    }

    /** Runs when the feedback has faded out completely, or at the start of a
        block while the ring is silent. */
    void applyLengths (bool newDelay, bool newRange, float delay, float range)
    {
        if (newDelay)
            applyRingDelay (delay);

        if (newRange)
            diffusor.setRange ((int) std::trunc (range));
    }

    void applyDampingCorner (double hz) noexcept
    {
        *dampingCoefficients = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeFirstOrderLowPass (sampleRate, (SampleType) hz);
        damping.setCoefficients (*dampingCoefficients);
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

    float maximumModulationIntensity = 0.0f;
    double sampleRate = 44100.0;

    // Loop settings: what the owner asked for.
    SampleType feedback = 0;
    SampleType dampingIntensity = 1;
    float modulationIntensity = 0.0f;
    int dampingFrequency = 20000;
    bool dampingFrequencySet = false;
    float decayTime = 0.0f;          // samples; used while `followsDecayTime`
    bool followsDecayTime = false;

    // Lengths: the requested ring delay (it sets the LFO depths and the loop
    // length) and the base the modulated delays swing around until the fade applies a new one.
    float ringDelay = RingChangeFade<SampleType>::unknownLength;
    float averageDelay = 0.0f;
    float diffusorDelay = 0.0f;
    float loopDelay = 0.0f;
    float appliedModulationBase = 0.0f;

    Frame feedbackState {};
    typename FrameDelay<SampleType, plainDelayCount>::Frame plainFrame {};
    RingChangeFade<SampleType> lengths;
    LoopSettingsRamp<SampleType> loopSettings;
    EndlessLevelRegulator endlessRegulator;
};
