#pragma once

#include "SimdFloat4.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

/** The histories of several channels, each one contiguous circular buffer
    running forwards in time, so that the rings read and write whole runs of
    samples per channel (a copy of one or two pieces) instead of one sample
    at a time.

    A run is written in place at the write position (`runToWrite`, then
    `finishWrite`) without moving it; `advance` moves every channel on once all
    of them are written. A read `delay` samples back
    starts at the sample written `delay` samples before the write position:
    with `delay` at least the run's length it reads only what earlier runs
    wrote, with less it reads into the run just written.

    The rings' equal ring delays are one whole-sample `delay` shared by all
    channels (`setDelay`); any channel can also be read at a delay of its own.
*/
template <size_t numChannels>
class ChannelRunDelay
{
public:
    /** The longest run the rings read or write at once. */
    static constexpr int maximumRun = 32;

    /** Room on every channel for delays up to `maxSamples`; clears. Allocates. */
    void setMaximumDelay (int maxSamples)
    {
        std::array<int, numChannels> m;
        m.fill (maxSamples);
        setMaximumDelays (m);
    }

    /** Room for delays up to `maxSamples[c]` on channel c (and the neighbour an
        interpolated read takes), each read in runs of up to `maximumRun`; clears. Allocates. */
    void setMaximumDelays (const std::array<int, numChannels>& maxSamples)
    {
        size_t total = 0;

        for (size_t c = 0; c < numChannels; ++c)
        {
            maximumDelays[c] = std::max (maxSamples[c], 0);
            lengths[c] = maximumDelays[c] + maximumRun + 3;
            offsets[c] = total;
            positions[c] = 0;
            total += (size_t) (lengths[c] + maximumRun); // a run written at the end may run over
        }

        buffer.assign (total, 0.0f);
        delay = std::min (delay, *std::min_element (maximumDelays.begin(), maximumDelays.end()));
    }

    /** The shared whole-sample delay, kept inside the buffers (0 to the smallest maximum). */
    void setDelay (int samples) noexcept
    {
        delay = std::clamp (samples, 0, *std::min_element (maximumDelays.begin(), maximumDelays.end()));
    }

    int getDelay() const noexcept { return delay; }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    /** `n` samples of channel c into `destination`, the first written `delaySamples` before the write position. */
    void read (size_t c, int delaySamples, float* destination, int n) const noexcept
    {
        const auto length = lengths[c];
        auto start = positions[c] - delaySamples;

        if (start < 0)
            start += length;

        const auto* data = buffer.data() + offsets[c];
        const auto first = std::min (n, length - start);
        copyRun (destination, data + start, first);

        if (first < n)
            copyRun (destination + first, data, n - first);
    }

    /** The same `n` samples as `read`, in place where they lie in one piece
        (the usual case); only a run that wraps is copied into `scratch`. */
    const float* view (size_t c, int delaySamples, float* scratch, int n) const noexcept
    {
        auto start = positions[c] - delaySamples;

        if (start < 0)
            start += lengths[c];

        if (start + n <= lengths[c])
            return buffer.data() + offsets[c] + start;

        read (c, delaySamples, scratch, n);
        return scratch;
    }

    /** Where the next run of channel c is written in place (up to `maximumRun`
        samples, in one piece); `finishWrite` then moves any part that ran over
        the end of the history to its start. */
    float* runToWrite (size_t c) noexcept { return buffer.data() + offsets[c] + positions[c]; }

    void finishWrite (size_t c, int n) noexcept
    {
        const auto over = positions[c] + n - lengths[c];

        if (over > 0)
        {
            auto* data = buffer.data() + offsets[c];
            copyRun (data, data + lengths[c], over);
        }
    }

    /** Moves every channel's write position on by `n` samples. */
    void advance (int n) noexcept
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            positions[c] += n;

            if (positions[c] >= lengths[c])
                positions[c] -= lengths[c];
        }
    }

    /** Raw access for reads that move their delay per sample: channel c's buffer,
        its length and its write position. */
    const float* data (size_t c) const noexcept { return buffer.data() + offsets[c]; }
    int length (size_t c) const noexcept { return lengths[c]; }
    int position (size_t c) const noexcept { return positions[c]; }

    /** A short copy, inline: the runs are too short to pay for a library call. */
    static void copyRun (float* destination, const float* source, int n) noexcept
    {
       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return copyRunAvx (destination, source, n);
       #endif

        int k = 0;

        for (; k + 4 <= n; k += 4)
            SimdFloat4::load (source + k).store (destination + k);

        for (; k < n; ++k)
            destination[k] = source[k];
    }

private:
    std::vector<float> buffer;
    std::array<size_t, numChannels> offsets {};
    std::array<int, numChannels> lengths {};
    std::array<int, numChannels> positions {};
    std::array<int, numChannels> maximumDelays {};
    int delay = 0;
};
