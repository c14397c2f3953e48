#pragma once

#include "AbstractAlgorithm.h"
#include "Plate.h"
#include "RingAlgorithm.h"
#include "RingVoicing.h"

#include <memory>

/** Creates the algorithm of one index (0 Hall, 1 Room, 2 Plate, 3 Ambience),
    holding its own copy of its range values. Any other index gives the Ambience,
    the last slot. */
template <typename SampleType>
std::unique_ptr<AbstractAlgorithm<SampleType, 2, 8, 8>> createAlgorithm (int index,
                                                                        const AlgorithmRanges& rangeValues)
{
    switch (index)
    {
        case 0:  return std::make_unique<RingAlgorithm<SampleType, 2, 8, 8>> (rangeValues, RingVoicings::hall());
        case 1:  return std::make_unique<RingAlgorithm<SampleType, 2, 8, 8>> (rangeValues, RingVoicings::room());
        case 2:  return std::make_unique<Plate<SampleType, 2, 8, 8>> (rangeValues);
        default: return std::make_unique<RingAlgorithm<SampleType, 2, 8, 8>> (rangeValues, RingVoicings::ambience());
    }
}
