#pragma once

#include "DelayLine.h"
#include "RandomSource.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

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

        for (auto& flip : polarityFlips)
            flip = random.nextBool();
    }

    /** Sizes each line for the largest delay that `maximumDelayRange` and
        `maximumRingDelay` allow. Allocates when a line grows. */
    void refreshMaximumDelayRangeSize()
    {
        for (int i = 0; i < numChannels; ++i)
        {
            const auto m = maximumDelayFor (i);
            auto& line = delayLines[(size_t) i];

            line.maximumDelay = m;
            line.buffer.resize ((size_t) std::max (m + 2, 3), SampleType (0));
            line.writePosition = std::min (line.writePosition, line.size() - 1);
        }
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
            delayLines[(size_t) i].setDelay ({ delayTimes[(size_t) i], 0.0f });
        }
    }

    /** One sample of every channel, in place. */
    void process (Frame& x) noexcept
    {
        for (size_t i = 0; i < (size_t) numChannels; ++i)
        {
            auto& line = delayLines[i];
            const auto y = line.get();
            line.write (x[i]);
            x[i] = y;
        }

        mix (x);

        for (size_t i = 0; i < (size_t) numChannels; ++i)
            if (polarityFlips[i])
                x[i] = -x[i];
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
        for (auto& line : delayLines)
            line.clear();
    }

    int delayRange = 16;
    int maximumDelayRange = 32;
    float ringDelay = 10.0f;
    float maximumRingDelay = 12.0f;
    std::array<DelayLine<SampleType>, (size_t) numChannels> delayLines;
    std::array<int, (size_t) numChannels> delayTimes {};
    std::array<bool, (size_t) numChannels> polarityFlips {};
    float spreadFactor = 0.04f;

private:
    int maximumDelayFor (int channel) const noexcept
    {
        return (int) std::trunc ((float) maximumDelayRange * (float) (channel + 1) / 8.0f)
             + (int) std::trunc ((float) channel * spreadFactor * maximumRingDelay);
    }
};
