#pragma once

#include "DelayLine.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

/** Owner of one delay line: sets its delay from a real number of samples,
    kept inside the buffer. */
template <typename SampleType>
class AbstractDelay
{
public:
    explicit AbstractDelay (std::unique_ptr<AbstractDelayLine<SampleType>> line)
        : delayLine (std::move (line)) {}

    virtual ~AbstractDelay() = default;

    AbstractDelay (AbstractDelay&&) noexcept = default;
    AbstractDelay& operator= (AbstractDelay&&) noexcept = default;

    /** One sample in, one sample out. */
    SampleType processSample (SampleType x) noexcept
    {
        delayLine->write (x);
        return delayLine->get();
    }

    /** Sets the delay from a real number of samples. A whole part below 1 or
        beyond the buffer is clamped to what the buffer holds (0 to length - 3),
        so a delay set while audio runs never grows the buffer. */
    void setDelaySamples (float samples) noexcept
    {
        const auto whole = floorOf (samples);
        auto n = std::isfinite (whole) ? (int) std::clamp (whole, -1.0f, 1.0e9f) : 0;
        const auto size = delayLine->size();

        if (n < 1 || n > size - 3)
            n = std::max (std::min (size - 3, n), 0);

        delay = { n, std::isfinite (whole) ? samples - whole : 0.0f };
        delayLine->setDelay (delay);
    }

    void setMaximumDelay (int maxSamples) { delayLine->setMaximumDelay (maxSamples); }

    void clear() noexcept { delayLine->clear(); }

    DelayValue delay;
    std::unique_ptr<AbstractDelayLine<SampleType>> delayLine;
};

/** A delay whose line type is known, so the ring's per-sample calls reach the
    line directly instead of through the virtual interface. */
template <typename SampleType, typename Line>
class TypedDelay : public AbstractDelay<SampleType>
{
public:
    TypedDelay()
        : AbstractDelay<SampleType> (std::make_unique<Line>()),
          line (static_cast<Line*> (this->delayLine.get())) {}

    /** The same as processSample. */
    SampleType processSampleDirect (SampleType x) noexcept
    {
        line->write (x);
        return line->get();
    }

    Line* line; // the object `delayLine` owns; moves with it
};

template <typename SampleType>
class Delay : public TypedDelay<SampleType, DelayLine<SampleType>>
{
};

template <typename SampleType>
class FractionalDelay : public TypedDelay<SampleType, FractionalDelayLine<SampleType>>
{
public:
    /** The same as setDelaySamples; the clamp keeps the delay inside the
        buffer, so the line's growth check can be skipped. */
    forcedinline void setDelaySamplesDirect (float samples) noexcept
    {
        const auto size = this->line->size();

        // The usual case, as the modulation sets it on every sample: well inside
        // the buffer, where the whole part is the truncation and no limit applies.
        if (samples >= 1.0f && samples < (float) (size - 3))
        {
            const auto n = (int) samples;
            this->delay = { n, samples - (float) n };
            this->line->setDelayInsideBuffer (this->delay);
            return;
        }

        const auto whole = floorOf (samples);
        auto n = std::isfinite (whole) ? (int) std::clamp (whole, -1.0f, 1.0e9f) : 0;

        if (n < 1 || n > size - 3)
            n = std::max (std::min (size - 3, n), 0);

        this->delay = { n, std::isfinite (whole) ? samples - whole : 0.0f };
        this->line->setDelayInsideBuffer (this->delay);
    }
};
