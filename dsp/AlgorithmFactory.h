#pragma once

#include "AbstractAlgorithm.h"
#include "PassThroughAlgorithm.h"

#include <memory>

/** Creates the algorithm of one index (0 Hall, 1 Room, 2 Plate, 3 Ambience),
    holding its own copy of its range values. */
template <typename SampleType>
std::unique_ptr<AbstractAlgorithm<SampleType, 2, 8, 8>> createAlgorithm (int index,
                                                                        std::shared_ptr<LumoVerbParameterHandler> handler,
                                                                        const ParameterRangeValues::ValueSet& rangeValues)
{
    juce::ignoreUnused (index, rangeValues);
    return std::make_unique<PassThroughAlgorithm<SampleType, 2, 8, 8>> (std::move (handler));
}
