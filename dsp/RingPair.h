#pragma once

#include "AlgorithmRanges.h"
#include "DiffusionRing.h"
#include "EarlyRefDiffRing.h"
#include "RingVoicing.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** The two rings that Hall, Room, Air and the Plate are built on: the
    early-reflection ring, whose output feeds the diffusion ring (the tail).

    It runs at its working rate (the rate it is prepared with: the host rate,
    or half of it for the Plate) and takes its settings as knob positions along
    the algorithm's spans: a delay position places both ring delays, a diffusor
    position both diffusor ranges, and the decay, the modulation and the damping
    intensity follow their curves. How the knobs reach these positions, and how
    the rings' outputs are tapped and mixed, is the algorithm's business.

    Before its first preparation it only keeps what the preparation needs.
*/
class RingPair
{
public:
    using SampleType = float;
    static constexpr size_t numChannels = 8;

    using Early = EarlyRefDiffRing<SampleType, numChannels>;
    using Tail = DiffusionRing<SampleType, numChannels>;
    using Inputs = std::array<const SampleType*, numChannels>;

    /** The longest run a call processes. */
    static constexpr size_t maximumBlockLength = 32;

    RingPair (const AlgorithmRanges& ranges, const RingVoicing& voicing);

    /** Sizes both rings for the working rate of `workingSpec` and places their
        delays and diffusor ranges at once where the positions given last put
        them. Allocates. */
    void prepare (const juce::dsp::ProcessSpec& workingSpec);

    /** Silences both rings, keeping their settings. */
    void reset() noexcept;

    /** Moves the tail's modulation on by `numSamples` of silence at the working rate. */
    void skipSilence (size_t numSamples) noexcept { tail.skipSilence (numSamples); }

    //==============================================================================
    /** Decay, 0..1 along the decay curve; 1 holds an endless voicing's tail. */
    void setDecay (float position);

    /** Both ring delays, 0..1 along their spans, through the rings' fades. */
    void setDelayPosition (float position);

    /** Both diffusor ranges, 0..1 along their spans (0 the shortest), through the rings' fades. */
    void setDiffusorPosition (float position);

    /** The tail's modulation rate in LFO hertz. */
    void setModulationRate (float hz);

    /** The tail's modulation depth, 0..1 along its curve. A depth of 0 keeps
        the last modulation rather than stopping it. */
    void setModulationWidth (float position);

    /** How strongly the rings damp, 0..1 along its curve: the tail, and the
        early reflections where the voicing lets them follow. */
    void setDampingIntensity (float position);

    /** The early reflections' damping corner, in hertz. */
    void setEarlyDampingCorner (int hz) noexcept;

    /** The tail's damping corner, in hertz. */
    void setTailDampingCorner (int hz) noexcept;

    //==============================================================================
    /** Runs `numSamples` (at most the voicing's ring block) of the eight inputs
        through the early-reflection ring; its output is then read through
        `getEarlyOutput` until `processTail` runs. The inputs are read before
        anything is written, so they may be the buffers the caller mixes into. */
    void processEarly (const Inputs& inputs, size_t numSamples) noexcept;

    /** Runs the early reflections of the last `processEarly` through the tail. */
    void processTail() noexcept;

    /** Channel `c` of the early ring's output, `c` counted from its fixed tap. */
    const SampleType* getEarlyOutput (size_t c) const noexcept   { return working.getChannelPointer (earlyTap + c); }

    /** Channel `c` of the tail's output, `c` counted from the voicing's tail tap. */
    const SampleType* getTailOutput (size_t c) const noexcept    { return working.getChannelPointer (voicing.tailTap + c); }

    //==============================================================================
    float getWorkingRate() const noexcept                   { return workingRate; }
    const Early& getEarlyReflections() const noexcept       { return earlyReflections; }
    const Tail& getTail() const noexcept                    { return tail; }

private:
    static constexpr size_t earlyTap = 4;

    float ms (float milliseconds) const noexcept { return milliseconds * workingRate / 1000.0f; }
    float decaySamples() const noexcept;
    SampleType dampingIntensityFor (float position) const noexcept;

    const RingVoicing voicing;
    const AlgorithmRanges ranges;
    Early earlyReflections;
    Tail tail;

    std::array<std::array<SampleType, maximumBlockLength>, numChannels> storage {};
    std::array<SampleType*, numChannels> channelPointers {};
    juce::dsp::AudioBlock<SampleType> working;

    size_t runLength = 0;   // samples of the last early run, which the tail takes on

    float workingRate = 44100.0f;
    SampleType normalisedDecay = 0;

    // What a preparation needs of the settings: the last values given.
    float delayPosition = 0.5f;
    float diffusorPosition = 0.5f;
    float modulationRate = 0.5f;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE (RingPair)
};
