/*
 * Implements the ring algorithm's block processing and damping routing. The block's own channels
 * are handed to the ring pair as inputs; its early outputs then overwrite the block, scaled by
 * `earlyGain`. The tail outputs are added and the sum scaled by `tailGain`, and finally the second
 * channel is delayed. Damping frequencies become whole-hertz corners routed to the early or tail
 * ring by the voicing. `prepare` must run before `process` so the offset line is sized.
 */
#include "RingAlgorithm.h"

#include "SimdFloat4.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** out[k] = (out[k] + x[k]) * gain: an add and a multiply in one pass. */
    void addThenMultiply (float* out, const float* x, float gain, int n) noexcept
    {
        // The vector loop covers whole groups of four and the scalar loop the rest: for n = 10,
        // samples 0 to 7 go four at a time, then 8 and 9 one by one.
        int k = 0;
        const auto g = SimdFloat4::broadcast (gain);

        for (; k + 4 <= n; k += 4)
            ((SimdFloat4::load (out + k) + SimdFloat4::load (x + k)) * g).store (out + k);

        for (; k < n; ++k)
            out[k] = (out[k] + x[k]) * gain;
    }
}

// Both gains are fixed here from the voicing's factors and never change afterwards.
RingAlgorithm::RingAlgorithm (const AlgorithmRanges& ranges, const RingVoicing& voicingToUse)
    : voicing (voicingToUse),
      rings (ranges, voicingToUse),
      rightOffset (voicingToUse.rightOffsetMs),
      earlyGain (outputLevel * SampleType (0.9) * (SampleType) voicingToUse.earlyGainFactor),
      tailGain (outputLevel * SampleType (0.9) * (SampleType) voicingToUse.tailGainFactor)
{
}

void RingAlgorithm::prepare (const juce::dsp::ProcessSpec& spec)
{
    rightOffset.prepare (spec.sampleRate, internalBlockLength);
    rings.prepare (spec);
}

void RingAlgorithm::process (juce::dsp::AudioBlock<SampleType>& block)
{
    const auto numChannels = std::min (block.getNumChannels(), numExternalChannels);

    if (numChannels == 0)
        return;

    // Samples beyond `internalBlockLength` are left as they were.
    const auto numSamples = std::min (block.getNumSamples(), internalBlockLength);
    const auto n = (int) numSamples;
    const auto* left = block.getChannelPointer (0);
    // With one channel, `numChannels - 1` is 0, so left and right read the same channel.
    const auto* right = block.getChannelPointer (numChannels - 1);

    // The stereo input spread over the eight channels, read in place.
    RingPair::Inputs spread {};

    for (size_t c = 0; c < spread.size(); ++c)
        spread[c] = c % 2 == 0 ? left : right;

    // The inputs point into the block itself, so the early ring must read them before the next
    // loop overwrites the block.
    rings.processEarly (spread, numSamples);

    for (size_t i = 0; i < numChannels; ++i)
        juce::FloatVectorOperations::multiply (block.getChannelPointer (i), rings.getEarlyOutput (i), earlyGain, n);

    // The tail works from what the early ring left, over the same run length.
    rings.processTail();

    for (size_t i = 0; i < numChannels; ++i)
        addThenMultiply (block.getChannelPointer (i), rings.getTailOutput (i), tailGain, n);

    if (numChannels >= 2)
        rightOffset.process (block.getChannelPointer (1), numSamples);
}

void RingAlgorithm::reset()
{
    rings.reset();
    rightOffset.reset();
}

void RingAlgorithm::setDampingFrequency (float hz)
{
    const auto corner = (int) std::trunc (hz);

    // Without its own early knob, the early ring follows the main damping frequency.
    if (! voicing.earlyHasOwnDamping)
        rings.setEarlyDampingCorner (corner);

    rings.setTailDampingCorner (corner);
}

void RingAlgorithm::setEarlyDampingFrequency (float hz)
{
    // Ignored for voicings whose early damping follows the main frequency.
    if (voicing.earlyHasOwnDamping)
        rings.setEarlyDampingCorner (earlyDampingCorner (hz));
}

int RingAlgorithm::earlyDampingCorner (float hz) const noexcept
{
    // A pull of 0 keeps `hz` and a pull of 1 gives 22 kHz; for 2000 Hz and a pull of 0.5: (22000 -
    // 2000) * 0.5 + 2000 = 12000 Hz.
    return (int) std::trunc ((22000.0f - hz) * voicing.earlyCornerPull + hz);
}
