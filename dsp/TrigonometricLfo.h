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
    TrigonometricLfo()
    {
        oscillator.setFrequency (440.0f, true);
    }

    /** Builds the wave table with the present phase offset. */
    void initialize()
    {
        oscillator.initialise ([this] (SampleType x)
                               {
                                   if constexpr (kind == TrigonometricFunctionTypes::sine)
                                       return std::sin (x + phaseOffset);
                                   else
                                       return std::cos (x + phaseOffset);
                               },
                               lookupTableSize);
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        oscillator.setFrequency (frequency);
        oscillatorSampleRate = spec.sampleRate * 0.5 / updateInterval;
        oscillator.prepare ({ oscillatorSampleRate, spec.maximumBlockSize, 1 });
    }

    void setFrequency (SampleType hz)
    {
        frequency = hz;
        oscillator.setFrequency (hz, true);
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
        value = oscillator.processSample (SampleType (0)) * depth * SampleType (0.5);
        return value;
    }

    SampleType value = 0;
    SampleType frequency = 3;
    SampleType depth = 2;
    SampleType phaseOffset = 0;
    int updateInterval = 1;
    size_t lookupTableSize = 128;
    int countdown = 1;
    double oscillatorSampleRate = 24000.0;
    juce::dsp::Oscillator<SampleType> oscillator;
};
