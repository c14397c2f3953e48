#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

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

        // At an interval of 2 one of each pair of calls recomputes, whichever
        // comes first, and the second call returns that value: the countdown
        // stands where it stood after every pair.
        const auto increment = juce::MathConstants<SampleType>::twoPi * oscillatorFrequency.getTargetValue() / phaseRate;
        auto p = phase.phase;

        for (size_t k = 0; k < n; ++k)
        {
            const auto last = p;
            p += increment;

            while (p >= juce::MathConstants<SampleType>::twoPi)
                p -= juce::MathConstants<SampleType>::twoPi;

            values[k] = (SampleType (0) + table (last - juce::MathConstants<SampleType>::pi)) * depth * SampleType (0.5);
        }

        phase.phase = p;

        if (n > 0)
            value = values[n - 1];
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

            for (size_t i = 0; i < steps; ++i)
            {
                lastPhase = p;
                p += increment;

                while (p >= juce::MathConstants<SampleType>::twoPi)
                    p -= juce::MathConstants<SampleType>::twoPi;
            }

            phase.phase = p;
        }

        value = (SampleType (0) + table (lastPhase - juce::MathConstants<SampleType>::pi)) * depth * SampleType (0.5);
    }

    SampleType value = 0;
    SampleType frequency = 3;
    SampleType depth = 2;
    SampleType phaseOffset = 0;
    int updateInterval = 1;
    size_t lookupTableSize = 128;
    int countdown = 1;
    double oscillatorSampleRate = 24000.0;

private:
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

    juce::dsp::LookupTableTransform<SampleType> table;
    juce::dsp::Phase<SampleType> phase;
    juce::SmoothedValue<SampleType> oscillatorFrequency { SampleType (440) };
    SampleType phaseRate = SampleType (48000);
};
