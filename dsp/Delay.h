#pragma once

#include "DelayLine.h"

#include <algorithm>
#include <cmath>

/** std::floor for a float, without the library call that it becomes on a
    plain SSE2 target: the same value for every input (beyond 2^23 every float
    is whole already; NaN and infinities go to std::floor). */
inline float floorOf (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return std::floor (x);

    const auto t = (float) (int) x;
    return t > x ? t - 1.0f : t;
}

/** The delay a real number of samples asks of a line `lineSize` samples long:
    a whole part below 1 or beyond the buffer is clamped to what the buffer
    holds (0 to length - 3), so that a delay set while audio runs never grows
    the buffer; what is not a number becomes no delay. */
inline DelayValue delayInsideBuffer (float samples, int lineSize) noexcept
{
    const auto whole = floorOf (samples);
    auto n = std::isfinite (whole) ? (int) std::clamp (whole, -1.0f, 1.0e9f) : 0;

    if (n < 1 || n > lineSize - 3)
        n = std::max (std::min (lineSize - 3, n), 0);

    return { n, std::isfinite (whole) ? samples - whole : 0.0f };
}

/** One delay line with its delay set in samples: `Delay` reads whole samples,
    `FractionalDelay` interpolates between two (first-order allpass). The line
    is sized by `setMaximumDelay`, which allocates; nothing else does. */
template <typename Line>
class DelayOfLine
{
public:
    using SampleType = typename Line::SampleType;

    /** One sample in, one sample out. */
    SampleType processSample (SampleType x) noexcept
    {
        line.write (x);
        return line.get();
    }

    /** `processSample` for every sample of a block, in place, at the delay set. */
    void processBlock (SampleType* samples, size_t numSamples) noexcept { line.processBlock (samples, numSamples); }

    /** Sets the delay from a real number of samples, kept inside the buffer. */
    void setDelaySamples (float samples) noexcept
    {
        delay = delayInsideBuffer (samples, line.size());
        line.setDelay (delay);
    }

    /** The same as setDelaySamples for a line that interpolates, without the
        line's growth check (the delay is inside the buffer already). The
        usual case, as a glide sets it on every sample, is well inside the
        buffer, where the whole part is the truncation and no limit applies. */
    void setDelaySamplesDirect (float samples) noexcept
    {
        if (samples >= 1.0f && samples < (float) (line.size() - 3))
        {
            const auto n = (int) samples;
            delay = { n, samples - (float) n };
        }
        else
        {
            delay = delayInsideBuffer (samples, line.size());
        }

        line.setDelayInsideBuffer (delay);
    }

    /** Sizes the line for delays up to `maxSamples` and clears it. Allocates. */
    void setMaximumDelay (int maxSamples) { line.setMaximumDelay (maxSamples); }

    void clear() noexcept { line.clear(); }

    /** The delay as set (before the line's interpolation borrows a sample). */
    DelayValue getDelay() const noexcept { return delay; }

    /** Samples the line holds. */
    int getBufferSize() const noexcept { return line.size(); }

private:
    DelayValue delay;
    Line line;
};

template <typename SampleType>
using Delay = DelayOfLine<DelayLine<SampleType>>;

template <typename SampleType>
using FractionalDelay = DelayOfLine<FractionalDelayLine<SampleType>>;
