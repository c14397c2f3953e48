#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** Where the diffusors get their random numbers.

    In the product every generator is seeded from the system, so no two
    instances (and no two preparations of one instance) diffuse alike. Tests
    fix the seed: every generator of a stream then starts from the same seed,
    which makes the draws independent of how often and in which order the
    diffusors were prepared before.
*/
class RandomSource
{
public:
    enum class Stream : juce::int64
    {
        delayJitter = 1,
        polarityFlips = 2
    };

    /** A generator for one stream: system-seeded, or from the fixed seed if one is set. */
    static juce::Random create (Stream stream) noexcept
    {
        juce::Random random;

        if (hasFixedSeed.load (std::memory_order_relaxed))
            random.setSeed (fixedSeed.load (std::memory_order_relaxed) * 7919 + (juce::int64) stream);
        else
            random.setSeedRandomly();

        return random;
    }

    static void setFixedSeed (juce::int64 seed) noexcept
    {
        fixedSeed.store (seed, std::memory_order_relaxed);
        hasFixedSeed.store (true, std::memory_order_relaxed);
    }

    static void useSystemSeed() noexcept { hasFixedSeed.store (false, std::memory_order_relaxed); }

    static bool isSeedFixed() noexcept { return hasFixedSeed.load (std::memory_order_relaxed); }

    /** Fixes the seed for the lifetime of the object, then returns to system seeding. */
    struct ScopedFixedSeed
    {
        explicit ScopedFixedSeed (juce::int64 seed) noexcept { setFixedSeed (seed); }
        ~ScopedFixedSeed() { useSystemSeed(); }

        ScopedFixedSeed (const ScopedFixedSeed&) = delete;
        ScopedFixedSeed& operator= (const ScopedFixedSeed&) = delete;
    };

private:
    static inline std::atomic<bool> hasFixedSeed { false };
    static inline std::atomic<juce::int64> fixedSeed { 0 };
};
