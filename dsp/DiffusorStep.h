#pragma once

#include "RandomSource.h"
#include "SimdFloat4.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

/** The mixing stage of the reverb rings: every channel is delayed by its own
    short delay, the eight results are mixed by an orthonormal 8 x 8 Hadamard
    matrix, and a random subset of the outputs is inverted.

    The delays rise in equal steps over `delayRange` samples, each shifted by a
    share (`spreadFactor`) of the owning ring's delay and by a random jitter that
    is drawn anew on every refresh. The sign pattern is drawn on every prepare.
*/
template <typename SampleType, int numChannels>
class DiffusorStep
{
    static_assert (numChannels == 8, "the Hadamard mix is written out for eight channels");

public:
    using Frame = std::array<SampleType, (size_t) numChannels>;

    /** 1 / sqrt (8): scales the Hadamard matrix so that it keeps energy. */
    static constexpr SampleType hadamardScale = SampleType (0.35355338);

    /** Raises both maxima by one sample, sizes the lines and draws delays and signs. */
    void prepare (const juce::dsp::ProcessSpec&)
    {
        maximumDelayRange = maximumDelayRange + 1;
        refreshMaximumDelayRangeSize();
        maximumRingDelay = std::trunc (maximumRingDelay) + 1.0f;
        refreshMaximumDelayRangeSize();
        refreshDelayTimes();

        auto random = RandomSource::create (RandomSource::Stream::polarityFlips);

        std::array<bool, (size_t) numChannels> flips {};

        for (auto& flip : flips)
            flip = random.nextBool();

        setPolarityFlips (flips);
    }

    /** The outputs to invert. */
    void setPolarityFlips (const std::array<bool, (size_t) numChannels>& flips) noexcept
    {
        polarityFlips = flips;

        for (size_t i = 0; i < (size_t) numChannels; ++i)
            signs[i] = flips[i] ? SampleType (-1) : SampleType (1);
    }

    /** Sizes the delays for the largest delay that `maximumDelayRange` and
        `maximumRingDelay` allow each channel. Allocates when the buffer grows. */
    void refreshMaximumDelayRangeSize()
    {
        int frames = 3;

        for (int i = 0; i < numChannels; ++i)
        {
            maximumDelays[(size_t) i] = maximumDelayFor (i);
            frames = std::max (frames, maximumDelays[(size_t) i] + 2);
        }

        resizeFrames (frames);
    }

    /** Sizes the lines for diffusor ranges up to `samples`. Allocates when a line grows. */
    void setMaximumRange (int samples)
    {
        maximumDelayRange = samples;
        refreshMaximumDelayRangeSize();
    }

    /** Sizes the lines for owning-ring delays up to `samples`. Allocates when a line grows. */
    void setMaximumRingDelay (float samples)
    {
        maximumRingDelay = samples;
        refreshMaximumDelayRangeSize();
    }

    /** A new range (the spread of the eight delays); draws new jitter. */
    void setRange (int samples)
    {
        delayRange = samples;
        refreshDelayTimes();
    }

    /** The owning ring's delay, which shifts the channels apart; draws new jitter. */
    void setRingDelay (float samples)
    {
        ringDelay = samples;
        refreshDelayTimes();
    }

    /** Draws new jitter and sets every channel's delay. */
    void refreshDelayTimes()
    {
        auto random = RandomSource::create (RandomSource::Stream::delayJitter);
        const auto jitterRange = std::max (delayRange / 8, 0);

        for (int i = 0; i < numChannels; ++i)
        {
            const auto base = (int) std::trunc ((float) delayRange * (float) i / 8.0f);
            const auto offset = (int) std::trunc ((float) i * spreadFactor * ringDelay);
            const auto jitter = std::max (jitterRange > 0 ? random.nextInt (jitterRange) : 0, 1);

            delayTimes[(size_t) i] = base + offset + jitter;
        }

        fitDelayTimes();
    }

    /** Sets the channels' delays directly (a drawn set is replaced until the next refresh). */
    void setDelayTimes (const std::array<int, (size_t) numChannels>& times)
    {
        delayTimes = times;
        fitDelayTimes();
    }

    /** One sample of every channel, in place. Each channel reads its delayed
        sample before the new one is written, so it is `delayTimes` + 1 samples late. */
    void process (Frame& x) noexcept
    {
        auto* base = buffer.data();
        Frame y;

        for (size_t i = 0; i < (size_t) numChannels; ++i)
        {
            auto frame = writeFrame + delayTimes[i];

            if (frame >= numFrames)
                frame -= numFrames;

            y[i] = base[(size_t) frame * (size_t) numChannels + i];
        }

        writeFrame = (writeFrame == 0 ? numFrames : writeFrame) - 1;
        std::copy (x.begin(), x.end(), base + (size_t) writeFrame * (size_t) numChannels);

        // Mixed, then inverted where the signs say (a product with -1 or 1 is exact).
        (hadamard8 (SimdFloat8::load (y.data()), hadamardScale) * SimdFloat8::load (signs.data())).store (x.data());
    }

    /** The Sylvester-ordered Hadamard matrix of order 8, scaled to be orthonormal,
        as three stages of butterflies. */
    static void mix (Frame& x) noexcept
    {
        const auto a0 = x[0] + x[1], b0 = x[0] - x[1];
        const auto a1 = x[2] + x[3], b1 = x[2] - x[3];
        const auto a2 = x[4] + x[5], b2 = x[4] - x[5];
        const auto a3 = x[6] + x[7], b3 = x[6] - x[7];

        const auto u = a0 + a1, v = a2 + a3, p = a0 - a1, q = a2 - a3;
        const auto s = b0 + b1, t = b2 + b3, m = b0 - b1, n = b2 - b3;

        x[0] = (u + v) * hadamardScale;
        x[1] = (s + t) * hadamardScale;
        x[2] = (p + q) * hadamardScale;
        x[3] = (m + n) * hadamardScale;
        x[4] = (u - v) * hadamardScale;
        x[5] = (s - t) * hadamardScale;
        x[6] = (p - q) * hadamardScale;
        x[7] = (m - n) * hadamardScale;
    }

    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), SampleType (0));
    }

    int delayRange = 16;
    int maximumDelayRange = 32;
    float ringDelay = 10.0f;
    float maximumRingDelay = 12.0f;
    std::array<int, (size_t) numChannels> delayTimes {};
    std::array<int, (size_t) numChannels> maximumDelays {}; // the largest delay each channel is sized for
    std::array<bool, (size_t) numChannels> polarityFlips {}; // set through setPolarityFlips
    float spreadFactor = 0.04f;

private:
    std::array<SampleType, (size_t) numChannels> signs { 1, 1, 1, 1, 1, 1, 1, 1 };

    /** The channels' delays in frames of all eight channels, with one write position. */
    std::vector<SampleType> buffer;
    int numFrames = 0;
    int writeFrame = 0;

    /** A new length clears the delays (allocates when it grows). */
    void resizeFrames (int frames)
    {
        if (frames == numFrames)
            return;

        numFrames = frames;
        buffer.assign ((size_t) frames * (size_t) numChannels, SampleType (0));
        writeFrame = 0;
    }

    /** A delay beyond the sized maximum grows the buffer, as the owners size them in advance. */
    void fitDelayTimes()
    {
        int frames = numFrames;

        for (size_t i = 0; i < (size_t) numChannels; ++i)
        {
            if (delayTimes[i] >= maximumDelays[i])
            {
                maximumDelays[i] = delayTimes[i] + 1;
                frames = std::max (frames, delayTimes[i] + 3);
            }
        }

        resizeFrames (frames);
    }

    int maximumDelayFor (int channel) const noexcept
    {
        return (int) std::trunc ((float) maximumDelayRange * (float) (channel + 1) / 8.0f)
             + (int) std::trunc ((float) channel * spreadFactor * maximumRingDelay);
    }
};
