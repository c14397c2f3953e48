#pragma once

#include <juce_dsp/juce_dsp.h>

#include "SimdFloat4.h"

#include <cmath>
#include <type_traits>
#include <vector>

/** A function sampled at equal steps and read with linear interpolation:
    the same table and the same arithmetic as juce::dsp::LookupTableTransform
    (so the same values to the bit), with the table open to reads of several
    values at once. */
template <typename FloatType>
class WaveTable
{
public:
    /** `numPoints` values of `function` from `minInput` to `maxInput` (allocates). */
    template <typename Function>
    void initialise (Function&& function, FloatType minInput, FloatType maxInput, size_t numPoints)
    {
        minInputValue = minInput;
        maxInputValue = maxInput;
        scaler = FloatType (numPoints - 1) / (maxInput - minInput);
        offset = -minInput * scaler;
        values.resize (numPoints + 1);

        for (size_t i = 0; i < numPoints; ++i)
            values[i] = function (juce::jlimit (minInput, maxInput,
                                                juce::jmap (FloatType (i), FloatType (0), FloatType (numPoints - 1), minInput, maxInput)));

        // The guard point repeats the last one, so a read at the top end stays inside.
        values[numPoints] = values[numPoints - 1];
    }

    /** The interpolated value at `x`, limited to the table's input range. */
    FloatType operator() (FloatType x) const noexcept
    {
        return atIndex (scaler * juce::jlimit (minInputValue, maxInputValue, x) + offset);
    }

    /** `n` values at once: out[k] = (*this) (x[k]). */
    void process (const FloatType* x, FloatType* out, size_t n) const noexcept
    {
        size_t done = 0;

       #if LUMO_SIMD_SSE2
        if constexpr (std::is_same_v<FloatType, float>)
        {
            done = n - n % 4;
            const auto lo = _mm_set1_ps (minInputValue), hi = _mm_set1_ps (maxInputValue);
            const auto scale = _mm_set1_ps (scaler), shift = _mm_set1_ps (offset);
            alignas (16) int whole[4];
            alignas (16) float x0[4], x1[4];

            for (size_t k = 0; k < done; k += 4)
            {
                const auto limited = _mm_max_ps (lo, _mm_min_ps (hi, _mm_loadu_ps (x + k)));
                const auto index = _mm_add_ps (_mm_mul_ps (scale, limited), shift);
                const auto i = _mm_cvttps_epi32 (index);
                const auto f = _mm_sub_ps (index, _mm_cvtepi32_ps (i));
                _mm_store_si128 (reinterpret_cast<__m128i*> (whole), i);

                for (int j = 0; j < 4; ++j)
                {
                    x0[j] = values[(size_t) whole[j]];
                    x1[j] = values[(size_t) whole[j] + 1];
                }

                const auto a = _mm_load_ps (x0);
                _mm_storeu_ps (out + k, _mm_add_ps (a, _mm_mul_ps (f, _mm_sub_ps (_mm_load_ps (x1), a))));
            }
        }
       #endif

        for (size_t k = done; k < n; ++k)
            out[k] = (*this) (x[k]);
    }

private:
    FloatType atIndex (FloatType index) const noexcept
    {
        const auto i = juce::truncatePositiveToUnsignedInt (index);
        const auto f = index - FloatType (i);
        return juce::jmap (f, values[i], values[i + 1]);
    }

    std::vector<FloatType> values;
    FloatType minInputValue = 0, maxInputValue = 0, scaler = 0, offset = 0;
};

enum class TrigonometricFunctionTypes
{
    sine,
    cosine
};

/** Low-frequency oscillator for delay modulation: a table-based oscillator with
    a peak-to-peak depth (in samples of delay where the rings use it), a phase
    offset and an update interval. With an interval of k it recomputes on every
    k-th call and holds its value in between, its oscillator running at half the
    sample rate divided by k. */
template <typename SampleType, TrigonometricFunctionTypes kind>
class TrigonometricLfo
{
public:
    /** Builds the wave table with the present phase offset (allocates). */
    void initialize()
    {
        table.initialise ([this] (SampleType x)
                          {
                              if constexpr (kind == TrigonometricFunctionTypes::sine)
                                  return std::sin (x + phaseOffset);
                              else
                                  return std::cos (x + phaseOffset);
                          },
                          -juce::MathConstants<SampleType>::pi,
                          juce::MathConstants<SampleType>::pi,
                          lookupTableSize);
    }

    /** Restarts the phase at the oscillator's rate; the speed glides to a new
        frequency over 50 ms from here on. */
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        oscillatorFrequency.setTargetValue (frequency);
        oscillatorSampleRate = spec.sampleRate * 0.5 / updateInterval;
        phaseRate = static_cast<SampleType> (oscillatorSampleRate);
        phase.reset();

        if (phaseRate > 0)
            oscillatorFrequency.reset (phaseRate, 0.05);
    }

    void setFrequency (SampleType hz)
    {
        frequency = hz;
        oscillatorFrequency.setCurrentAndTargetValue (hz);
    }

    /** Rescales the held value so that a depth change does not make the output jump. */
    void setDepth (SampleType newDepth)
    {
        if (depth > 0)
            value = value * newDepth / depth;

        depth = newDepth;
    }

    SampleType getNextLFOValue() noexcept
    {
        if (countdown-- != 1)
            return value;

        countdown = updateInterval;
        value = nextTableValue() * depth * SampleType (0.5);
        return value;
    }

    /** The values of `n` samples at two calls of getNextLFOValue() per sample,
        each the second call's value (as a ring that drops one call per sample
        takes them): the same values, with the step worked out once while the
        rate holds. */
    void nextValuesAtTwoCallsPerSample (SampleType* values, size_t n) noexcept
    {
        if (updateInterval != 2 || oscillatorFrequency.isSmoothing())
        {
            for (size_t k = 0; k < n; ++k)
            {
                getNextLFOValue();
                values[k] = getNextLFOValue();
            }

            return;
        }

        phasesForRun (values, n);
        valuesFromPhases (values, values, n);
    }

    /** True if this oscillator takes the same steps as `other`: the same phase,
        countdown, interval and rate, neither of them gliding. Two such
        oscillators (the rings' sine and cosine) need their phase worked out once. */
    template <typename Other>
    bool stepsWith (const Other& other) const noexcept
    {
        return phase.phase == other.phase.phase && countdown == other.countdown && updateInterval == other.updateInterval
            && phaseRate == other.phaseRate && ! oscillatorFrequency.isSmoothing() && ! other.oscillatorFrequency.isSmoothing()
            && oscillatorFrequency.getTargetValue() == other.oscillatorFrequency.getTargetValue();
    }

    /** For `nextValuesAtTwoCallsPerSample` while the rate holds at an interval
        of 2: the table inputs (phase - pi) of the next `n` samples, the phase
        moved on. One of each pair of calls recomputes, whichever comes first,
        and the second call returns that value: the countdown stands where it
        stood after every pair. */
    void phasesForRun (SampleType* inputs, size_t n) noexcept
    {
        const auto increment = juce::MathConstants<SampleType>::twoPi * oscillatorFrequency.getTargetValue() / phaseRate;
        auto p = phase.phase;

        for (size_t k = 0; k < n; ++k)
        {
            inputs[k] = p - juce::MathConstants<SampleType>::pi;
            p += increment;

            if (increment < juce::MathConstants<SampleType>::twoPi)
                p = p >= juce::MathConstants<SampleType>::twoPi ? p - juce::MathConstants<SampleType>::twoPi : p;
            else
                while (p >= juce::MathConstants<SampleType>::twoPi)
                    p -= juce::MathConstants<SampleType>::twoPi;
        }

        phase.phase = p;
    }

    /** The values for table inputs from `phasesForRun` (this oscillator's own or,
        for one that `stepsWith` it, the leader's, after `followPhaseOf`). */
    void valuesFromPhases (const SampleType* inputs, SampleType* values, size_t n) noexcept
    {
        table.process (inputs, values, n);

        for (size_t k = 0; k < n; ++k)
            values[k] = (SampleType (0) + values[k]) * depth * SampleType (0.5);

        if (n > 0)
            value = values[n - 1];
    }

    /** Takes the phase and countdown of `leader`, which `stepsWith` this one and has moved on alone. */
    template <typename Other>
    void followPhaseOf (const Other& leader) noexcept
    {
        phase.phase = leader.phase.phase;
        countdown = leader.countdown;
    }

    /** `skip` for an oscillator that `stepsWith` `leader`, once the leader has skipped the same calls. */
    template <typename Other>
    void skipAlongside (const Other& leader, size_t calls) noexcept
    {
        if (calls < (size_t) countdown)
        {
            countdown -= (int) calls;
            return;
        }

        followPhaseOf (leader);
        value = (SampleType (0) + table (leader.lastSkippedPhase - juce::MathConstants<SampleType>::pi)) * depth * SampleType (0.5);
    }

    /** The same as `calls` calls of getNextLFOValue() with the results
        unused: the phase moves on as exactly, only the last value is looked up. */
    void skip (size_t calls) noexcept
    {
        // The phase moves on every `updateInterval`-th call, the first time
        // when the countdown runs out.
        const auto first = (size_t) countdown;

        if (calls < first)
        {
            countdown -= (int) calls;
            return;
        }

        const auto interval = (size_t) updateInterval;
        const auto steps = 1 + (calls - first) / interval;
        countdown = (int) (interval - (calls - first) % interval);

        auto lastPhase = SampleType (0);

        if (oscillatorFrequency.isSmoothing())
        {
            for (size_t i = 0; i < steps; ++i)
                lastPhase = advancePhase();
        }
        else
        {
            // The same increment every step, as advancePhase() would compute it,
            // and the same wrap as the phase's own advance.
            const auto increment = juce::MathConstants<SampleType>::twoPi * oscillatorFrequency.getTargetValue() / phaseRate;
            auto p = phase.phase;

            if (increment < juce::MathConstants<SampleType>::twoPi)
            {
                // One step wraps at most once: the wrap without its loop; only
                // the last step's starting phase is kept.
                const auto step = [increment] (SampleType x) noexcept
                {
                    x += increment;
                    return x >= juce::MathConstants<SampleType>::twoPi ? x - juce::MathConstants<SampleType>::twoPi : x;
                };

                size_t i = 1;

                // Four steps at once while none of them wraps: with a positive
                // increment every sum is at least the one before, so if the fourth
                // stays below two pi, so did the other three (the same sums).
                if (increment >= SampleType (0))
                {
                    for (; i + 4 <= steps; i += 4)
                    {
                        const auto q = p + increment + increment + increment + increment;
                        p = q < juce::MathConstants<SampleType>::twoPi ? q : step (step (step (step (p))));
                    }
                }

                for (; i + 2 <= steps; i += 2)
                    p = step (step (p));

                for (; i < steps; ++i)
                    p = step (p);

                lastPhase = p;
                p = step (p);
            }
            else
            {
                for (size_t i = 0; i < steps; ++i)
                {
                    lastPhase = p;
                    p += increment;

                    while (p >= juce::MathConstants<SampleType>::twoPi)
                        p -= juce::MathConstants<SampleType>::twoPi;
                }
            }

            phase.phase = p;
        }

        lastSkippedPhase = lastPhase;
        value = (SampleType (0) + table (lastPhase - juce::MathConstants<SampleType>::pi)) * depth * SampleType (0.5);
    }

    /** How the oscillator runs: a new value on every `callsPerValue`-th call,
        the first after `callsToFirstValue` calls, read from a table of
        `tableSize` points. The table takes it at `initialize`, the speed at
        `prepare`. */
    void configure (int callsPerValue, size_t tableSize, int callsToFirstValue) noexcept
    {
        updateInterval = callsPerValue;
        lookupTableSize = tableSize;
        countdown = callsToFirstValue;
    }

    /** The frequency and depth to start from (no glide, no rescale of the
        held value) and the table's phase offset (for `initialize`). */
    void setStart (SampleType hz, SampleType depthToUse, SampleType offset = 0) noexcept
    {
        frequency = hz;
        depth = depthToUse;
        phaseOffset = offset;
    }

    /** The value the last call gave (held between recomputations). */
    SampleType getValue() const noexcept { return value; }
    SampleType getDepth() const noexcept { return depth; }
    SampleType getFrequency() const noexcept { return frequency; }
    int getCallsPerValue() const noexcept { return updateInterval; }

    /** Calls until the next recomputation. */
    int getCountdown() const noexcept { return countdown; }

private:
    SampleType value = 0;
    SampleType lastSkippedPhase = 0; // where the last step of the last skip read the table
    SampleType frequency = 3;
    SampleType depth = 2;
    SampleType phaseOffset = 0;
    int updateInterval = 1;
    size_t lookupTableSize = 128;
    int countdown = 1;
    double oscillatorSampleRate = 24000.0;

    template <typename, TrigonometricFunctionTypes>
    friend class TrigonometricLfo;

    /** One step of the table oscillator: the table is read directly, not
        through a type-erased function call. */
    SampleType nextTableValue() noexcept
    {
        return SampleType (0) + table (advancePhase() - juce::MathConstants<SampleType>::pi);
    }

    /** Moves the phase one step on; returns where it stood. */
    SampleType advancePhase() noexcept
    {
        const auto increment = juce::MathConstants<SampleType>::twoPi * oscillatorFrequency.getNextValue() / phaseRate;
        return phase.advance (increment);
    }

    WaveTable<SampleType> table;
    juce::dsp::Phase<SampleType> phase;
    juce::SmoothedValue<SampleType> oscillatorFrequency { SampleType (440) };
    SampleType phaseRate = SampleType (48000);
};
