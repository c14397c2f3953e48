/*
 * A ring-algorithm preset: `voicing` fills the ring base's Voicing with fixed values, the
 * constructor hands it to the base with the handler and value set, and `registerUpdateFunctions`
 * binds each parameter id to a base update routine.
 */
#pragma once

#include "RingAlgorithm.h"

/** The shortest, densest space ("Air"): tiny ring delays, one damping corner
    for both rings, early reflections that stay fully damped, a deep tail
    modulation, no endless tail, and the right output 4 ms behind the left. */
template <typename SampleType, size_t numExternalChannels, size_t numInternalChannels, size_t numDiffusionChannels>
class Ambience : public RingAlgorithm<SampleType, numExternalChannels, numInternalChannels, numDiffusionChannels>
{
public:
    using Rings = RingAlgorithm<SampleType, numExternalChannels, numInternalChannels, numDiffusionChannels>;

    static typename Rings::Voicing voicing()
    {
        /* Any field not set below keeps the Voicing's own default. */
        typename Rings::Voicing v;
        v.rightOffsetMs = 4;
        v.earlySpread = 0.0354f;
        v.earlyGainFactor = SampleType (1.2);
        v.tailGainFactor = SampleType (0.7);
        v.tailTap = 2;
        v.endlessAtFullDecay = false;
        v.earlyDampingFollowsIntensity = false;
        return v;
    }

    /* The handler is moved into the base, so the caller's pointer is left empty. */
    Ambience (std::shared_ptr<LumoVerbParameterHandler> handler, const ParameterRangeValues::ValueSet& values)
        : Rings (std::move (handler), values, voicing())
    {
    }

protected:
    void registerUpdateFunctions() override
    {
        /* This id is registered twice, here and on the next line, so one damping knob moves both
           corners; the hertz value is truncated to a whole number. */
        this->addUpdate ("dampingFreq_ambience", [this] (float v) { this->earlyReflections.setDampingCorner ((int) std::trunc (v)); });
        this->addUpdate ("dampingFreq_ambience", [this] (float v) { this->tail.setDampingCorner ((int) std::trunc (v)); });
        /* Intensity goes through `dampingIntensityFor` and reaches only the tail, matching
           `earlyDampingFollowsIntensity` being false. */
        this->addUpdate ("dampingIntensity", [this] (float v) { this->tail.setDampingIntensity (this->dampingIntensityFor (v)); });
        this->addUpdate ("decay", [this] (float v) { this->updateDecay (v); });
        this->addUpdate ("size", [this] (float v) { this->updateSize (v); });
        this->addUpdate ("diffusion", [this] (float v) { this->updateDiffusion (v); });
        this->addUpdate ("modulationFrequency", [this] (float v) { this->updateModulationFrequency (v); });
        this->addUpdate ("modulationWidth", [this] (float v) { this->updateModulationWidth (v); });
    }
};
