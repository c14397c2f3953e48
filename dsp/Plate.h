#pragma once

#include "BinaryToBufferLoader.h"
#include "HalfBandUpsampler.h"
#include "HalfRateDecimator.h"
#include "RingAlgorithm.h"
#include "ShortConvolution.h"
#include "StereoBiquadCascade.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

/** The plate. From 44.1 kHz up the rings run at half the host rate: the input
    is low-passed (eighth-order Butterworth, the plate's tone), decimated by two
    through a linear-phase filter that keeps the top octave from folding back,
    and the output brought back by a two-times half-band upsampler. Below
    44.1 kHz half the rate would cut the plate's band to its lower half, so
    the rings run at the host rate itself, with none of these filters (at
    22.05 kHz its Nyquist frequency ends the band about where the low-pass
    ends it at 48 kHz).
    Ahead of the rings the input is convolved with the first milliseconds of a
    synthesized steel plate response, time-scaled and trimmed by `size`, and
    blended with the unconvolved input by `character`. `size` moves the ring
    delays and diffusor ranges together, over the upper part of their spans
    only; `diffusion` does not act on the plate.
*/
class Plate : public RingAlgorithm
{
public:
    using Rings = RingAlgorithm;
    using Base = Rings::Base;
    static constexpr size_t plateBlockLength = Base::internalBlockLength / 2;

    static RingVoicing voicing()
    {
        RingVoicing v;
        v.rightOffsetMs = 5;
        v.earlySpread = 0.0354f;
        v.tailTap = 2;
        v.endlessAtFullDecay = true;
        v.endlessCeilingDb = -9.0f;
        v.earlyDampingFollowsIntensity = true;
        v.ringBlockSize = plateBlockLength;
        return v;
    }

    explicit Plate (const AlgorithmRanges& values)
        : Rings (values, voicing())
    {
        impulseBuffers[0] = impulseLoader.loadedImpulse;
        this->internalBlock = this->internalBlock.getSubBlock (0, plateBlockSize);
        this->earlyGain = SampleType (0.8) * plateGainScale * this->outputLevel;
        this->tailGain = SampleType (1.0) * plateGainScale * this->outputLevel;
        characterDefault = (SampleType) values.characterDefault;
    }

    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        stereoImpulse = spec.numChannels == 2 ? 1 : 0;

        halfRate = runsAtHalfRate (spec.sampleRate);
        internalSampleRate = (float) spec.sampleRate * (halfRate ? 0.5f : 1.0f);
        convolution.prepare ((double) internalSampleRate, (int) spec.numChannels, longestResponseFor (internalSampleRate),
                             (double) responseLevelRateFor (internalSampleRate));

        // The response for the present size, at its own time scale, taken over at once.
        rebuildImpulse (this->size);
        loadedSize = this->size;

        if (halfRate)
        {
            prepareAntiAliasFilters (spec);
            decimator.prepare (spec.sampleRate);
            upsampler.prepare();
        }

        this->prepareRightOffset (spec.sampleRate);

        internalMaxBlock = halfRate ? spec.maximumBlockSize / 2 : spec.maximumBlockSize;
        this->workingRate = internalSampleRate;

        this->earlyReflections.setDampingIntensity (SampleType (0.6));

        this->earlyReflections.setMaximumRingDelay (this->ms (this->ranges.earlyDelay.top));
        this->tail.setMaximumRingDelay (this->ms (this->ranges.tailDelay.top));

        const juce::dsp::ProcessSpec internalSpec { (double) internalSampleRate, internalMaxBlock, spec.numChannels };
        this->earlyReflections.prepare (internalSpec);
        this->tail.prepare (internalSpec);
        this->tail.setEndlessCeiling (juce::Decibels::decibelsToGain (Rings::voicing.endlessCeilingDb));

        // The tail's preparation restarts its LFOs; a new host block size or rate
        // must not change their speed.
        this->updateModulationFrequency (this->modulationRate);

        // The same ring delays and diffusor ranges as the size update gives, so
        // that a host preparation does not change the sound.
        const auto position = ringPositionFor (this->size);
        this->setInitialDelays (position, position, position);

        dryInputGain.reset ((double) internalSampleRate, characterGlideSeconds);
        wetInputGain.reset ((double) internalSampleRate, characterGlideSeconds);
        takeCharacterAtOnce();

        this->prepared = true;
        hasProcessed = false;
    }

    //==============================================================================
    void setSize (float v) override
    {
        this->size = v;

        if (this->prepared)
            updatePlateSize (v);
    }

    /** Diffusion does not act on the plate. */
    void setDiffusion (float) override {}

    void setDampingFrequency (float hz) override
    {
        if (! this->prepared)
            return;

        this->earlyReflections.setDampingCorner (dampingCorner (hz));
        this->tail.setDampingCorner (dampingCorner (hz));
    }

    /** Glides over `characterGlideSeconds`, except before the first block after a preparation. */
    void setCharacter (float v) override
    {
        character = v;

        if (! hasProcessed)
            takeCharacterAtOnce();
    }

    void process (juce::dsp::AudioBlock<SampleType>& block) override
    {
        const auto numChannels = std::min ({ block.getNumChannels(), numExternalChannels, (size_t) this->stereoImpulse + 1 });

        if (numChannels == 0 || ! this->prepared || block.getNumSamples() < Base::internalBlockLength)
            return;

        hasProcessed = true;
        const auto gains = characterInputGains (character, characterDefault);
        dryInputGain.setTargetValue (gains.dry);
        wetInputGain.setTargetValue (gains.wet);

        if (halfRate)
        {
            processAtHalfRate (block, numChannels);
        }
        else
        {
            // At the host rate the rings take the block in runs of their own length.
            for (size_t start = 0; start < Base::internalBlockLength; start += plateBlockSize)
            {
                std::array<SampleType*, 2> channels { block.getChannelPointer (0) + start, block.getChannelPointer (numChannels - 1) + start };
                processRings (channels[0], channels[1], channels.data(), numChannels);
            }
        }

        if (numChannels >= 2)
            this->delayRightChannel (block.getChannelPointer (1), Base::internalBlockLength);
    }

    void skipSilence (size_t numSamples) override
    {
        this->tail.skipSilence (halfRate ? numSamples / 2 : numSamples);
    }

    void reset() override
    {
        this->internalBlock.clear();

        upsampler.reset();

        this->tail.reset();
        this->earlyReflections.reset();
        this->rightOffsetDelay.clear();

        antiAliasFilter.reset();

        decimator.reset();

        convolution.reset();
    }

    //==============================================================================
    /** The lowest host rate at which the rings run at half the rate: below it
        their band would end under 11 kHz, and the plate would lose the top
        octave that makes it bright and lets its tail darken as it dies. */
    static constexpr double lowestHalfRate = 44100.0;

    static bool runsAtHalfRate (double hostRate) noexcept { return hostRate >= lowestHalfRate; }

    /** The response's declared rate for a `size`: 144 kHz at 0, 48 kHz at 0.5,
        24 kHz at 1, so the recording is compressed in time by three at the
        smallest size and stretched by two at the largest. */
    static float impulseRateFor (float size) noexcept
    {
        const auto u = 1.0f - size;
        return std::pow (10.0f, std::log10 (u) / 0.43067658f) * 120000.0f + 24000.0f;
    }

    /** Recorded samples kept for a `size`: 2160 at 0, 960 at 0.5, 600 at 1. */
    static int impulseLengthFor (float size) noexcept
    {
        const auto u = 1.0f - size;
        const auto scaled = std::trunc ((float) impulseBaseLength / 48000.0f * impulseRateFor (size));
        return (int) std::trunc (scaled * (1.0f - 0.4f * u));
    }

    /** The longest response any `size` gives at a working rate: the time-scaled
        part of the recording lasts 15 ms at size 0 and 25 ms at size 1. */
    static int longestResponseFor (float workingRate) noexcept
    {
        return (int) std::ceil (0.025f * workingRate) + 2;
    }

    /** Corner of the eighth-order low-pass ahead of the decimation: 91 % of the
        half rate's Nyquist frequency (10.9 kHz at 48 kHz), and no higher above
        48 kHz. It sets the plate's top octave; were it to follow a higher rate,
        the plate would gain a band that the damped rings let die faster, and
        decay audibly shorter than at 48 kHz. */
    static SampleType toneCornerFor (double hostRate) noexcept
    {
        return SampleType (0.91) * (SampleType) std::min (hostRate, toneReferenceRate) * SampleType (0.25);
    }

    /** The working rate at which the response is normalised: the rings' rate
        at a 44.1 or 48 kHz host, where the plate was voiced. At any other rate
        the response keeps the gain it has there, so that the convolved input is
        as loud at 192 kHz as at 48 kHz (normalised afresh at every rate, its
        gain for a given sound would grow with the square root of the rate). */
    static float responseLevelRateFor (float workingRate) noexcept
    {
        return juce::jlimit (22050.0f, 24000.0f, workingRate);
    }

    /** The share of the ring spans that a `size` reaches: 0.64 at 0, 1 at 1. */
    static float ringPositionFor (float size) noexcept
    {
        return std::pow (10.0f, std::log10 (0.2f * size + 0.8f) / 0.5f);
    }

    struct InputGains
    {
        SampleType dry, wet;
    };

    /** Gains of the unconvolved and the convolved input for a `character` position:
        c runs from 0.05 (digital) to 0.35 (vintage); the dry part is inverted
        until c passes 0.3, so the blend thins the direct sound at the digital end. */
    static InputGains characterInputGains (float position, SampleType centre) noexcept
    {
        const auto c = Base::curve ((SampleType) position, centre) * SampleType (0.29999998) + SampleType (0.05);
        return { (c - SampleType (0.29999998)) * dryGain, c * SampleType (3) * wetGain };
    }

    /** Length of the response the convolution is using now (0 before the first one). */
    int getActiveImpulseLength() const { return convolution.getResponseLength(); }

    int stereoImpulse = 1;
    BinaryToBufferLoader impulseLoader;
    std::array<juce::AudioBuffer<float>, 2> impulseBuffers;
    uint8_t currentImpulse = 0;
    float impulseFadeFraction = 0.2f;
    static constexpr size_t impulseBaseLength = 1200;
    static constexpr double toneReferenceRate = 48000.0; // the host rate above which the plate's band stays put
    bool halfRate = true;
    float internalSampleRate = 22050.0f; // the rings' rate
    juce::uint32 internalMaxBlock = 0;
    size_t plateBlockSize = plateBlockLength;
    ShortConvolution convolution;
    static constexpr SampleType dryGain = SampleType (1.4);
    static constexpr SampleType wetGain = SampleType (3.125);
    SampleType plateGainScale = SampleType (1.8);
    int antiAliasOrder = 8;
    StereoBiquadCascade<4> antiAliasFilter;
    HalfBandUpsampler upsampler;
    HalfRateDecimator<SampleType> decimator;
    static constexpr double characterGlideSeconds = 0.02;
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> dryInputGain, wetInputGain;
    SampleType characterDefault = SampleType (0.35);

private:
    void takeCharacterAtOnce()
    {
        const auto gains = characterInputGains (character, characterDefault);
        dryInputGain.setCurrentAndTargetValue (gains.dry);
        wetInputGain.setCurrentAndTargetValue (gains.wet);
    }

    /** The corner stops at the Nyquist frequency of the rings' rate. */
    int dampingCorner (float v) const noexcept
    {
        return (int) std::trunc (std::min (internalSampleRate * 0.5f, v));
    }

    /** From 44.1 kHz up: low-pass and decimate the block's 32 samples to 16,
        run the rings on them and bring their output back to the host rate. */
    void processAtHalfRate (juce::dsp::AudioBlock<SampleType>& block, size_t numChannels)
    {
        antiAliasFilter.process (block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr,
                                 block.getNumSamples());

        // Down to the rings' rate, without letting the top octave fold back.
        std::array<std::array<SampleType, plateBlockLength>, 2> decimated;

        if (numChannels > 1)
            decimator.processStereo (block.getChannelPointer (0), block.getChannelPointer (1), decimated[0].data(), decimated[1].data(), plateBlockSize);
        else
            decimator.process (0, block.getChannelPointer (0), decimated[0].data(), plateBlockSize);

        std::array<SampleType*, 2> outputs { block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr };
        processRings (decimated[0].data(), decimated[numChannels - 1].data(), outputs.data(), numChannels);

        // Back to the host rate, in place.
        upsampler.process (outputs[0], outputs[numChannels - 1], outputs[0], numChannels > 1 ? outputs[1] : nullptr, plateBlockSize);
    }

    /** One `plateBlockSize` run at the rings' rate: the input blended with its
        convolution by `character`, through both rings, into `outputs` (which may
        be the inputs: these are read in full before anything is written). */
    void processRings (const SampleType* left, const SampleType* right, SampleType* const* outputs, size_t numChannels)
    {
        const auto n = plateBlockSize;
        auto* internal0 = this->internalBlock.getChannelPointer (0);
        auto* internal1 = this->internalBlock.getChannelPointer (1);

        // A new character glides over a few milliseconds.
        std::array<SampleType, plateBlockLength> dryGains, wetGains;

        for (size_t k = 0; k < n; ++k)
        {
            dryGains[k] = dryInputGain.getNextValue();
            wetGains[k] = wetInputGain.getNextValue();
        }

        for (size_t k = 0; k < n; ++k)
        {
            internal0[k] = left[k] * wetGains[k];
            internal1[k] = right[k] * wetGains[k];
        }

        std::array<float*, 2> convolved { internal0, internal1 };
        convolution.process (convolved.data(), (int) numChannels, (int) n);

        for (size_t k = 0; k < n; ++k)
        {
            internal0[k] += left[k] * dryGains[k];
            internal1[k] += right[k] * dryGains[k];
        }

        // Spread over the eight channels, read in place (the ring reads each run before writing it).
        std::array<const SampleType*, numInternalChannels> spread {};

        for (size_t ch = 0; ch < numInternalChannels; ++ch)
            spread[ch] = ch % 2 == 0 ? internal0 : internal1;

        this->earlyReflections.processBlock (spread, this->internalBlock);

        for (size_t i = 0; i < numChannels; ++i)
            juce::FloatVectorOperations::multiply (outputs[i], this->internalBlock.getChannelPointer (i + 4), this->earlyGain, (int) n);

        this->tail.processBlock (this->internalBlock);

        for (size_t i = 0; i < numChannels; ++i)
            juce::FloatVectorOperations::addWithMultiply (outputs[i], this->internalBlock.getChannelPointer (i + Rings::voicing.tailTap), this->tailGain, (int) n);
    }

    /** Rebuilds the response (allocates, on the audio thread) and asks the rings
        for new delays and diffusor ranges through their fades. */
    void updatePlateSize (float v)
    {
        // The same size again (an algorithm switch re-sends every value) needs no new response.
        if (! lumo::approximatelyEqual (v, loadedSize))
        {
            rebuildImpulse (v);
            loadedSize = v;
        }

        // Delays and diffusor ranges move together, over the upper part of their spans.
        const auto p = ringPositionFor (v);
        const auto& spans = this->ranges;

        this->earlyReflections.setRingDelay (this->ms (spans.earlyDelay.at (p)));
        this->earlyReflections.setDiffusorRange (this->ms (spans.earlyDiffusion.at (p)));
        this->tail.setRingDelay (this->ms (spans.tailDelay.at (p)));
        this->tail.setDiffusorRange (this->ms (spans.tailDiffusion.at (p)));
    }

    void rebuildImpulse (float v)
    {
        const auto& source = impulseLoader.loadedImpulse;

        if (source.getNumSamples() == 0 || source.getNumChannels() == 0)
            return;

        const auto rate = impulseRateFor (v);
        const auto length = std::min (impulseLengthFor (v), source.getNumSamples());

        if (length <= 0)
            return;

        currentImpulse ^= 1;
        auto& buffer = impulseBuffers[currentImpulse];
        buffer.setSize (source.getNumChannels(), length);
        buffer.clear();

        const auto fadeStart = (int) std::trunc ((float) length * (1.0f - impulseFadeFraction));

        for (int ch = 0; ch < source.getNumChannels(); ++ch)
        {
            buffer.copyFrom (ch, 0, source, ch, 0, length);
            buffer.applyGainRamp (ch, fadeStart, length - fadeStart, 1.0f, 0.0f);
        }

        loadImpulse (buffer, rate);
    }

    void loadImpulse (const juce::AudioBuffer<float>& buffer, double rate)
    {
        if (buffer.getNumSamples() == 0)
            return;

        convolution.loadResponse (buffer, rate, stereoImpulse != 0);
    }

    void prepareAntiAliasFilters (const juce::dsp::ProcessSpec& spec)
    {
        const auto sections = juce::dsp::FilterDesign<SampleType>::designIIRLowpassHighOrderButterworthMethod (
            toneCornerFor (spec.sampleRate), spec.sampleRate, antiAliasOrder);

        jassert (sections.size() == 4);

        for (size_t k = 0; k < 4; ++k)
            antiAliasFilter.setSection (k, *sections[(int) k]);

        antiAliasFilter.reset();
    }

    float loadedSize = std::numeric_limits<float>::quiet_NaN();
    float character = 0.5f;
    bool hasProcessed = false;
};
