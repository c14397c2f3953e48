#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

/** A delay of the same whole number of samples on several channels at once,
    kept as one buffer of interleaved frames with one write position, so that a
    ring writes and reads all its channels with one piece of bookkeeping.

    The write position runs backwards: a read right after a write returns the
    frame written `delay` writes ago (a delay of 0 returns the frame just written).
*/
template <typename SampleType, size_t numChannels>
class FrameDelay
{
public:
    using Frame = std::array<SampleType, numChannels>;

    /** Room for delays up to `maxSamples` (plus the headroom the rings' clamping
        expects); clears the buffer. Allocates. */
    void setMaximumDelay (int maxSamples)
    {
        numFrames = std::max (maxSamples, 0) + 3;
        buffer.assign ((size_t) numFrames * numChannels, SampleType (0));
        writeFrame = 0;
        delay = std::min (delay, numFrames - 3);
    }

    /** A whole number of samples, kept inside the buffer (0 to length - 3). */
    void setDelay (int samples) noexcept { delay = std::clamp (samples, 0, std::max (numFrames - 3, 0)); }
    int getDelay() const noexcept { return delay; }

    /** Frames the buffer holds: the longest delay it takes is this less 3. */
    int size() const noexcept { return numFrames; }

    const SampleType* read() const noexcept
    {
        auto frame = writeFrame + delay;

        if (frame >= numFrames)
            frame -= numFrames;

        return buffer.data() + (size_t) frame * numChannels;
    }

    void write (const Frame& x) noexcept
    {
        writeFrame = (writeFrame == 0 ? numFrames : writeFrame) - 1;
        std::copy (x.begin(), x.end(), buffer.data() + (size_t) writeFrame * numChannels);
    }

    void clear() noexcept { std::fill (buffer.begin(), buffer.end(), SampleType (0)); }

private:
    std::vector<SampleType> buffer;
    int numFrames = 0;
    int writeFrame = 0;
    int delay = 0;
};
