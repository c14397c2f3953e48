/*
 * Implements a discrete choice parameter whose value is held as a plain index in an atomic float.
 * A custom range maps normalised 0..1 linearly onto 0..last index. Non-finite normalised values
 * are dropped, and texts are read from and matched against the choice list.
 */
#include "FiniteChoiceParameter.h"

#include <cmath>

namespace
{
    // With 4 choices, last is 3, so a normalised 0.4 gives 1.2, which getIndex rounds to 1. The
    // jmax keeps last at 1 or more, so a list of fewer than two choices never divides by zero.
    juce::NormalisableRange<float> choiceRange (int numChoices)
    {
        const auto last = (float) juce::jmax (1, numChoices - 1);

        juce::NormalisableRange<float> range { 0.0f, last,
                                               [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                               [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                               [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); } };
        // With an interval of 1, snapping to a legal value lands on whole indices only.
        range.interval = 1.0f;
        return range;
    }
}

// An out-of-range defaultIndex is clamped into 0..size-1, both for the starting value and for the
// stored normalised default.
FiniteChoiceParameter::FiniteChoiceParameter (const juce::ParameterID& parameterId,
                                              const juce::String& parameterName,
                                              const juce::StringArray& c,
                                              int defaultIndex,
                                              const juce::AudioParameterChoiceAttributes& attributes)
    : RangedAudioParameter (parameterId, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      choices (c),
      range (choiceRange (c.size())),
      value ((float) juce::jlimit (0, juce::jmax (0, c.size() - 1), defaultIndex)),
      defaultValue (convertTo0to1 ((float) juce::jlimit (0, juce::jmax (0, c.size() - 1), defaultIndex)))
{
    jassert (choices.size() > 1);
}

float FiniteChoiceParameter::getValue() const
{
    return convertTo0to1 (value.load (std::memory_order_relaxed));
}

void FiniteChoiceParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // The stored value is the unrounded plain index. Rounding happens only when an index is read,
    // in getIndex and getText.
    value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
}

float FiniteChoiceParameter::getDefaultValue() const
{
    return defaultValue;
}

juce::String FiniteChoiceParameter::getText (float normalisedValue, int maximumLength) const
{
    // A non-finite normalised value shows the present choice rather than indexing with garbage.
    const auto plain = std::isfinite (normalisedValue) ? convertFrom0to1 (normalisedValue) : value.load (std::memory_order_relaxed);
    const auto text = choices[juce::roundToInt (plain)];
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float FiniteChoiceParameter::getValueForText (const juce::String& text) const
{
    // As the framework's choice parameter: an unknown text picks the first choice.
    return convertTo0to1 ((float) choices.indexOf (text));
}
