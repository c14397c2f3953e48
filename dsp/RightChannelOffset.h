#pragma once

#include "Delay.h"

#include <cmath>

/** Delays the right output a few milliseconds behind the left, which widens
    a voicing's image. The offset is fixed in milliseconds, so a preparation
    turns it into samples at the host rate. A zero offset passes the right
    channel through unchanged. */
class RightChannelOffset
{
public:
    explicit RightChannelOffset (int offsetMilliseconds) : offsetMs (offsetMilliseconds) {}

    /** Sizes the line for blocks of up to `maximumBlockSize` samples at `hostRate`. Allocates. */
    void prepare (double hostRate, size_t maximumBlockSize)
    {
        const auto d = (float) offsetMs * (float) hostRate / 1000.0f;

        // Room beyond the delay lets a block run through without wrapping.
        delay.setMaximumDelay ((int) std::trunc (d) + 4 * (int) maximumBlockSize);
        delay.setDelaySamples (d);
    }

    void process (float* right, size_t numSamples) noexcept { delay.processBlock (right, numSamples); }

    void reset() noexcept { delay.clear(); }

    int getOffsetMs() const noexcept { return offsetMs; }

private:
    const int offsetMs;
    Delay<float> delay;
};
