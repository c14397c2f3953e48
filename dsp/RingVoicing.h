#pragma once

#include <cstddef>

/** What sets one room of the ring algorithm apart from the others: data only,
    the structure is the same for all of them. */
struct RingVoicing
{
    int rightOffsetMs = 0;              // delay of the right output
    float earlySpread = 0.0354f;        // share of the ring delay that spreads the early diffusor's channels
    float earlyGainFactor = 1.0f;       // early taps: outputLevel * 0.9 * this
    float tailGainFactor = 1.0f;        // sum of taps: outputLevel * 0.9 * this
    size_t tailTap = 1;                 // first tail channel tapped for the left output
    bool endlessAtFullDecay = false;    // decay at 1 makes the tail recirculate without loss
    float endlessCeilingDb = -20.0f;    // loop level (RMS per channel) an endless tail settles near when fed
    bool earlyDampingFollowsIntensity = false; // the damping intensity acts on the early reflections too
    size_t ringBlockSize = 32;          // samples per ring call

    // Damping wiring: the tail's corner sets the early reflections' corner too,
    // unless they have a corner of their own; that one lies `earlyCornerPull`
    // of the way from its setting up to 22 kHz.
    bool earlyHasOwnDamping = false;
    float earlyCornerPull = 0.0f;
};

namespace RingVoicings
{
    /** The large space: long ring delays, a tail that can be held endlessly at
        full decay, one damping corner for both rings, and the right output 8 ms
        behind the left. */
    inline RingVoicing hall()
    {
        RingVoicing v;
        v.rightOffsetMs = 8;
        v.earlySpread = 0.0354f;
        v.earlyGainFactor = 1.2f;
        v.tailGainFactor = 0.7f;
        v.tailTap = 1;
        v.endlessAtFullDecay = true;
        v.endlessCeilingDb = 2.0f;
        v.earlyDampingFollowsIntensity = true;
        return v;
    }

    /** The small space: short ring delays, a wider early-reflection spread,
        separate damping corners for early reflections and tail (the early one
        pulled half-way towards 22 kHz), early reflections that stay fully
        damped, and no endless tail: full decay is simply the longest decay time. */
    inline RingVoicing room()
    {
        RingVoicing v;
        v.rightOffsetMs = 0;
        v.earlySpread = 0.0424f;
        v.earlyGainFactor = 1.1f;
        v.tailGainFactor = 0.8f;
        v.tailTap = 2;
        v.earlyHasOwnDamping = true;
        v.earlyCornerPull = 0.5f;
        return v;
    }

    /** The shortest, densest space ("Air"): tiny ring delays, one damping corner
        for both rings, early reflections that stay fully damped, a deep tail
        modulation, no endless tail, and the right output 4 ms behind the left. */
    inline RingVoicing ambience()
    {
        RingVoicing v;
        v.rightOffsetMs = 4;
        v.earlySpread = 0.0354f;
        v.earlyGainFactor = 1.2f;
        v.tailGainFactor = 0.7f;
        v.tailTap = 2;
        return v;
    }
}
