#pragma once

#include <array>
#include <cstddef>

/** True if every sample of the first `numSamples` of each channel is exactly zero. */
template <typename SampleType, size_t numChannels>
bool isSilent (const std::array<SampleType*, numChannels>& channels, size_t numSamples) noexcept
{
    for (const auto* channel : channels)
        for (size_t n = 0; n < numSamples; ++n)
            if (channel[n] != SampleType (0))
                return false;

    return true;
}
