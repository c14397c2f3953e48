#pragma once

#include "FloatCompare.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

/** How a reverb ring takes new lengths (its ring delay and its diffusor range)
    without a click. A ring that holds sound fades its feedback to zero, applies
    the lengths there and fades back in; a ring that holds no sound yet (after a
    preparation or a reset) applies them at once, when the next block starts.

    The ring asks `beginBlock` at the start of each block and `next` for the
    fade gain of each sample; both call the ring's `apply (delay, range)` when
    the moment has come. The lengths last applied are remembered, so that a
    request that changes nothing starts no fade and re-sent values never dip
    the tail.
*/
template <typename SampleType>
class RingChangeFade
{
public:
    /** What a ring reports as applied right after a preparation: no length it
        asks for is taken as already there, so the first block applies all. */
    static constexpr float unknownLength = 10.0f;

    void prepare (double sampleRate, double fadeSeconds)
    {
        gain.reset ((int) std::floor (sampleRate * fadeSeconds));
        gain.setCurrentAndTargetValue (SampleType (1));
        holdsSound = false;
    }

    /** The ring was silenced: the next sound starts on the requested lengths. */
    void silence() noexcept { holdsSound = false; }

    void requestDelay (float delay) noexcept
    {
        requested.delay = delay;
        startFadeIfNeeded();
    }

    void requestRange (float range) noexcept
    {
        requested.range = range;
        startFadeIfNeeded();
    }

    /** Lengths that the ring has applied itself, outside the fade (as a preparation does). */
    void appliedDirectly (float delay, float range) noexcept
    {
        requested = applied = { delay, range };
    }

    /** At the start of a block. Until sound first enters nothing can click, so
        requested lengths apply at once; `blockHasSound` is asked only then.
        Returns true if the ring held no sound before this block. */
    template <typename HasSound, typename Apply>
    bool beginBlock (HasSound&& blockHasSound, Apply&& apply)
    {
        if (holdsSound)
            return false;

        if (gain.getTargetValue() == SampleType (0))
        {
            applyRequested (apply);
            gain.setCurrentAndTargetValue (SampleType (1));
        }

        holdsSound = blockHasSound();
        return true;
    }

    /** The fade gain of the next sample; applies the requested lengths when it reaches zero. */
    template <typename Apply>
    SampleType next (Apply&& apply)
    {
        const auto g = gain.getNextValue();

        if (g == SampleType (0))
            applyRequested (apply);

        return g;
    }

    /** Lengths that the fade has let through and the ring has still to apply. */
    struct Change
    {
        bool due = false, newDelay = false, newRange = false;
        float delay = 0.0f, range = 0.0f;
    };

    /** Cuts a ring's block of `numSamples` into runs and writes each run's
        fade gains to `fades` (room for the longest run): `processRun (offset,
        length)` for each run, at most `maximumRunLength()` long, what a run
        reads from the ring delays having been written by earlier runs. A fade
        that reaches zero ends its run there, and `applyLengths` (called as
        `beginBlock`'s `apply` is) runs before the next one, so that the new
        lengths apply from that sample on (its gain is carried over to the next
        run's first). */
    template <typename MaximumRunLength, typename ProcessRun, typename ApplyLengths>
    forcedinline void forEachRun (size_t numSamples, SampleType* fades, MaximumRunLength&& maximumRunLength,
                                  ProcessRun&& processRun, ApplyLengths&& applyLengths)
    {
        size_t done = 0;
        bool carried = false;

        while (done < numSamples)
        {
            const auto n = std::min (numSamples - done, (size_t) maximumRunLength());
            const auto first = carried ? (size_t) 1 : (size_t) 0;
            Change change;
            const auto written = first + nextGains (fades + first, n - first, change);

            if (change.due)
            {
                const auto zeroAt = written - 1;

                if (zeroAt > 0)
                    processRun (done, (int) zeroAt);

                applyLengths (change.newDelay, change.newRange, change.delay, change.range);
                fades[0] = fades[zeroAt];
                carried = true;
                done += zeroAt;
                continue;
            }

            processRun (done, (int) n);
            carried = false;
            done += n;
        }
    }

    /** The fade gains of up to `n` samples, as `next` gives them one by one.
        Stops at the sample where the fade reaches zero, which is then the last
        one written: the ring applies `change` before it processes that sample.
        Returns how many gains were written. */
    size_t nextGains (SampleType* gains, size_t n, Change& change)
    {
        if (! gain.isSmoothing() && gain.getTargetValue() != SampleType (0))
        {
            std::fill (gains, gains + n, gain.getTargetValue());
            return n;
        }

        for (size_t i = 0; i < n; ++i)
        {
            gains[i] = gain.getNextValue();

            if (gains[i] == SampleType (0))
            {
                applyRequested ([&change] (bool newDelay, bool newRange, float delay, float range)
                                {
                                    change = { true, newDelay, newRange, delay, range };
                                });
                return i + 1;
            }
        }

        return n;
    }

    /** True while the fade moves: the gain is below 1 or about to be. */
    bool isFading() const noexcept { return gain.isSmoothing(); }
    bool isHoldingSound() const noexcept { return holdsSound; }
    SampleType getGain() const noexcept { return gain.getCurrentValue(); }

    /** Withdraws a request that has not reached the fade's zero yet. */
    void cancel() noexcept { gain.setTargetValue (SampleType (1)); }

    float getRequestedDelay() const noexcept { return requested.delay; }
    float getRequestedRange() const noexcept { return requested.range; }
    float getAppliedDelay() const noexcept { return applied.delay; }
    float getAppliedRange() const noexcept { return applied.range; }

private:
    struct Lengths
    {
        float delay = unknownLength, range = unknownLength;
    };

    void startFadeIfNeeded() noexcept
    {
        if (std::abs (requested.delay - applied.delay) < 1.0e-3f && std::abs (requested.range - applied.range) < 0.5f)
            return;

        gain.setTargetValue (SampleType (0));
    }

    /** Whatever was requested is applied, and the feedback always fades back
        in: a request that turned out to change nothing must not leave the ring
        switched off. */
    template <typename Apply>
    void applyRequested (Apply&& apply)
    {
        const auto newDelay = ! lumo::approximatelyEqual (applied.delay, requested.delay);
        const auto newRange = ! lumo::approximatelyEqual (applied.range, requested.range);

        apply (newDelay, newRange, requested.delay, requested.range);

        if (newDelay)
            applied.delay = requested.delay;

        if (newRange)
            applied.range = requested.range;

        gain.setTargetValue (SampleType (1));
    }

    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> gain;
    Lengths requested, applied;
    bool holdsSound = false;
};
