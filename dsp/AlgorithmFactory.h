#pragma once

#include "AbstractAlgorithm.h"
#include "Plate.h"
#include "RingAlgorithm.h"
#include "RingVoicing.h"
#include "ReverbAlgorithm.h"

#include <memory>

/** Creates an algorithm, holding its own copy of its range values. */
template <typename SampleType>
std::unique_ptr<AbstractAlgorithm<SampleType, 2, 8, 8>> createAlgorithm (ReverbAlgorithm algorithm,
                                                                        const AlgorithmRanges& rangeValues)
{
    switch (algorithm)
    {
        case ReverbAlgorithm::hall:     return std::make_unique<RingAlgorithm<SampleType, 2, 8, 8>> (rangeValues, RingVoicings::hall());
        case ReverbAlgorithm::room:     return std::make_unique<RingAlgorithm<SampleType, 2, 8, 8>> (rangeValues, RingVoicings::room());
        case ReverbAlgorithm::plate:    return std::make_unique<Plate<SampleType, 2, 8, 8>> (rangeValues);
        case ReverbAlgorithm::ambience: break;
    }

    return std::make_unique<RingAlgorithm<SampleType, 2, 8, 8>> (rangeValues, RingVoicings::ambience());
}
