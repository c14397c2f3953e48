#pragma once

#include "AbstractAlgorithm.h"
#include "AlgorithmRanges.h"
#include "Delay.h"
#include "DiffusionRing.h"
#include "EarlyRefDiffRing.h"
#include "RingVoicing.h"

#include "FloatCompare.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

/** The structure that Hall, Room and Ambience share (and the Plate builds on):

    1. the stereo input is spread over eight channels (even ones left, odd ones right);
    2. the early-reflection ring diffuses them; two of its channels, times
       `earlyGain`, start the output;
    3. the diffusion ring turns the early reflections into the tail; two of its
       channels are added, and the sum is scaled by `tailGain`;
    4. the right output may be delayed by a few milliseconds against the left.

    `size` sets the ring delays, `diffusion` the diffusor ranges (both applied
    through the rings' fades), `decay` the feedback of both rings, the damping
    parameters the rings' low-passes, and the modulation parameters the tail's LFOs.
    Hall, Room and Air are this class with their own `RingVoicing` (data); the
    Plate builds on it.
*/
class RingAlgorithm : public AbstractAlgorithm
{
public:
    using Base = AbstractAlgorithm;

    using Voicing = RingVoicing;

    RingAlgorithm (const AlgorithmRanges& values, const Voicing& voicingToUse)
        : voicing (voicingToUse),
          rightOffsetMs (voicingToUse.rightOffsetMs),
          ranges (values),
          earlyReflections (voicingToUse.ringBlockSize, voicingToUse.earlySpread),
          tail (voicingToUse.ringBlockSize, values.maximumModulationIntensity),
          earlyGain (this->outputLevel * SampleType (0.9) * (SampleType) voicingToUse.earlyGainFactor),
          tailGain (this->outputLevel * SampleType (0.9) * (SampleType) voicingToUse.tailGainFactor)
    {
    }

    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        workingRate = (float) spec.sampleRate;

        prepareRightOffset (spec.sampleRate);

        if (voicing.earlyDampingFollowsIntensity)
            earlyReflections.setDampingIntensity (SampleType (0.6));

        earlyReflections.setMaximumRingDelay (ms (ranges.earlyDelay.top));
        tail.setMaximumRingDelay (ms (ranges.tailDelay.top));

        earlyReflections.prepare (spec);
        tail.prepare (spec);
        tail.setEndlessCeiling (juce::Decibels::decibelsToGain (voicing.endlessCeilingDb));

        // The tail's preparation restarts its LFOs; a new host block size or rate
        // must not change their speed.
        updateModulationFrequency (modulationRate);

        setInitialDelays (size, size, 1.0f - diffusion);
        prepared = true;
    }

    //==============================================================================
    // Before the first preparation the setters only keep what the preparation needs.

    void setDecay (float v) override                    { if (prepared) updateDecay (v); }
    void setSize (float v) override                     { size = v; if (prepared) updateSize (v); }
    void setDiffusion (float v) override                { diffusion = v; if (prepared) updateDiffusion (v); }
    void setModulationRate (float v) override           { modulationRate = v; if (prepared) updateModulationFrequency (v); }
    void setModulationWidth (float v) override          { if (prepared) updateModulationWidth (v); }

    void setDampingFrequency (float hz) override
    {
        if (! prepared)
            return;

        if (! voicing.earlyHasOwnDamping)
            earlyReflections.setDampingCorner ((int) std::trunc (hz));

        tail.setDampingCorner ((int) std::trunc (hz));
    }

    void setEarlyDampingFrequency (float hz) override
    {
        if (prepared && voicing.earlyHasOwnDamping)
            earlyReflections.setDampingCorner (earlyDampingCorner (hz));
    }

    void setDampingIntensity (float v) override
    {
        if (! prepared)
            return;

        tail.setDampingIntensity (dampingIntensityFor (v));

        if (voicing.earlyDampingFollowsIntensity)
            earlyReflections.setDampingIntensity (dampingIntensityFor (v));
    }

    void process (juce::dsp::AudioBlock<SampleType>& block) override
    {
        const auto numSamples = block.getNumSamples();
        const auto numChannels = std::min (block.getNumChannels(), numExternalChannels);

        if (numChannels == 0)
            return;

        const auto length = (int) std::min (numSamples, this->internalBlockSize);
        const auto* left = block.getChannelPointer (0);
        const auto* right = block.getChannelPointer (numChannels - 1);

        // The rings work on whole internal blocks, as the engine hands them over.
        if (numSamples != this->internalBlockSize)
        {
            processShortBlock (block, numChannels, length);
            return;
        }

        // The stereo input spread over the eight channels, read in place.
        std::array<const SampleType*, numInternalChannels> spread {};

        for (size_t c = 0; c < numInternalChannels; ++c)
            spread[c] = c % 2 == 0 ? left : right;

        earlyReflections.processBlock (spread, this->internalBlock);

        for (size_t i = 0; i < numChannels; ++i)
            juce::FloatVectorOperations::multiply (block.getChannelPointer (i), this->internalBlock.getChannelPointer (i + 4), earlyGain, length);

        tail.processBlock (this->internalBlock);

        for (size_t i = 0; i < numChannels; ++i)
            addThenMultiply (block.getChannelPointer (i), this->internalBlock.getChannelPointer (i + voicing.tailTap), tailGain, length);

        if (numChannels >= 2)
            delayRightChannel (block.getChannelPointer (1), std::min (numSamples, Base::internalBlockLength));
    }

    void reset() override
    {
        this->internalBlock.clear();
        earlyReflections.reset();
        tail.reset();
        rightOffsetDelay.clear();
    }

    void skipSilence (size_t numSamples) override
    {
        tail.skipSilence (numSamples);
    }

    //==============================================================================

    const Voicing voicing;
    int rightOffsetMs = 0;
    const AlgorithmRanges ranges;
    Delay<SampleType> rightOffsetDelay;
    EarlyRefDiffRing<SampleType, numDiffusionChannels> earlyReflections;
    DiffusionRing<SampleType, numDiffusionChannels> tail;
    SampleType earlyGain = 0;
    SampleType tailGain = 0;

    /** The rate the rings run at: the host rate, or half of it for the Plate from 44.1 kHz up. */
    float workingRate = 44100.0f;

    // What a preparation needs of the settings: the last values given.
    float size = 0.5f;
    float diffusion = 0.5f;
    float modulationRate = 0.5f;
    bool prepared = false;

protected:
    /** `process` for a block shorter or longer than the rings' block. */
    void processShortBlock (juce::dsp::AudioBlock<SampleType>& block, size_t numChannels, int length) noexcept
    {
        const auto numSamples = block.getNumSamples();
        const auto* left = block.getChannelPointer (0);
        const auto* right = block.getChannelPointer (numChannels - 1);

        for (size_t c = 0; c < numInternalChannels; ++c)
            juce::FloatVectorOperations::copy (this->internalBlock.getChannelPointer (c), c % 2 == 0 ? left : right, length);

        earlyReflections.processBlock (this->internalBlock);

        for (size_t i = 0; i < numChannels; ++i)
        {
            auto* out = block.getChannelPointer (i);
            juce::FloatVectorOperations::copy (out, this->internalBlock.getChannelPointer (i + 4), length);
            juce::FloatVectorOperations::multiply (out, earlyGain, (int) numSamples);
        }

        tail.processBlock (this->internalBlock);

        for (size_t i = 0; i < numChannels; ++i)
        {
            auto* out = block.getChannelPointer (i);
            juce::FloatVectorOperations::add (out, this->internalBlock.getChannelPointer (i + voicing.tailTap), length);
            juce::FloatVectorOperations::multiply (out, tailGain, (int) numSamples);
        }

        if (numChannels >= 2)
            delayRightChannel (block.getChannelPointer (1), std::min (numSamples, Base::internalBlockLength));
    }

    /** out[k] = (out[k] + x[k]) * gain: an add and a multiply in one pass. */
    static void addThenMultiply (SampleType* out, const SampleType* x, SampleType gain, int n) noexcept
    {
        int k = 0;
        const auto g = SimdFloat4::broadcast (gain);

        for (; k + 4 <= n; k += 4)
            ((SimdFloat4::load (out + k) + SimdFloat4::load (x + k)) * g).store (out + k);

        for (; k < n; ++k)
            out[k] = (out[k] + x[k]) * gain;
    }

    /** An early corner with a knob of its own lies part of the way from it up to 22 kHz. */
    int earlyDampingCorner (float v) const noexcept
    {
        return (int) std::trunc ((22000.0f - v) * voicing.earlyCornerPull + v);
    }

    float ms (float milliseconds) const noexcept { return milliseconds * workingRate / 1000.0f; }

    /** Ring delays and diffusor ranges applied at once, as a prepare needs them:
        `earlyPosition` and `tailPosition` place the delays in their spans,
        `diffusionPosition` the diffusor ranges. */
    void setInitialDelays (float earlyPosition, float tailPosition, float diffusionPosition)
    {
        earlyReflections.setMaximumDiffusorRange ((int) std::trunc (ms (ranges.earlyDiffusion.top)));
        tail.setMaximumDiffusorRange ((int) std::trunc (ms (ranges.tailDiffusion.top)));

        tail.setLengthsNow (ms (ranges.tailDelay.at (tailPosition)), ms (ranges.tailDiffusion.at (diffusionPosition)));
        earlyReflections.setLengthsNow (ms (ranges.earlyDelay.at (earlyPosition)), ms (ranges.earlyDiffusion.at (diffusionPosition)));
    }

    /** Decay time in working samples for the stored normalised decay. */
    float decaySamples() const noexcept
    {
        return (float) this->normalisedDecay * (ranges.decayTime.top - ranges.decayTime.bottom) * workingRate
             + ranges.decayTime.bottom * workingRate;
    }

    //==============================================================================
    void updateDecay (float v)
    {
        earlyReflections.setFeedback ((SampleType) juce::jlimit (0.0f, 1.0f, ranges.earlyFeedback.at (v)));

        // At the top of the range an endless voicing holds its tail without loss.
        if (voicing.endlessAtFullDecay && lumo::approximatelyEqual (v, 1.0f))
        {
            tail.setFeedback (SampleType (1));
            return;
        }

        this->normalisedDecay = Base::curve ((SampleType) v, (SampleType) ranges.decayDefaultPosition());
        tail.setDecayTime (decaySamples());
    }

    void updateSize (float v)
    {
        tail.setRingDelay (ms (ranges.tailDelay.at (v)));
        earlyReflections.setRingDelay (ms (ranges.earlyDelay.at (v)));
    }

    /** More diffusion means shorter diffusor ranges. */
    void updateDiffusion (float v)
    {
        const auto u = 1.0f - v;
        earlyReflections.setDiffusorRange (ms (ranges.earlyDiffusion.at (u)));
        tail.setDiffusorRange (ms (ranges.tailDiffusion.at (u)));
    }

    void updateModulationFrequency (float v) noexcept
    {
        tail.setModulationRate ((SampleType) v);
    }

    /** A width of 0 keeps the last modulation rather than stopping it. */
    void updateModulationWidth (float v) noexcept
    {
        const auto width = (float) Base::curve ((SampleType) v, (SampleType) ranges.modulationIntensityDefault);
        tail.setModulationIntensity (width > 0.0f ? width * ranges.maximumModulationIntensity
                                                  : tail.getModulationIntensity());
    }

    SampleType dampingIntensityFor (float v) const noexcept
    {
        return Base::curve ((SampleType) v, (SampleType) ranges.dampingIntensityDefault);
    }

    /** The right output's offset, `rightOffsetMs` at the host rate. */
    void prepareRightOffset (double hostRate)
    {
        const auto d = (float) rightOffsetMs * (float) hostRate / 1000.0f;

        // Room beyond the delay lets a block run through without wrapping.
        rightOffsetDelay.setMaximumDelay ((int) std::trunc (d) + 4 * (int) Base::internalBlockLength);
        rightOffsetDelay.setDelaySamples (d);
    }

    void delayRightChannel (SampleType* samples, size_t numSamples) noexcept
    {
        rightOffsetDelay.processBlock (samples, numSamples);
    }
};
