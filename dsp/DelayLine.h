#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

/** A delay as whole samples plus a fraction of a sample. */
struct DelayValue
{
    int samples = 0;
    float fraction = 0.0f;
};

/** Single-channel circular buffer, what both kinds of delay line share. The
    write position runs backwards, so a read right after a write at delay d
    returns the sample written d writes ago (a delay of 0 returns the sample
    just written). */
template <typename Sample>
class DelayBuffer
{
public:
    using SampleType = Sample;

    void write (SampleType x) noexcept
    {
        writePosition = (writePosition == 0 ? (int) buffer.size() : writePosition) - 1;
        buffer[(size_t) writePosition] = x;
    }

    /** Resizes and clears the buffer so that it holds delays up to `maxSamples`
        whole samples, plus the neighbour that interpolation reads and the
        headroom that keeps `setDelaySamples` from ever growing it. */
    void setMaximumDelay (int maxSamples)
    {
        maxSamples = std::max (maxSamples, 0);
        maximumDelay = maxSamples + 1;
        buffer.assign ((size_t) (maxSamples + 3), SampleType (0));
        writePosition = 0;
    }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), SampleType (0)); }

    int size() const noexcept { return (int) buffer.size(); }

protected:
    ~DelayBuffer() = default;

    int maximumDelay = 0;
    DelayValue delay;
    std::vector<SampleType> buffer;
    int writePosition = 0;

    /** Stores a delay, growing the buffer if it does not fit yet. Growing
        allocates, so the owners size their lines when they are prepared. */
    void storeDelay (DelayValue d)
    {
        if (d.samples >= maximumDelay)
        {
            maximumDelay = d.samples + 1;
            buffer.resize ((size_t) std::max (d.samples + 3, 3), SampleType (0));
            writePosition = std::min (writePosition, (int) buffer.size() - 1);
        }

        delay = d;
    }
};

/** Delay line without interpolation. */
template <typename SampleType>
class DelayLine final : public DelayBuffer<SampleType>
{
public:
    /** Stores a delay, growing the buffer if it does not fit yet (allocating). */
    void setDelay (DelayValue d) { this->storeDelay (d); }

    SampleType get() noexcept
    {
        // Both the delay and the write position lie inside the buffer, so one
        // wrap is enough (and much cheaper than a division per sample).
        const auto size = (int) this->buffer.size();
        auto index = this->delay.samples + this->writePosition;

        if (index >= size)
            index -= size;

        return this->buffer[(size_t) index];
    }

    /** write() and get() for every sample of a block, in place: the same
        samples, with the wraps checked once per run instead of on every one. */
    void processBlock (SampleType* samples, size_t numSamples) noexcept
    {
        const auto size = (int) this->buffer.size();
        const auto d = this->delay.samples;
        auto* data = this->buffer.data();

        for (size_t i = 0; i < numSamples;)
        {
            // Writes at w - 1 down to w - run; the first `wrapped` reads lie
            // beyond the end of the buffer and wrap to below the writes (never
            // written in this run), the others d above them.
            const auto w = this->writePosition == 0 ? size : this->writePosition;
            const auto run = (int) std::min ((size_t) w, numSamples - i);
            const auto wrapped = std::clamp (w + d - size, 0, run);
            auto* x = samples + i;
            int j = 0;

            for (; j < wrapped; ++j)
            {
                const auto wp = w - 1 - j;
                data[wp] = x[j];
                x[j] = data[wp + d - size];
            }

            for (; j < run; ++j)
            {
                const auto wp = w - 1 - j;
                data[wp] = x[j];
                x[j] = data[wp + d];
            }

            this->writePosition = w - run;
            i += (size_t) run;
        }
    }
};

/** Delay line with first-order allpass (Thiran) interpolation between two
    neighbouring samples. The fraction is kept in [0.618, 1.618) by borrowing a
    whole sample where one is available, which keeps the allpass pole well
    inside the unit circle. */
template <typename SampleType>
class FractionalDelayLine final : public DelayBuffer<SampleType>
{
public:
    /** Stores a delay, growing the buffer if it does not fit yet (allocating). */
    void setDelay (DelayValue d)
    {
        this->storeDelay (d);
        setDelayInsideBuffer (d);
    }

    /** For a delay that already fits the buffer, as the modulation sets one
        on every sample: no growth check, only the interpolation's share. */
    void setDelayInsideBuffer (DelayValue d) noexcept
    {
        auto stored = d;

        if (stored.fraction < 0.618f && stored.samples > 0)
            stored = { stored.samples - 1, stored.fraction + 1.0f };

        this->delay = stored;
        alpha = (1.0f - stored.fraction) / (1.0f + stored.fraction);
    }

    SampleType get() noexcept
    {
        const auto size = (int) this->buffer.size();
        auto i1 = this->writePosition + this->delay.samples;
        auto i2 = i1 + 1;

        if (i2 >= size)
        {
            i2 -= size;
            i1 = i1 >= size ? i1 - size : i1;
        }

        auto y = this->buffer[(size_t) i1];

        if (this->delay.fraction != 0.0f)
            y = (y - lastOutput) * alpha + this->buffer[(size_t) i2];

        lastOutput = y;
        return y;
    }

    /** write() and get() for every sample of a block, in place, at a delay
        that stays as it is: the same arithmetic, with the wraps checked once
        per run of samples instead of on every one. */
    void processBlock (SampleType* samples, size_t numSamples) noexcept
    {
        const auto size = (int) this->buffer.size();
        const auto d = this->delay.samples;
        auto* data = this->buffer.data();

        for (size_t i = 0; i < numSamples;)
        {
            const auto w = this->writePosition == 0 ? size : this->writePosition;

            // While the read positions would wrap, one sample the usual way.
            if (w + d + 1 > size)
            {
                this->write (samples[i]);
                samples[i] = get();
                ++i;
                continue;
            }

            // Writes at w - 1 down to w - run, reads at most d + 1 above them.
            const auto run = (int) std::min ((size_t) w, numSamples - i);
            auto* x = samples + i;
            auto y = lastOutput;

            if (this->delay.fraction != 0.0f)
            {
                for (int j = 0; j < run; ++j)
                {
                    const auto wp = w - 1 - j;
                    data[wp] = x[j];
                    y = (data[wp + d] - y) * alpha + data[wp + d + 1];
                    x[j] = y;
                }
            }
            else
            {
                for (int j = 0; j < run; ++j)
                {
                    const auto wp = w - 1 - j;
                    data[wp] = x[j];
                    y = data[wp + d];
                    x[j] = y;
                }
            }

            lastOutput = y;
            this->writePosition = w - run;
            i += (size_t) run;
        }
    }

private:
    float alpha = 0.0f;
    SampleType lastOutput = 0;
};
