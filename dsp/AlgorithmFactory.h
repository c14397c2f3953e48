/*
 * Maps an algorithm choice to a new algorithm: hall, room and ambience share the ring algorithm
 * with different voicings, while plate has its own type.
 */
#pragma once

#include "AbstractAlgorithm.h"
#include "Plate.h"
#include "RingAlgorithm.h"
#include "RingVoicing.h"
#include "ReverbAlgorithm.h"

#include <memory>

/** Creates an algorithm, holding its own copy of its range values. */
inline std::unique_ptr<AbstractAlgorithm> createAlgorithm (ReverbAlgorithm algorithm,
                                                           const AlgorithmRanges& rangeValues)
{
    switch (algorithm)
    {
        case ReverbAlgorithm::hall:     return std::make_unique<RingAlgorithm> (rangeValues, RingVoicings::hall());
        case ReverbAlgorithm::room:     return std::make_unique<RingAlgorithm> (rangeValues, RingVoicings::room());
        case ReverbAlgorithm::plate:    return std::make_unique<Plate> (rangeValues);
        case ReverbAlgorithm::ambience: break;
    }

    /* Ambience, and any value outside the listed cases, ends up here with the ambience voicing. */
    return std::make_unique<RingAlgorithm> (rangeValues, RingVoicings::ambience());
}
