#pragma once

#include "BlockSilence.h"
#include "ChannelRunDelay.h"
#include "DiffusorStep.h"
#include "FrameRunDelay.h"
#include "RingChangeFade.h"
#include "RingLoop.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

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
    static_assert (std::is_same_v<SampleType, float>, "the ring works on frames of eight floats");

public:
    using Frame = std::array<SampleType, numChannels>;

    static constexpr double fadeSeconds = 0.08;

    EarlyRefDiffRing (const EarlyRefDiffRing&) = delete;
    EarlyRefDiffRing& operator= (const EarlyRefDiffRing&) = delete;

    EarlyRefDiffRing (size_t blockSizeToUse, float spread)
        : blockSize (blockSizeToUse)
    {
        diffusor.setSpreadFactor (spread);
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        diffusor.prepare (spec);

        loop.prepare (sampleRate, blockSize, fadeSeconds);

    }

    //==============================================================================
    /** Sizes the ring delays and the diffusor for ring delays up to `maximumDelay` samples. Allocates. */
    void setMaximumRingDelay (float maximumDelay)
    {
        diffusor.setMaximumRingDelay (std::trunc (maximumDelay) + 1.0f);

        ringDelays.setMaximumDelay ((int) std::trunc (maximumDelay + 1.0f));
    }

    /** Sizes the diffusor for ranges up to `maximumRange` samples. Allocates. */
    void setMaximumDiffusorRange (int maximumRange) { diffusor.setMaximumRange (maximumRange + 1); }

    /** Every ring delay becomes `samples` long, through the fade. */
    void setRingDelay (float samples) noexcept { loop.lengths.requestDelay (samples); }

    /** A diffusor range of `samples` (whole samples), through the fade. */
    void setDiffusorRange (float samples) noexcept { loop.lengths.requestRange (std::trunc (samples)); }

    /** Ring delay and diffusor range applied at once, as a preparation needs them
        (new diffusor jitter included). */
    void setLengthsNow (float delaySamples, float rangeSamples)
    {
        const auto range = std::trunc (rangeSamples);
        applyRingDelay (delaySamples);
        diffusor.setRange ((int) range);
        loop.lengths.appliedDirectly (delaySamples, range);
    }

    /** Gain of each pass through the ring delays. */
    void setFeedback (SampleType gain) noexcept { feedback = gain; }

    /** First-order low-pass in the feedback path, kept just below the Nyquist frequency. */
    void setDampingCorner (int frequency) noexcept { loop.setDampingCorner (frequency); }

    /** How much of the loop passes the damping low-pass: 0 none, 1 all. */
    void setDampingIntensity (SampleType intensity) noexcept { dampingIntensity = intensity; }

    //==============================================================================
    void processBlock (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        std::array<const SampleType*, numChannels> input {};

        for (size_t c = 0; c < numChannels; ++c)
            input[c] = block.getChannelPointer (c);

        processBlock (input, block);
    }

    /** The same, the input read from `input` (one channel may feed several, as
        the stereo input spread over the eight does) and the output written to
        `block`. Each run's input is read in full before its output is written,
        so the output may be (some of) the input. */
    void processBlock (const std::array<const SampleType*, numChannels>& input, juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        const auto numSamples = std::min (blockSize, block.getNumSamples());

        if (numSamples == 0)
            return;

        const auto channels = loop.channelsOf (block);

        loop.processBlock (numSamples, fades.data(), feedback, dampingIntensity,
                           [&] { return ! isSilent (input, numSamples); },
                           [this] { return maximumRunLength(); },
                           [&] (size_t offset, int n) { processRun (input, channels, offset, n); },
                           [this] (bool newDelay, bool newRange, float delay, float range) { applyLengths (newDelay, newRange, delay, range); });
    }

    void reset() noexcept
    {
        loop.damping.reset();

        ringDelays.clear();
        diffusor.reset();
        loop.lengths.silence();
    }

    /** False from a preparation or reset until the first sound enters the ring. */
    bool isHoldingSound() const noexcept { return loop.lengths.isHoldingSound(); }

    /** The ring delay asked for last, and the one the delay lines run with. */
    float getRingDelay() const noexcept { return loop.lengths.getRequestedDelay(); }
    float getAppliedRingDelay() const noexcept { return loop.lengths.getAppliedDelay(); }
    float getDiffusorRange() const noexcept { return loop.lengths.getRequestedRange(); }

    SampleType getFeedback() const noexcept { return feedback; }
    SampleType getDampingIntensity() const noexcept { return dampingIntensity; }
    int getDampingCorner() const noexcept { return loop.getDampingCorner(); }

    /** The fade that carries new lengths in: 1 while nothing changes. */
    SampleType getFadeGain() const noexcept { return loop.lengths.getGain(); }
    bool isFading() const noexcept { return loop.lengths.isFading(); }

    /** Withdraws new lengths that have not been applied yet (tests use it). */
    void cancelLengthChange() noexcept { loop.lengths.cancel(); }

    using Diffusor = DiffusorStep<SampleType, (int) numChannels>;

    const Diffusor& getDiffusor() const noexcept { return diffusor; }

    /** The whole samples every channel's ring delay is now. */
    int getWholeRingDelay() const noexcept { return ringDelays.getDelay(); }

private:
    FrameRunDelay ringDelays; // all eight ring delays have the same length, so they are one history of frames
    Diffusor diffusor;

    size_t blockSize = 0; // the block the ring is made for; a call processes at most this many samples
    static constexpr int maximumRun = ChannelRunDelay<numChannels>::maximumRun;

    /** What comes back from the ring delays was written a ring delay and one
        sample ago, so a run may be that long. */
    int maximumRunLength() const noexcept { return std::clamp (ringDelays.getDelay() + 1, 1, maximumRun); }

    /** `n` samples from `offset` on: the ring delays' runs are damped frame by
        frame (the filter's state runs through time, eight channels at once),
        the input is added, the diffusor mixes, and the output, scaled, goes
        back into the ring delays in the same pass. */
    void processRun (const std::array<const SampleType*, numChannels>& input, const std::array<SampleType*, numChannels>& channels,
                     size_t offset, int n) noexcept
    {
        std::array<SampleType*, numChannels> out {}, diffusorIn {};
        std::array<const SampleType*, numChannels> in {};

        for (size_t c = 0; c < numChannels; ++c)
        {
            in[c] = input[c] + offset;
            out[c] = channels[c] + offset;
            diffusorIn[c] = diffusor.inputRun (c);
        }

        // Damped, blended and added to the input straight into the diffusor's histories.
        const auto* back = ringDelays.view (ringDelays.getDelay() + 1, recirculated.data(), n);
        loop.settings.nextIntensities (intensities.data(), (size_t) n);
        loop.damping.blendRunInto (back, frames.data(), intensities.data(), n);
        channelsFromFrames (frames.data(), diffusorIn.data(), n, in.data());

        // The mix's output, scaled by the feedback, goes straight into the ring delays as frames.
        loop.settings.nextFeedbacks (gains.data(), (size_t) n);
        multiplyRun (gains.data(), gains.data(), fades.data(), n);
        diffusor.mixWrittenRun (out.data(), n, { nullptr, ringDelays.runToWrite(), gains.data() });
        ringDelays.finishWrite (n);
    }

    /** Every ring delay at `d` samples, at once (new diffusor jitter included).
        The delay is kept inside the buffers, so it never grows them. */
    void applyRingDelay (float d)
    {
        diffusor.setRingDelay (std::trunc (d));

        const auto whole = std::isfinite (d) ? std::floor (d) : 0.0f;
        ringDelays.setDelay ((int) juce::jlimit (0.0f, 1.0e9f, whole));
    }

    void applyLengths (bool newDelay, bool newRange, float delay, float range)
    {
        if (newDelay)
            applyRingDelay (delay);

        if (newRange)
            diffusor.setRange ((int) std::trunc (range));
    }

    double sampleRate = 44100.0;
    SampleType feedback = 0;
    SampleType dampingIntensity = 1;

    RingLoop<SampleType, numChannels> loop;

    // Working space of one run.
    alignas (16) std::array<SampleType, 8 * (size_t) maximumRun> recirculated {};
    alignas (16) std::array<SampleType, 8 * (size_t) maximumRun> frames {};
    std::array<SampleType, (size_t) maximumRun> fades {}, gains {}, intensities {};
};
