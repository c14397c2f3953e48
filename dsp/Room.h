#pragma once

#include "RingAlgorithm.h"

/** The small space: short ring delays, a wider early-reflection spread,
    separate damping corners for early reflections and tail (the early one
    pulled half-way towards 22 kHz), early reflections that stay fully damped,
    and no endless tail: full decay is simply the longest decay time. */
template <typename SampleType, size_t numExternalChannels, size_t numInternalChannels, size_t numDiffusionChannels>
class Room : public RingAlgorithm<SampleType, numExternalChannels, numInternalChannels, numDiffusionChannels>
{
public:
    using Rings = RingAlgorithm<SampleType, numExternalChannels, numInternalChannels, numDiffusionChannels>;

    static typename Rings::Voicing voicing()
    {
        typename Rings::Voicing v;
        v.rightOffsetMs = 0;
        v.earlySpread = 0.0424f;
        v.earlyGainFactor = SampleType (1.1);
        v.tailGainFactor = SampleType (0.8);
        v.tailTap = 2;
        v.endlessAtFullDecay = false;
        v.earlyDampingFollowsIntensity = false;
        return v;
    }

    Room (std::shared_ptr<LumoVerbParameterHandler> handler, const ParameterRangeValues::ValueSet& values)
        : Rings (std::move (handler), values, voicing())
    {
    }

    /** The early corner lies half-way between the knob's frequency and 22 kHz. */
    static int earlyDampingCorner (float v) noexcept
    {
        return (int) std::trunc ((22000.0f - v) * 0.5f + v);
    }

protected:
    void registerUpdateFunctions() override
    {
        this->addUpdate ("dampingFreq_room_er", [this] (float v) { this->earlyReflections.setDampingCorner (earlyDampingCorner (v)); });
        this->addUpdate ("dampingFreq_room_tl", [this] (float v) { this->tail.setDampingCorner ((int) std::trunc (v)); });
        this->addUpdate ("dampingIntensity", [this] (float v) { this->tail.setDampingIntensity (this->dampingIntensityFor (v)); });
        this->addUpdate ("decay", [this] (float v) { this->updateDecay (v); });
        this->addUpdate ("size", [this] (float v) { this->updateSize (v); });
        this->addUpdate ("diffusion", [this] (float v) { this->updateDiffusion (v); });
        this->addUpdate ("modulationFrequency", [this] (float v) { this->updateModulationFrequency (v); });
        this->addUpdate ("modulationWidth", [this] (float v) { this->updateModulationWidth (v); });
    }
};
