#pragma once

#include "Delay.h"
#include "BlockSilence.h"
#include "FeedbackLaw.h"
#include "ChannelRunDelay.h"
#include "DiffusorStep.h"
#include "EndlessLevelRegulator.h"
#include "RingChangeFade.h"
#include "RingLoop.h"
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
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        feedbackState.fill (SampleType (0));

        diffusor.prepare (spec);

        loop.prepare (sampleRate, blockSize, fadeSeconds);

        prepareLfo (sineLfo, spec);
        prepareLfo (cosineLfo, spec);

        endlessRegulator.prepare (sampleRate, blockSize);
    }

    //==============================================================================
    /** Sizes the ring delays and the diffusor for ring delays up to `maximumDelay`
        samples, the modulated ones with room for the deepest modulation. Allocates. */
    void setMaximumRingDelay (float maximumDelay)
    {
        diffusor.setMaximumRingDelay (std::trunc (maximumDelay) + 1.0f);

        const auto m1 = maximumDelay + 1.0f;
        const auto plainMaximum = (int) std::trunc (m1);
        const auto sweptMaximum = (int) std::trunc ((maximumModulationIntensity + 1.0f) * m1);
        std::array<int, numChannels> maxima;
        maxima.fill (plainMaximum);

        for (size_t c = plainDelayCount; c < numChannels; ++c)
            maxima[c] = std::max (plainMaximum, sweptMaximum + 1); // an interpolated read takes one more

        plainDelays.setMaximumDelays (maxima);

        for (auto& delay : modulatedDelays)
            delay.limit = sweptMaximum;
    }

    /** Sizes the diffusor for ranges up to `maximumRange` samples. Allocates. */
    void setMaximumDiffusorRange (int maximumRange) { diffusor.setMaximumRange (maximumRange + 1); }

    /** Every ring delay becomes `samples` long, through the fade. The loop length
        (and with it the feedback for the decay time) follows at once. */
    void setRingDelay (float samples) noexcept
    {
        setRequestedRingDelay (samples);
        loop.lengths.requestDelay (samples);
    }

    /** A diffusor range of `samples` (whole samples), through the fade. The loop
        length counts half the range, and follows at once. */
    void setDiffusorRange (float samples) noexcept
    {
        const auto range = std::trunc (samples);
        setRequestedDiffusorRange (range);
        loop.lengths.requestRange (range);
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
        loop.lengths.appliedDirectly (delaySamples, range);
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
    void setDampingCorner (int frequency) noexcept { loop.setDampingCorner (frequency); }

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
       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return processBlockAvx (block);
       #endif

        processBlockBody (block);
    }

    /** Moves the LFOs and the swept delays on as `numSamples` of processing
        would, for a ring that is silent and stays so: nothing else of a silent
        ring changes with time. */
    void skipSilence (size_t numSamples) noexcept
    {
        if (blockSize == 0 || numSamples == 0)
            return;

        // Processing calls each LFO twice per sample. The two step alike (same
        // rate, same start), so one of them works the phase out for both.
        if (cosineLfo.stepsWith (sineLfo))
        {
            sineLfo.skip (2 * numSamples);
            cosineLfo.skipAlongside (sineLfo, 2 * numSamples);
        }
        else
        {
            sineLfo.skip (2 * numSamples);
            cosineLfo.skip (2 * numSamples);
        }

        modulatedDelays[sineDelayIndex - plainDelayCount].set (appliedModulationBase + sineLfo.getValue());
        modulatedDelays[cosineDelayIndex - plainDelayCount].set (appliedModulationBase + cosineLfo.getValue());
    }

    /** Silences the ring: delay contents, filter and interpolation states and
        the value waiting to re-enter the ring. Settings, the LFOs and the fade
        stay as they are. */
    void reset() noexcept
    {
        loop.damping.reset();

        plainDelays.clear();

        for (auto& delay : modulatedDelays)
            delay.lastOutput = SampleType (0);

        diffusor.reset();
        feedbackState.fill (SampleType (0));
        loop.lengths.silence();
        endlessRegulator.reset();
    }

    /** False from a preparation or reset until the first sound enters the ring. */
    bool isHoldingSound() const noexcept { return loop.lengths.isHoldingSound(); }

    /** The ring delay asked for last, and the one the delay lines run with. */
    float getRingDelay() const noexcept { return ringDelay; }
    float getAppliedRingDelay() const noexcept { return loop.lengths.getAppliedDelay(); }
    float getDiffusorRange() const noexcept { return loop.lengths.getRequestedRange(); }

    /** The mean length of one pass through the loop, in samples: the ring delay
        and half the diffusor range. */
    float getLoopLength() const noexcept { return loopDelay; }

    SampleType getFeedback() const noexcept { return feedback; }
    SampleType getDampingIntensity() const noexcept { return dampingIntensity; }
    float getModulationIntensity() const noexcept { return modulationIntensity; }
    int getDampingCorner() const noexcept { return loop.getDampingCorner(); }

    /** The damping low-pass's coefficients now (b0, b1, a0, a1). */
    const auto& getDampingCoefficients() const noexcept { return loop.getDampingCoefficients(); }

    /** The fade that carries new lengths in: 1 while nothing changes. */
    SampleType getFadeGain() const noexcept { return loop.lengths.getGain(); }
    bool isFading() const noexcept { return loop.lengths.isFading(); }

    /** Withdraws new lengths that have not been applied yet (tests use it). */
    void cancelLengthChange() noexcept { loop.lengths.cancel(); }

    /** Where channels 6 and 7 read their history: a delay of whole samples and a
        fraction, interpolated by a first-order allpass (Thiran). The fraction is
        kept in [0.618, 1.618) by borrowing a whole sample where one is
        available, which keeps the allpass pole well inside the unit circle. */
    struct SweptTap
    {
        /** A real number of samples, kept inside the history (0 to `limit`). */
        void set (float samples) noexcept
        {
            // The usual case, as the modulation sets it on every sample: well
            // inside the history, where the whole part is the truncation.
            if (samples >= 1.0f && samples < (float) limit)
            {
                const auto n = (int) samples;
                delay = { n, samples - (float) n };
            }
            else
            {
                const auto whole = floorOf (samples);
                auto n = std::isfinite (whole) ? (int) std::clamp (whole, -1.0f, 1.0e9f) : 0;

                if (n < 1 || n > limit)
                    n = std::max (std::min (limit, n), 0);

                delay = { n, std::isfinite (whole) ? samples - whole : 0.0f };
            }

            auto stored = delay;

            if (stored.fraction < 0.618f && stored.samples > 0)
                stored = { stored.samples - 1, stored.fraction + 1.0f };

            readDelay = stored.samples;
            interpolates = stored.fraction != 0.0f;
            alpha = (1.0f - stored.fraction) / (1.0f + stored.fraction);
        }

        DelayValue delay;      // as set
        int readDelay = 0;     // the whole samples read, after borrowing
        bool interpolates = false;
        float alpha = 0.0f;
        SampleType lastOutput = 0;
        int limit = 0;
    };

    using Diffusor = DiffusorStep<SampleType, (int) numChannels>;
    using SineLfo = TrigonometricLfo<SampleType, TrigonometricFunctionTypes::sine>;
    using CosineLfo = TrigonometricLfo<SampleType, TrigonometricFunctionTypes::cosine>;

    const Diffusor& getDiffusor() const noexcept { return diffusor; }
    const SineLfo& getSineLfo() const noexcept { return sineLfo; }
    const CosineLfo& getCosineLfo() const noexcept { return cosineLfo; }

    /** The whole samples the plain channels (0 to 5) are delayed by now. */
    int getPlainDelay() const noexcept { return plainDelays.getDelay(); }

    /** The delay of a swept channel (0: channel 6, 1: channel 7) as last set. */
    DelayValue getSweptDelay (size_t index) const noexcept { return modulatedDelays[index].delay; }

private:
    ChannelRunDelay<numChannels> plainDelays;   // the histories of all eight channels; channels 0 to 5 read them at the ring delay
    std::array<SweptTap, modulatedDelayCount> modulatedDelays; // channels 6 and 7, swept
    Diffusor diffusor;
    SineLfo sineLfo;
    CosineLfo cosineLfo;

    size_t blockSize = 0; // the block the ring is made for; a call processes at most this many samples
    static constexpr int maximumRun = ChannelRunDelay<numChannels>::maximumRun;

   #if LUMO_SIMD_AVX_DISPATCH
    /** The same code in the AVX encoding: the same operations, fewer instructions. */
    LUMO_AVX_TARGET void processBlockAvx (juce::dsp::AudioBlock<SampleType>& block) noexcept { processBlockBody (block); }
   #endif

    LUMO_INLINE_BODY void processBlockBody (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        const auto numSamples = std::min (blockSize, block.getNumSamples());

        if (numSamples == 0)
            return;

        const auto channels = loop.channelsOf (block);

        // At a feedback of 1 the loop loses nothing; the regulator keeps it from
        // growing without bound while it is fed, and is 1 below its ceiling.
        const auto endless = feedback >= SampleType (1);
        const auto regulation = endless ? (SampleType) endlessRegulator.getGain() : SampleType (1);
        double loopPower = 0.0;

        loop.processBlock (numSamples, fades.data(), feedback, dampingIntensity,
                           [&] { return ! isSilent (channels, numSamples); },
                           [this] { return maximumRunLength(); },
                           [&] (size_t offset, int n) { loopPower += processRun (channels, offset, n, regulation, endless); },
                           [this] (bool newDelay, bool newRange, float delay, float range) { applyLengths (newDelay, newRange, delay, range); });

        if (endless)
            endlessRegulator.update (loopPower / (double) (numSamples * numChannels), (double) loopDelay);
        else
            endlessRegulator.reset();
    }

    using Run = std::array<std::array<SampleType, (size_t) maximumRun>, numChannels>;

    /** A run may be as long as the shortest ring delay: the plain one, or the
        swept ones at the bottom of their swing (less the sample an interpolated
        read takes and the one borrowed). */
    int maximumRunLength() const noexcept
    {
        const auto swing = std::max (sineLfo.getDepth(), cosineLfo.getDepth()) * 0.5f;
        auto sweptLowest = (int) std::floor (appliedModulationBase - swing) - 2;

        // The taps of the run's first sample were set before (at another depth, perhaps).
        for (const auto& tap : modulatedDelays)
            sweptLowest = std::min (sweptLowest, tap.readDelay);

        return std::clamp (std::min (plainDelays.getDelay(), sweptLowest), 1, maximumRun);
    }

    /** `n` samples from `offset` on; returns the loop's power (the sum of the
        squared outputs) when `endless`.

        The ring delays' runs come out of the histories, the diffusor mixes
        them into the output, and the output, scaled, is damped frame by frame
        (the filter's state runs through time, eight channels at once) to
        become, with the input added, what enters the histories. */
    LUMO_INLINE_BODY double processRun (const std::array<SampleType*, numChannels>& channels, size_t offset, int n,
                       SampleType regulation, bool endless) noexcept
    {
        std::array<SampleType*, numChannels> mixed {}, late {}, diffusorIn {}, history {};

        for (size_t c = 0; c < numChannels; ++c)
        {
            mixed[c] = channels[c] + offset;
            late[c] = ringOut[c].data();
            diffusorIn[c] = diffusor.inputRun (c);
            history[c] = plainDelays.runToWrite (c);
        }

        // The ring delays' runs go straight into the diffusor's histories.
        for (size_t c = 0; c < plainDelayCount; ++c)
            ChannelRunDelay<numChannels>::copyRun (diffusorIn[c], plainDelays.view (c, plainDelays.getDelay(), late[c], n), n);

        readSweptDelays (diffusorIn, n);

        // The mix takes the input's place as the output; the input moves into
        // the histories in the same pass, where the damped loop is added below.
        // The output also comes out as frames, for the damping below: they start with
        // what the last run left (scaled already), and the run's last frame waits for
        // the next run.
        diffusor.mixWrittenRun (mixed.data(), n, { history.data(), frames.data() + numChannels, nullptr });

        loop.settings.nextFeedbacks (gains.data(), (size_t) n);

        for (int k = 0; k < n; ++k)
            gains[(size_t) k] = gains[(size_t) k] * fades[(size_t) k] * regulation;

        double power = 0.0;

        if (endless)
            for (size_t c = 0; c < numChannels; ++c)
                for (int k = 0; k < n; ++k)
                    power += (double) mixed[c][k] * (double) mixed[c][k];

        // The output, scaled, enters the loop one sample late.
        std::copy (feedbackState.begin(), feedbackState.end(), frames.begin());
        frameScales[0] = SampleType (1);
        std::copy (gains.begin(), gains.begin() + n - 1, frameScales.begin() + 1);
        (SimdFloat8::load (frames.data() + numChannels * (size_t) n) * SimdFloat8::broadcast (gains[(size_t) n - 1])).store (feedbackState.data());

        loop.settings.nextIntensities (intensities.data(), (size_t) n);
        loop.damping.blendRun (frames.data(), intensities.data(), frameScales.data(), n);

        // Damped and blended straight into the histories, added to the input there.
        channelsFromFrames (frames.data(), history.data(), n, history.data());

        for (size_t c = 0; c < numChannels; ++c)
            plainDelays.finishWrite (c, n);

        plainDelays.advance (n);
        return power;
    }

    /** Channels 6 and 7 through their swept taps, sample by sample: the
        allpass runs through time, and after every sample the LFOs move the
        taps on for the next one. */
    LUMO_INLINE_BODY void readSweptDelays (const std::array<SampleType*, numChannels>& out, int n) noexcept
    {
        auto& cosineTap = modulatedDelays[cosineDelayIndex - plainDelayCount];
        auto& sineTap = modulatedDelays[sineDelayIndex - plainDelayCount];

        // The LFO values of the run: each sets the tap for the sample after its own.
        if (sineLfo.getCallsPerValue() == 2 && cosineLfo.stepsWith (sineLfo))
        {
            // The two step alike: one run of phases serves both tables.
            sineLfo.phasesForRun (lfoInputs.data(), (size_t) n);
            cosineLfo.followPhaseOf (sineLfo);
            sineLfo.valuesFromPhases (lfoInputs.data(), sineValues.data(), (size_t) n);
            cosineLfo.valuesFromPhases (lfoInputs.data(), cosineValues.data(), (size_t) n);
        }
        else
        {
            sineLfo.nextValuesAtTwoCallsPerSample (sineValues.data(), (size_t) n);
            cosineLfo.nextValuesAtTwoCallsPerSample (cosineValues.data(), (size_t) n);
        }

        readSwept (cosineTap, cosineDelayIndex, cosineValues.data(), out[cosineDelayIndex], n);
        readSwept (sineTap, sineDelayIndex, sineValues.data(), out[sineDelayIndex], n);
    }

    LUMO_INLINE_BODY void readSwept (SweptTap& tap, size_t c, const SampleType* lfo, SampleType* out, int n) noexcept
    {
        // The taps of the run: the present one, then one per LFO value but the last.
        readDelays[0] = tap.readDelay;
        alphas[0] = tap.alpha;
        interpolating[0] = tap.interpolates;

        // An LFO value never exceeds half its depth (a sample of margin covers the sum's rounding).
        const auto swing = std::max (sineLfo.getDepth(), cosineLfo.getDepth()) * 0.5f + 1.0f;

        const auto inside = appliedModulationBase - swing >= 1.0f && appliedModulationBase + swing < (float) tap.limit;

        if (inside)
        {
            // Well inside the history, as the modulation keeps them: the whole part
            // is the truncation and a whole sample is always there to borrow, so
            // the fraction is never 0. SweptTap::set's values, for the run at once.
            fastTaps (lfo, n);
        }
        else
        {
            for (int k = 1; k < n; ++k)
            {
                tap.set (appliedModulationBase + lfo[k - 1]);
                readDelays[(size_t) k] = tap.readDelay;
                alphas[(size_t) k] = tap.alpha;
                interpolating[(size_t) k] = tap.interpolates;
            }
        }

        const auto* data = plainDelays.data (c);
        const auto length = plainDelays.length (c);
        const auto position = plainDelays.position (c);
        auto last = tap.lastOutput;
        int k = 0;

        // Unless the run's reads straddle the start of the history (a run or two
        // per pass through it), they all lie in one piece, either before the
        // write position or, wrapped, at the end of the history: the taps read
        // straight from it. The bounds are the swing's, with a sample to spare.
        const auto longest = (int) (appliedModulationBase + swing) + 1;
        const auto shortest = (int) (appliedModulationBase - swing) - 2;
        const auto inOnePiece = position - longest - 1 >= 0 || position + n - 1 - shortest < 0;

        if (inside && interpolating[0] && inOnePiece)
        {
            const auto* at = data + position + (position - longest - 1 >= 0 ? 0 : length);

            for (; k < n; ++k)
            {
                const auto* p = at + k - readDelays[(size_t) k];
                last = (p[0] - last) * alphas[(size_t) k] + p[-1];
                out[k] = last;
            }
        }

        for (; k < n; ++k)
        {
            auto i1 = position + k - readDelays[(size_t) k];

            if (i1 < 0)
                i1 += length;

            auto y = data[i1];

            if (interpolating[(size_t) k])
                y = (y - last) * alphas[(size_t) k] + data[i1 == 0 ? length - 1 : i1 - 1];

            last = y;
            out[k] = y;
        }

        tap.set (appliedModulationBase + lfo[n - 1]);
        tap.lastOutput = last;
    }

    /** The taps of samples 1 to n - 1 of a run from the LFO values 0 to n - 2,
        for values well inside the history: the truncation, the borrowed sample
        and the allpass coefficient, four samples at a time where SSE2 is there
        (the same operations, so the same values). */
    LUMO_INLINE_BODY void fastTaps (const SampleType* lfo, int n) noexcept
    {
        int k = 1;

       #if LUMO_SIMD_SSE2
        const auto base = _mm_set1_ps (appliedModulationBase);
        const auto threshold = _mm_set1_ps (0.618f);
        const auto one = _mm_set1_ps (1.0f);
        const auto oneInt = _mm_set1_epi32 (1);

        for (; k + 4 <= n; k += 4)
        {
            const auto samples = _mm_add_ps (base, _mm_loadu_ps (lfo + k - 1));
            const auto whole = _mm_cvttps_epi32 (samples);
            auto fraction = _mm_sub_ps (samples, _mm_cvtepi32_ps (whole));
            const auto borrow = _mm_cmplt_ps (fraction, threshold);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (readDelays.data() + k),
                              _mm_sub_epi32 (whole, _mm_and_si128 (_mm_castps_si128 (borrow), oneInt)));
            fraction = _mm_add_ps (fraction, _mm_and_ps (borrow, one));
            _mm_storeu_ps (alphas.data() + k, _mm_div_ps (_mm_sub_ps (one, fraction), _mm_add_ps (one, fraction)));
        }
       #endif

        for (; k < n; ++k)
        {
            const auto samples = appliedModulationBase + lfo[k - 1];
            const auto whole = (int) samples;
            auto fraction = samples - (float) whole;
            const auto borrow = fraction < 0.618f;
            readDelays[(size_t) k] = borrow ? whole - 1 : whole;
            fraction = borrow ? fraction + 1.0f : fraction;
            alphas[(size_t) k] = (1.0f - fraction) / (1.0f + fraction);
        }

        std::fill (interpolating.begin() + 1, interpolating.begin() + n, true);
    }

    /** The loop length follows a new ring delay at once (the mean of the eight
        equal ring delays), so that the feedback keeps the decay time. */
    void setRequestedRingDelay (float samples) noexcept
    {
        ringDelay = samples;
        meanRingDelay = samples; // the eight ring delays are equal
        updateLoopLength();
    }

    void setRequestedDiffusorRange (float range) noexcept
    {
        diffusorDelay = range * 0.5f;
        updateLoopLength();
    }

    void updateLoopLength() noexcept
    {
        loopDelay = meanRingDelay + diffusorDelay;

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
        modulatedDelays[sineDelayIndex - plainDelayCount].set (appliedModulationBase + sineLfo.getValue());
        modulatedDelays[cosineDelayIndex - plainDelayCount].set (appliedModulationBase + cosineLfo.getValue());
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

    template <typename Lfo>
    void prepareLfo (Lfo& lfo, const juce::dsp::ProcessSpec& spec)
    {
        lfo.configure (2, (size_t) (2 * (int) std::trunc (sampleRate / 10.0)), 2);
        lfo.setStart (SampleType (1), SampleType (21));
        lfo.prepare (spec);
        lfo.initialize();
    }

    float maximumModulationIntensity = 0.0f;
    double sampleRate = 44100.0;

    // Loop settings: what the owner asked for.
    SampleType feedback = 0;
    SampleType dampingIntensity = 1;
    float modulationIntensity = 0.0f;
    float decayTime = 0.0f;          // samples; used while `followsDecayTime`
    bool followsDecayTime = false;

    // Lengths: the requested ring delay (it sets the LFO depths and the loop
    // length) and the base the modulated delays swing around until the fade applies a new one.
    float ringDelay = RingChangeFade<SampleType>::unknownLength;
    float meanRingDelay = 0.0f;      // none until a ring delay is asked for
    float diffusorDelay = 0.0f;
    float loopDelay = 0.0f;
    float appliedModulationBase = 0.0f;

    Frame feedbackState {};
    RingLoop<SampleType, numChannels> loop;
    EndlessLevelRegulator endlessRegulator;

    // Working space of one run.
    alignas (16) Run ringOut {};
    alignas (16) std::array<SampleType, 8 * ((size_t) maximumRun + 1)> frames {};
    std::array<SampleType, (size_t) maximumRun> fades {}, gains {}, intensities {}, sineValues {}, cosineValues {}, lfoInputs {}, frameScales {};
    std::array<int, (size_t) maximumRun> readDelays {};
    std::array<float, (size_t) maximumRun> alphas {};
    std::array<bool, (size_t) maximumRun> interpolating {};
};
