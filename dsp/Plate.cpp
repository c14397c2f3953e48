#include "Plate.h"

#include "FloatCompare.h"

#include <algorithm>

RingVoicing Plate::voicing()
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

Plate::Plate (const AlgorithmRanges& ranges)
    : rings (ranges, voicing()),
      rightOffset (voicing().rightOffsetMs),
      earlyGain (SampleType (0.8) * plateGainScale * outputLevel),
      tailGain (SampleType (1.0) * plateGainScale * outputLevel),
      characterDefault ((SampleType) ranges.characterDefault)
{
    impulseBuffers[0] = impulseLoader.getImpulse();

    const auto position = ringPositionFor (size);
    rings.setDelayPosition (position);
    rings.setDiffusorPosition (position);
}

void Plate::prepare (const juce::dsp::ProcessSpec& spec)
{
    stereoImpulse = spec.numChannels == 2 ? 1 : 0;

    halfRate = runsAtHalfRate (spec.sampleRate);
    const auto ringRate = (float) spec.sampleRate * (halfRate ? 0.5f : 1.0f);
    convolution.prepare ((double) ringRate, (int) spec.numChannels, longestResponseFor (ringRate),
                         (double) responseLevelRateFor (ringRate));

    // The response for the present size, at its own time scale, taken over at once.
    rebuildImpulse (size);
    loadedSize = size;

    if (halfRate)
    {
        prepareAntiAliasFilters (spec);
        decimator.prepare (spec.sampleRate);
        upsampler.prepare();
    }

    rightOffset.prepare (spec.sampleRate, internalBlockLength);

    // The rings keep the delays and diffusor ranges the size gave them, so that
    // a host preparation does not change the sound.
    const auto ringBlock = halfRate ? spec.maximumBlockSize / 2 : spec.maximumBlockSize;
    rings.prepare ({ (double) ringRate, ringBlock, spec.numChannels });

    dryInputGain.reset ((double) ringRate, characterGlideSeconds);
    wetInputGain.reset ((double) ringRate, characterGlideSeconds);
    takeCharacterAtOnce();

    prepared = true;
    hasProcessed = false;
}

void Plate::process (juce::dsp::AudioBlock<SampleType>& block)
{
    const auto numChannels = std::min ({ block.getNumChannels(), numExternalChannels, (size_t) stereoImpulse + 1 });

    if (numChannels == 0 || ! prepared || block.getNumSamples() < internalBlockLength)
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
        for (size_t start = 0; start < internalBlockLength; start += plateBlockLength)
        {
            std::array<SampleType*, 2> channels { block.getChannelPointer (0) + start, block.getChannelPointer (numChannels - 1) + start };
            processRings (channels[0], channels[1], channels.data(), numChannels);
        }
    }

    if (numChannels >= 2)
        rightOffset.process (block.getChannelPointer (1), internalBlockLength);
}

void Plate::skipSilence (size_t numSamples)
{
    rings.skipSilence (halfRate ? numSamples / 2 : numSamples);
}

void Plate::reset()
{
    upsampler.reset();
    rings.reset();
    rightOffset.reset();
    antiAliasFilter.reset();
    decimator.reset();
    convolution.reset();
}

//==============================================================================
void Plate::setSize (float v)
{
    size = v;

    // Delays and diffusor ranges move together, over the upper part of their spans.
    const auto position = ringPositionFor (v);
    rings.setDelayPosition (position);
    rings.setDiffusorPosition (position);

    // The same size again (an algorithm switch re-sends every value) needs no new response.
    if (prepared && ! lumo::approximatelyEqual (v, loadedSize))
    {
        rebuildImpulse (v);
        loadedSize = v;
    }
}

void Plate::setDampingFrequency (float hz)
{
    const auto corner = dampingCorner (hz);
    rings.setEarlyDampingCorner (corner);
    rings.setTailDampingCorner (corner);
}

void Plate::setCharacter (float v)
{
    character = v;

    if (! hasProcessed)
        takeCharacterAtOnce();
}

//==============================================================================
void Plate::takeCharacterAtOnce()
{
    const auto gains = characterInputGains (character, characterDefault);
    dryInputGain.setCurrentAndTargetValue (gains.dry);
    wetInputGain.setCurrentAndTargetValue (gains.wet);
}

/** The corner stops at the Nyquist frequency of the rings' rate. */
int Plate::dampingCorner (float hz) const noexcept
{
    return (int) std::trunc (std::min (rings.getWorkingRate() * 0.5f, hz));
}

/** From 44.1 kHz up: low-pass and decimate the block's 32 samples to 16,
    run the rings on them and bring their output back to the host rate. */
void Plate::processAtHalfRate (juce::dsp::AudioBlock<SampleType>& block, size_t numChannels)
{
    antiAliasFilter.process (block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr,
                             block.getNumSamples());

    // Down to the rings' rate, without letting the top octave fold back.
    std::array<std::array<SampleType, plateBlockLength>, 2> decimated;

    if (numChannels > 1)
        decimator.processStereo (block.getChannelPointer (0), block.getChannelPointer (1), decimated[0].data(), decimated[1].data(), plateBlockLength);
    else
        decimator.process (0, block.getChannelPointer (0), decimated[0].data(), plateBlockLength);

    std::array<SampleType*, 2> outputs { block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr };
    processRings (decimated[0].data(), decimated[numChannels - 1].data(), outputs.data(), numChannels);

    // Back to the host rate, in place.
    upsampler.process (outputs[0], outputs[numChannels - 1], outputs[0], numChannels > 1 ? outputs[1] : nullptr, plateBlockLength);
}

/** One `plateBlockLength` run at the rings' rate: the input blended with its
    convolution by `character`, through both rings, into `outputs` (which may
    be the inputs: these are read in full before anything is written). */
void Plate::processRings (const SampleType* left, const SampleType* right, SampleType* const* outputs, size_t numChannels)
{
    constexpr auto n = plateBlockLength;
    auto* blend0 = ringInput[0].data();
    auto* blend1 = ringInput[1].data();

    // A new character glides over a few milliseconds.
    std::array<SampleType, plateBlockLength> dryGains, wetGains;

    for (size_t k = 0; k < n; ++k)
    {
        dryGains[k] = dryInputGain.getNextValue();
        wetGains[k] = wetInputGain.getNextValue();
    }

    for (size_t k = 0; k < n; ++k)
    {
        blend0[k] = left[k] * wetGains[k];
        blend1[k] = right[k] * wetGains[k];
    }

    std::array<float*, 2> convolved { blend0, blend1 };
    convolution.process (convolved.data(), (int) numChannels, (int) n);

    for (size_t k = 0; k < n; ++k)
    {
        blend0[k] += left[k] * dryGains[k];
        blend1[k] += right[k] * dryGains[k];
    }

    // Spread over the eight channels: even ones left, odd ones right.
    RingPair::Inputs spread {};

    for (size_t c = 0; c < spread.size(); ++c)
        spread[c] = c % 2 == 0 ? blend0 : blend1;

    rings.processEarly (spread, n);

    for (size_t i = 0; i < numChannels; ++i)
        juce::FloatVectorOperations::multiply (outputs[i], rings.getEarlyOutput (i), earlyGain, (int) n);

    rings.processTail();

    for (size_t i = 0; i < numChannels; ++i)
        juce::FloatVectorOperations::addWithMultiply (outputs[i], rings.getTailOutput (i), tailGain, (int) n);
}

void Plate::rebuildImpulse (float v)
{
    const auto& source = impulseLoader.getImpulse();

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

    convolution.loadResponse (buffer, rate, stereoImpulse != 0);
}

void Plate::prepareAntiAliasFilters (const juce::dsp::ProcessSpec& spec)
{
    const auto sections = juce::dsp::FilterDesign<SampleType>::designIIRLowpassHighOrderButterworthMethod (
        toneCornerFor (spec.sampleRate), spec.sampleRate, antiAliasOrder);

    jassert (sections.size() == 4);

    for (size_t k = 0; k < 4; ++k)
        antiAliasFilter.setSection (k, *sections[(int) k]);

    antiAliasFilter.reset();
}
