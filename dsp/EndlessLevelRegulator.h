#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

/** Keeps a lossless ("endless") feedback loop from growing without bound while
    sound keeps coming in.

    A loop that loses nothing adds every new input to what it holds, so fed
    without pause its level climbs for ever (about 3 dB per doubling of time).
    The regulator follows the loop's power and, only while it is above a
    ceiling, takes a tiny loss per pass: the level sinks at a rate proportional
    to how far it is above the ceiling (a few dB per second at most in normal
    use). The loop then settles slightly above the ceiling, like a very long
    finite decay, while anything below the ceiling, such as a held chord or a
    frozen burst, rings on untouched: the gain is then exactly 1.

    The level follower (50 ms) is kept well faster than the correction (0.25 s),
    so the regulation settles without pumping.
*/
class EndlessLevelRegulator
{
public:
    static constexpr double followSeconds = 0.05;
    static constexpr double correctionSeconds = 0.25;

    void prepare (double newSampleRate, size_t newBlockSize) noexcept
    {
        sampleRate = newSampleRate;
        const auto blockSize = (double) std::max ((size_t) 1, newBlockSize);
        followCoefficient = 1.0 - std::exp (-blockSize / (followSeconds * sampleRate));
        reset();
    }

    void reset() noexcept
    {
        power = 0.0;
        gain = 1.0f;
    }

    /** The loop level (RMS per channel) above which the loop starts to lose. */
    void setCeiling (float rms) noexcept { ceilingPower = std::max ((double) rms * rms, 1.0e-12); }

    /** Takes the loop's mean power per channel over the last block and the loop
        length in samples, and returns the gain per pass for the next block. */
    float update (double meanPower, double loopSamples) noexcept
    {
        if (std::isfinite (meanPower))
            power += followCoefficient * (meanPower - power);

        if (power <= ceilingPower)
            return gain = 1.0f;

        const auto excessDb = 10.0 * std::log10 (power / ceilingPower);
        const auto lossDbPerSecond = excessDb / correctionSeconds;
        const auto passesPerSecond = sampleRate / std::max (loopSamples, 1.0);
        gain = (float) std::pow (10.0, -lossDbPerSecond / passesPerSecond / 20.0);
        return gain;
    }

    float getGain() const noexcept { return gain; }

private:
    double sampleRate = 44100.0;
    double followCoefficient = 0.0;
    double ceilingPower = 1.0;
    double power = 0.0;
    float gain = 1.0f;
};
