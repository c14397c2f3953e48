/*
 * Drives the early-reflection ring and the tail ring over one fixed working block, turning
 * normalised parameter positions into lengths and gains through `AlgorithmRanges`. Before
 * `prepare`, size, diffusion and modulation rate are only stored and applied at preparation;
 * decay, modulation width, damping intensity and corners are dropped until then. Within a block
 * `processEarly` must come before `processTail`, which reuses the run length it records.
 */
#include "RingPair.h"

#include "AbstractAlgorithm.h"
#include "FloatCompare.h"

RingPair::RingPair (const AlgorithmRanges& rangesToUse, const RingVoicing& voicingToUse)
    : voicing (voicingToUse),
      ranges (rangesToUse),
      earlyReflections (voicingToUse.ringBlockSize, voicingToUse.earlySpread),
      tail (voicingToUse.ringBlockSize, rangesToUse.maximumModulationIntensity)
{
    // The working block views fixed storage of `maximumBlockLength` samples per channel.
    jassert (voicing.ringBlockSize <= maximumBlockLength);

    for (size_t c = 0; c < numChannels; ++c)
        channelPointers[c] = storage[c].data();

    working = juce::dsp::AudioBlock<SampleType> (channelPointers.data(), numChannels, 0, voicing.ringBlockSize);
}

void RingPair::prepare (const juce::dsp::ProcessSpec& workingSpec)
{
    workingRate = (float) workingSpec.sampleRate;

    // A preparation restores this starting intensity; a later `setDampingIntensity` replaces it.
    if (voicing.earlyDampingFollowsIntensity)
        earlyReflections.setDampingIntensity (SampleType (0.6));

    // The maximum ring delays are set ahead of the rings' own preparation.
    earlyReflections.setMaximumRingDelay (ms (ranges.earlyDelay.top));
    tail.setMaximumRingDelay (ms (ranges.tailDelay.top));

    earlyReflections.prepare (workingSpec);
    tail.prepare (workingSpec);
    // The ceiling is given in decibels; -6 dB, for example, becomes a gain of about 0.5.
    tail.setEndlessCeiling (juce::Decibels::decibelsToGain (voicing.endlessCeilingDb));

    // The tail's preparation restarts its LFOs; a new host block size or rate
    // must not change their speed.
    tail.setModulationRate ((SampleType) modulationRate);

    earlyReflections.setMaximumDiffusorRange ((int) std::trunc (ms (ranges.earlyDiffusion.top)));
    tail.setMaximumDiffusorRange ((int) std::trunc (ms (ranges.tailDiffusion.top)));

    // The stored positions are applied directly, so the first blocks start on the current size and
    // diffusion without a fade.
    tail.setLengthsNow (ms (ranges.tailDelay.at (delayPosition)), ms (ranges.tailDiffusion.at (diffusorPosition)));
    earlyReflections.setLengthsNow (ms (ranges.earlyDelay.at (delayPosition)), ms (ranges.earlyDiffusion.at (diffusorPosition)));

    prepared = true;
}

void RingPair::reset() noexcept
{
    working.clear();
    earlyReflections.reset();
    tail.reset();
}

//==============================================================================
void RingPair::setDecay (float position)
{
    if (! prepared)
        return;

    // The early feedback is clamped to 0 to 1 whatever the range yields.
    earlyReflections.setFeedback ((SampleType) juce::jlimit (0.0f, 1.0f, ranges.earlyFeedback.at (position)));

    // At the top of the range an endless voicing holds its tail without loss.
    if (voicing.endlessAtFullDecay && lumo::approximatelyEqual (position, 1.0f))
    {
        tail.setFeedback (SampleType (1));
        return;
    }

    // `normalisedDecay` is kept so that `decaySamples` can map it to a time at the working rate.
    normalisedDecay = AbstractAlgorithm::curve ((SampleType) position, (SampleType) ranges.decayDefaultPosition());
    tail.setDecayTime (decaySamples());
}

void RingPair::setDelayPosition (float position)
{
    delayPosition = position;

    if (! prepared)
        return;

    tail.setRingDelay (ms (ranges.tailDelay.at (position)));
    earlyReflections.setRingDelay (ms (ranges.earlyDelay.at (position)));
}

void RingPair::setDiffusorPosition (float position)
{
    diffusorPosition = position;

    if (! prepared)
        return;

    earlyReflections.setDiffusorRange (ms (ranges.earlyDiffusion.at (position)));
    tail.setDiffusorRange (ms (ranges.tailDiffusion.at (position)));
}

void RingPair::setModulationRate (float hz)
{
    modulationRate = hz;

    if (prepared)
        tail.setModulationRate ((SampleType) hz);
}

void RingPair::setModulationWidth (float position)
{
    if (! prepared)
        return;

    // A curved width of zero or less keeps the tail's current intensity rather than setting it to
    // zero.
    const auto width = (float) AbstractAlgorithm::curve ((SampleType) position, (SampleType) ranges.modulationIntensityDefault);
    tail.setModulationIntensity (width > 0.0f ? width * ranges.maximumModulationIntensity
                                              : tail.getModulationIntensity());
}

void RingPair::setDampingIntensity (float position)
{
    if (! prepared)
        return;

    tail.setDampingIntensity (dampingIntensityFor (position));

    if (voicing.earlyDampingFollowsIntensity)
        earlyReflections.setDampingIntensity (dampingIntensityFor (position));
}

void RingPair::setEarlyDampingCorner (int hz) noexcept
{
    if (prepared)
        earlyReflections.setDampingCorner (hz);
}

void RingPair::setTailDampingCorner (int hz) noexcept
{
    if (prepared)
        tail.setDampingCorner (hz);
}

//==============================================================================
void RingPair::processEarly (const Inputs& inputs, size_t numSamples) noexcept
{
    // The run is capped at the voicing's ring block size; its length is remembered for
    // `processTail`.
    auto run = working.getSubBlock (0, std::min (numSamples, voicing.ringBlockSize));
    earlyReflections.processBlock (inputs, run);
    runLength = run.getNumSamples();
}

void RingPair::processTail() noexcept
{
    auto run = working.getSubBlock (0, runLength);
    tail.processBlock (run);
}

//==============================================================================
float RingPair::decaySamples() const noexcept
{
    // The curved decay maps linearly onto the decay-time range: bottom 0.5 s, top 10 s, 0.5
    // normalised and 48 kHz give 0.5 * 9.5 * 48000 + 0.5 * 48000 = 252000 samples.
    return (float) normalisedDecay * (ranges.decayTime.top - ranges.decayTime.bottom) * workingRate
         + ranges.decayTime.bottom * workingRate;
}

RingPair::SampleType RingPair::dampingIntensityFor (float position) const noexcept
{
    // Both rings take the same curved intensity, shaped around the range's default position.
    return AbstractAlgorithm::curve ((SampleType) position, (SampleType) ranges.dampingIntensityDefault);
}
