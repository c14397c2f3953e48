/*
 * Sets up the ring algorithm as the hall. The static voicing() builds a fixed set of settings,
 * which is handed to the base constructor. registerUpdateFunctions then ties each named parameter
 * to a base-class setter, reaching the early reflections, the tail, or the shared decay, size,
 * diffusion and modulation updates.
 */
#pragma once

#include "RingAlgorithm.h"

/** The large space: long ring delays, a tail that can be held endlessly at
    full decay, one damping corner for both rings, and the right output 8 ms
    behind the left. */
template <typename SampleType, size_t numExternalChannels, size_t numInternalChannels, size_t numDiffusionChannels>
class Hall : public RingAlgorithm<SampleType, numExternalChannels, numInternalChannels, numDiffusionChannels>
{
public:
    using Rings = RingAlgorithm<SampleType, numExternalChannels, numInternalChannels, numDiffusionChannels>;

    /* Static, so it can build the voicing before the base exists and pass it to the base's
       constructor. */
    static typename Rings::Voicing voicing()
    {
        typename Rings::Voicing v;
        v.rightOffsetMs = 8;
        v.earlySpread = 0.0354f;
        v.earlyGainFactor = SampleType (1.2);
        v.tailGainFactor = SampleType (0.7);
        v.tailTap = 1;
        v.endlessAtFullDecay = true;
        v.endlessCeilingDb = 2.0f;
        v.earlyDampingFollowsIntensity = true;
        return v;
    }

    Hall (std::shared_ptr<LumoVerbParameterHandler> handler, const ParameterRangeValues::ValueSet& values)
        : Rings (std::move (handler), values, voicing())
    {
    }

protected:
    void registerUpdateFunctions() override
    {
        /* The single hall damping corner feeds both rings, truncated toward zero to a whole
           number; each ring has its own registration under the same name. */
        this->addUpdate ("dampingFreq_hall", [this] (float v) { this->earlyReflections.setDampingCorner ((int) std::trunc (v)); });
        this->addUpdate ("dampingFreq_hall", [this] (float v) { this->tail.setDampingCorner ((int) std::trunc (v)); });
        /* Both rings get the intensity after the same dampingIntensityFor mapping. */
        this->addUpdate ("dampingIntensity", [this] (float v) { this->tail.setDampingIntensity (this->dampingIntensityFor (v)); });
        this->addUpdate ("dampingIntensity", [this] (float v) { this->earlyReflections.setDampingIntensity (this->dampingIntensityFor (v)); });
        this->addUpdate ("decay", [this] (float v) { this->updateDecay (v); });
        this->addUpdate ("size", [this] (float v) { this->updateSize (v); });
        this->addUpdate ("diffusion", [this] (float v) { this->updateDiffusion (v); });
        this->addUpdate ("modulationFrequency", [this] (float v) { this->updateModulationFrequency (v); });
        this->addUpdate ("modulationWidth", [this] (float v) { this->updateModulationWidth (v); });
    }
};
