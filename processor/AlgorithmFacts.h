#pragma once

#include "dsp/AlgorithmRanges.h"
#include "dsp/ReverbAlgorithm.h"

/** What the plug-in knows about each algorithm, in one place: the name a host
    lists for the `algorithm` choice, the parameters that set its damping, and
    the range record that turns its normalised settings into physical values
    (decay times, delays, the size shown, each knob's centre).

    Built once; read from any thread. */
struct AlgorithmFacts
{
    ReverbAlgorithm algorithm;
    const char* choiceName;              // "Hall", "Room", "Plate", "Air"
    const char* dampingParameterId;      // the tail's damping frequency
    const char* earlyDampingParameterId; // the early reflections' own, or null
    bool hasEndlessDecay;                // the top of the decay range holds the tail
    AlgorithmRanges ranges;

    static const AlgorithmFacts& of (ReverbAlgorithm algorithm) noexcept;
};
