#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

/** Common base of the reverb algorithms. The engine hands the active one
    blocks of exactly 32 samples of one or two channels, processed in place.

    Settings arrive through the typed setters below, in knob positions (0..1)
    or hertz, from the engine; an algorithm ignores those it has no use for.
    The base holds the mapping every algorithm uses for its knobs: the curve
    through a default value.
*/
class AbstractAlgorithm
{
public:
    using SampleType = float;

    static constexpr size_t numExternalChannels = 2;

    static constexpr size_t internalBlockLength = 32;

    AbstractAlgorithm() = default;
    virtual ~AbstractAlgorithm() = default;

    /** Sizes the delay structures for the rate and block size, keeping the
        settings it was given. */
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    /** Processes one block of `internalBlockLength` samples and 1 or 2 channels in place. */
    virtual void process (juce::dsp::AudioBlock<SampleType>& block) = 0;

    /** Clears all signal state without touching parameters. */
    virtual void reset() = 0;

    /** Moves on by `numSamples` of silence without processing them, for an
        algorithm that holds no sound (just reset): what runs on its own in
        time, such as modulation, keeps its pace. */
    virtual void skipSilence (size_t) {}

    /** False while the algorithm still waits for work done off the audio
        thread (an impulse response being prepared). Offline rendering waits
        for it; a host never needs to. */
    virtual bool isReady() const { return true; }

    //==============================================================================
    /** Decay, 0..1 along the algorithm's decay curve (1 may mean endless). */
    virtual void setDecay (float) {}

    /** Room size, 0..1 along the algorithm's delay spans. */
    virtual void setSize (float) {}

    /** Diffusion, 0..1: more means shorter diffusor ranges. */
    virtual void setDiffusion (float) {}

    /** Tail modulation rate, in LFO hertz before the modulation rate factor. */
    virtual void setModulationRate (float) {}

    /** Tail modulation depth, 0..1 along its curve. */
    virtual void setModulationWidth (float) {}

    /** Damping corner of the tail (and of the early reflections where they share it), in hertz. */
    virtual void setDampingFrequency (float) {}

    /** Damping corner of the early reflections where they have their own, in hertz. */
    virtual void setEarlyDampingFrequency (float) {}

    /** How strongly the rings damp, 0..1 along its curve. */
    virtual void setDampingIntensity (float) {}

    /** Share of the plate response in the plate's input, 0..1 along its curve. */
    virtual void setCharacter (float) {}

    //==============================================================================
    /** Exponent k of the curve v -> v^(1/k) that maps 0.5 to `defaultValue`. */
    static SampleType curveExponent (SampleType defaultValue) noexcept
    {
        return SampleType (-0.30103) / std::log10 (defaultValue);
    }

    /** The curve through a default: 0 stays 0, 1 stays 1, 0.5 becomes `defaultValue`. */
    static SampleType curve (SampleType v, SampleType defaultValue) noexcept
    {
        return std::pow (SampleType (10), std::log10 (v) / curveExponent (defaultValue));
    }

protected:
    /** The level every algorithm's output gains are scaled by. */
    static constexpr SampleType outputLevel = SampleType (0.9);

    JUCE_DECLARE_NON_COPYABLE (AbstractAlgorithm)
};
