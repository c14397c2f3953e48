#pragma once

#include "AbstractAlgorithm.h"
#include "BinaryToBufferLoader.h"
#include "HalfBandUpsampler.h"
#include "HalfRateDecimator.h"
#include "RightChannelOffset.h"
#include "RingPair.h"
#include "ShortConvolution.h"
#include "StereoBiquadCascade.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <limits>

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
class Plate : public AbstractAlgorithm
{
public:
    /** The rings' run: half the engine's block, as they run at half the rate. */
    static constexpr size_t plateBlockLength = internalBlockLength / 2;

    static RingVoicing voicing();

    explicit Plate (const AlgorithmRanges& ranges);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::dsp::AudioBlock<SampleType>& block) override;
    void reset() override;
    void skipSilence (size_t numSamples) override;

    //==============================================================================
    void setDecay (float v) override                        { rings.setDecay (v); }

    /** Rebuilds the response (allocates, on the audio thread) and moves the
        rings' delays and diffusor ranges through their fades. */
    void setSize (float v) override;

    void setModulationRate (float hz) override              { rings.setModulationRate (hz); }
    void setModulationWidth (float v) override              { rings.setModulationWidth (v); }
    void setDampingIntensity (float v) override             { rings.setDampingIntensity (v); }
    void setDampingFrequency (float hz) override;

    /** Glides over `characterGlideSeconds`, except before the first block after a preparation. */
    void setCharacter (float v) override;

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
        const auto c = curve ((SampleType) position, centre) * SampleType (0.29999998) + SampleType (0.05);
        return { (c - SampleType (0.29999998)) * dryGain, c * SampleType (3) * wetGain };
    }

    /** Length of the response the convolution is using now (0 before the first one). */
    int getActiveImpulseLength() const                      { return convolution.getResponseLength(); }

    /** The response the last `size` built, before the convolution resamples it. */
    const juce::AudioBuffer<float>& getBuiltResponse() const noexcept { return impulseBuffers[currentImpulse]; }

    /** The recording the responses are cut from. */
    const juce::AudioBuffer<float>& getRecording() const noexcept     { return impulseLoader.getImpulse(); }

    /** True where the response is convolved in stereo (a stereo preparation). */
    bool usesStereoResponse() const noexcept                { return stereoImpulse != 0; }

    const RingPair& getRings() const noexcept               { return rings; }

private:
    void takeCharacterAtOnce();
    int dampingCorner (float hz) const noexcept;
    void processAtHalfRate (juce::dsp::AudioBlock<SampleType>& block, size_t numChannels);
    void processRings (const SampleType* left, const SampleType* right, SampleType* const* outputs, size_t numChannels);
    void rebuildImpulse (float v);
    void prepareAntiAliasFilters (const juce::dsp::ProcessSpec& spec);

    static constexpr size_t impulseBaseLength = 1200;
    static constexpr float impulseFadeFraction = 0.2f;
    static constexpr double toneReferenceRate = 48000.0; // the host rate above which the plate's band stays put
    static constexpr SampleType dryGain = SampleType (1.4);
    static constexpr SampleType wetGain = SampleType (3.125);
    static constexpr SampleType plateGainScale = SampleType (1.8);
    static constexpr int antiAliasOrder = 8;
    static constexpr double characterGlideSeconds = 0.02;

    RingPair rings;
    RightChannelOffset rightOffset;
    const SampleType earlyGain;
    const SampleType tailGain;
    const SampleType characterDefault;

    BinaryToBufferLoader impulseLoader;
    std::array<juce::AudioBuffer<float>, 2> impulseBuffers;
    uint8_t currentImpulse = 0;
    int stereoImpulse = 1;
    ShortConvolution convolution;

    bool halfRate = true;
    StereoBiquadCascade<4> antiAliasFilter;
    HalfRateDecimator<SampleType> decimator;
    HalfBandUpsampler upsampler;

    // The rings' input: the blend of the input and its convolution, one run.
    std::array<std::array<SampleType, plateBlockLength>, 2> ringInput {};

    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> dryInputGain, wetInputGain;
    float character = 0.5f;
    float size = 0.5f;
    float loadedSize = std::numeric_limits<float>::quiet_NaN();
    bool prepared = false;
    bool hasProcessed = false;
};
