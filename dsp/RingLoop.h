#pragma once

#include "DampingLowPass.h"
#include "LoopSettingsRamp.h"
#include "RingChangeFade.h"
#include "SimdFloat4.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** What both rings keep of their loop besides the signal: the fade that
    carries new lengths in (`lengths`), the glides of the loop gain, the
    damping intensity and the damping corner (`settings`), and the damping
    low-pass itself (`damping`) with its corner in hertz.

    The low-pass shares one first-order coefficient set, rewritten in place on
    updates, so that a damping change never allocates.
*/
template <typename SampleType, size_t numChannels>
class RingLoop
{
public:
    RingLoop()
    {
        coefficients = new juce::dsp::IIR::Coefficients<SampleType> (1, 0, 1, 0);
        damping.setCoefficients (*coefficients);
    }

    /** A new rate: the corner stays where it was in hertz; the filter's state,
        the fade and the glides start afresh, for blocks of `blockSize`. */
    void prepare (double newSampleRate, size_t blockSize, double fadeSeconds)
    {
        sampleRate = newSampleRate;

        if (cornerSet)
            setDampingCorner (cornerHz);

        damping.reset();
        lengths.prepare (sampleRate, fadeSeconds);
        settings.prepare (sampleRate, blockSize);
    }

    /** The low-pass corner, kept just below the Nyquist frequency where the
        filter would turn unstable. A ring that holds sound glides to it over
        the next blocks; a silent one takes it at once. */
    void setDampingCorner (int frequency) noexcept
    {
        cornerHz = frequency;
        cornerSet = true;
        const auto corner = juce::jlimit (1.0, 0.499 * sampleRate, (double) frequency);

        if (! lengths.isHoldingSound())
            applyDampingCorner (corner);

        settings.setCornerTarget (corner, ! lengths.isHoldingSound());
    }

    int getDampingCorner() const noexcept { return cornerHz; }

    /** The start of a block: new lengths apply at once to a ring that holds no
        sound (`isSounding ()` tells whether this block brings some, `apply
        (newDelay, newRange, delay, range)` applies them), and the glides take
        their targets and move the corner on. */
    template <typename IsSounding, typename ApplyLengths>
    void beginBlock (SampleType feedback, SampleType intensity, IsSounding&& isSounding, ApplyLengths&& apply)
    {
        const auto wasSilent = lengths.beginBlock (isSounding, apply);
        settings.setTargets (feedback, intensity, wasSilent);

        if (double corner = 0.0; settings.nextCorner (corner))
            applyDampingCorner (corner);
    }

    /** One block of `numSamples`: `beginBlock`, then the block cut into runs
        by the length fade (`processRun (offset, length)` for each, none longer
        than `maximumRun ()`, with `fades` the fade's gain per sample), then
        the low-pass's state snapped to zero. */
    template <typename IsSounding, typename MaximumRun, typename ProcessRun, typename ApplyLengths>
    LUMO_INLINE_BODY void processBlock (size_t numSamples, SampleType* fades, SampleType feedback, SampleType intensity,
                                        IsSounding&& isSounding, MaximumRun&& maximumRun, ProcessRun&& processRun, ApplyLengths&& apply)
    {
        beginBlock (feedback, intensity, isSounding, apply);
        lengths.forEachRun (numSamples, fades, maximumRun, processRun, apply);
        damping.snapToZero();
    }

    /** The channels of a ring's block, as the runs take them. */
    static std::array<SampleType*, numChannels> channelsOf (juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        std::array<SampleType*, numChannels> channels {};

        for (size_t c = 0; c < numChannels; ++c)
            channels[c] = block.getChannelPointer (c);

        return channels;
    }

    /** The low-pass's coefficients now (b0, b1, a0, a1). */
    const auto& getDampingCoefficients() const noexcept { return coefficients->coefficients; }

    RingChangeFade<SampleType> lengths;
    LoopSettingsRamp<SampleType> settings;
    DampingLowPass<SampleType, numChannels> damping;

private:
    void applyDampingCorner (double hz) noexcept
    {
        *coefficients = juce::dsp::IIR::ArrayCoefficients<SampleType>::makeFirstOrderLowPass (sampleRate, (SampleType) hz);
        damping.setCoefficients (*coefficients);
    }

    typename juce::dsp::IIR::Coefficients<SampleType>::Ptr coefficients;
    double sampleRate = 44100.0;
    int cornerHz = 20000;
    bool cornerSet = false;
};
