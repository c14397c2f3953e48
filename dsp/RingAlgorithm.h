#pragma once

#include "AbstractAlgorithm.h"
#include "AlgorithmRanges.h"
#include "RightChannelOffset.h"
#include "RingPair.h"
#include "RingVoicing.h"

#include <juce_dsp/juce_dsp.h>

/** Hall, Room and Ambience: one structure, three `RingVoicing`s.

    1. the stereo input is spread over eight channels (even ones left, odd ones right);
    2. the early-reflection ring diffuses them; two of its channels, times
       `earlyGain`, start the output;
    3. the diffusion ring turns the early reflections into the tail; two of its
       channels are added, and the sum is scaled by `tailGain`;
    4. the right output may be delayed by a few milliseconds against the left.

    `size` places the ring delays, `diffusion` the diffusor ranges (both applied
    through the rings' fades), `decay` the feedback of both rings, the damping
    parameters the rings' low-passes, and the modulation parameters the tail's LFOs.
*/
class RingAlgorithm : public AbstractAlgorithm
{
public:
    RingAlgorithm (const AlgorithmRanges& ranges, const RingVoicing& voicing);

    void prepare (const juce::dsp::ProcessSpec& spec) override;

    /** Processes up to `internalBlockLength` samples of one or two channels in place. */
    void process (juce::dsp::AudioBlock<SampleType>& block) override;

    void reset() override;
    void skipSilence (size_t numSamples) override           { rings.skipSilence (numSamples); }

    //==============================================================================
    void setDecay (float v) override                        { rings.setDecay (v); }
    void setSize (float v) override                         { rings.setDelayPosition (v); }

    /** More diffusion means shorter diffusor ranges. */
    void setDiffusion (float v) override                    { rings.setDiffusorPosition (1.0f - v); }

    void setModulationRate (float hz) override              { rings.setModulationRate (hz); }
    void setModulationWidth (float v) override              { rings.setModulationWidth (v); }
    void setDampingIntensity (float v) override             { rings.setDampingIntensity (v); }

    void setDampingFrequency (float hz) override;
    void setEarlyDampingFrequency (float hz) override;

    //==============================================================================
    const RingPair& getRings() const noexcept               { return rings; }

private:
    /** An early corner with a knob of its own lies part of the way from it up to 22 kHz. */
    int earlyDampingCorner (float hz) const noexcept;

    const RingVoicing voicing;
    RingPair rings;
    RightChannelOffset rightOffset;
    const SampleType earlyGain;
    const SampleType tailGain;
};
