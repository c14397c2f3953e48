#pragma once

#include "AbstractAlgorithm.h"

/** Stand-in for a reverb algorithm: passes the block through unchanged.
    Keeps the engine's frame (pre-delay, block adapter, tone, ducking, mix)
    testable end to end before the real algorithms fill the slots. */
class PassThroughAlgorithm : public AbstractAlgorithm
{
public:
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (juce::dsp::AudioBlock<SampleType>&) override {}
    void reset() override {}
};
