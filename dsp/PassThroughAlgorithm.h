#pragma once

#include "AbstractAlgorithm.h"

/** Stand-in for a reverb algorithm: passes the block through unchanged.
    Keeps the engine's frame (pre-delay, block adapter, tone, ducking, mix)
    testable end to end before the real algorithms fill the slots. */
template <typename SampleType, size_t numExternalChannels, size_t numInternalChannels, size_t numDiffusionChannels>
class PassThroughAlgorithm : public AbstractAlgorithm<SampleType, numExternalChannels, numInternalChannels, numDiffusionChannels>
{
public:
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (juce::dsp::AudioBlock<SampleType>&) override {}
    void reset() override { this->internalBlock.clear(); }
};
