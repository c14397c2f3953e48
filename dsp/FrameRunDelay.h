#pragma once

#include "ChannelRunDelay.h"

#include <algorithm>
#include <vector>

/** The history of eight channels that share one delay, frame-major: each
    sample is a frame of eight floats, so that a run of frames is read and
    written as one contiguous piece and every frame is one vector operation.

    As in `ChannelRunDelay`, a run is written in place at the write position
    (`runToWrite`, then `finishWrite`) and read `delay` frames back from it.
*/
class FrameRunDelay
{
public:
    static constexpr int frameSize = 8;
    static constexpr int maximumRun = ChannelRunDelay<frameSize>::maximumRun;

    /** Room for delays up to `maxSamples` frames, read in runs of up to `maximumRun`; clears. Allocates. */
    void setMaximumDelay (int maxSamples)
    {
        maximumDelay = std::max (maxSamples, 0);
        length = maximumDelay + maximumRun + 3;
        position = 0;
        buffer.assign ((size_t) ((length + maximumRun) * frameSize), 0.0f); // a run written at the end may run over
        delay = std::min (delay, maximumDelay);
    }

    /** The whole-sample delay, kept inside the buffer (0 to the maximum). */
    void setDelay (int samples) noexcept { delay = std::clamp (samples, 0, maximumDelay); }
    int getDelay() const noexcept { return delay; }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }

    /** `n` frames, the first written `delaySamples` before the write position:
        in place where they lie in one piece (the usual case), else copied into `scratch`. */
    const float* view (int delaySamples, float* scratch, int n) const noexcept
    {
        auto start = position - delaySamples;

        if (start < 0)
            start += length;

        if (start + n <= length)
            return buffer.data() + start * frameSize;

        const auto first = length - start;
        ChannelRunDelay<frameSize>::copyRun (scratch, buffer.data() + start * frameSize, first * frameSize);
        ChannelRunDelay<frameSize>::copyRun (scratch + first * frameSize, buffer.data(), (n - first) * frameSize);
        return scratch;
    }

    /** Where the next run of frames is written in place (up to `maximumRun`, in one piece). */
    float* runToWrite() noexcept { return buffer.data() + position * frameSize; }

    /** Moves any part of the run just written that ran over the end to the start,
        and the write position on by `n` frames. */
    void finishWrite (int n) noexcept
    {
        const auto over = position + n - length;

        if (over > 0)
            ChannelRunDelay<frameSize>::copyRun (buffer.data(), buffer.data() + length * frameSize, over * frameSize);

        position += n;

        if (position >= length)
            position -= length;
    }

private:
    std::vector<float> buffer;
    int length = 0;
    int position = 0;
    int maximumDelay = 0;
    int delay = 0;
};
