/*
 * Implements a continuous parameter holding its plain value in an atomic float. setValue ignores
 * non-finite input and clamps the rest into 0..1 before converting. Text conversion uses the
 * attribute functions when given, otherwise a fixed-decimal formatter sized from the interval and
 * a plain float reader.
 */
#include "FiniteFloatParameter.h"

#include <cmath>

FiniteFloatParameter::FiniteFloatParameter (const juce::ParameterID& parameterId,
                                            const juce::String& parameterName,
                                            juce::NormalisableRange<float> r,
                                            float defaultPlainValue,
                                            const juce::AudioParameterFloatAttributes& attributes)
    : RangedAudioParameter (parameterId, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      range (r),
      value (defaultPlainValue),
      defaultValue (defaultPlainValue),
      valueToText (attributes.getStringFromValueFunction()),
      textToValue (attributes.getValueFromStringFunction())
{
    if (valueToText == nullptr)
    {
        // As many decimals as the interval needs: none for whole numbers.
        int decimals = 7;

        if (range.interval > 0.0f)
        {
            decimals = 0;

            // Multiplies the interval by ten until it is whole. For example 0.25 gives 2.5 and
            // then 25, so 2 decimals. An interval of 0 keeps 7.
            for (auto step = (double) range.interval; decimals < 7 && std::abs (step - std::round (step)) > 1.0e-6; step *= 10.0)
                ++decimals;
        }

        // The decimal count is captured by value, since the range it came from stays constant.
        valueToText = [decimals] (float v, int length)
        {
            const juce::String text (v, decimals);
            return length > 0 ? text.substring (0, length) : text;
        };
    }

    if (textToValue == nullptr)
        textToValue = [] (const juce::String& text) { return text.getFloatValue(); };
}

float FiniteFloatParameter::getValue() const
{
    return convertTo0to1 (get());
}

void FiniteFloatParameter::setValue (float newValue)
{
    if (! std::isfinite (newValue))
        return;

    // Clamping first means an out-of-range but finite value lands on the nearest end instead of
    // outside the range.
    value.store (convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)), std::memory_order_relaxed);
}

float FiniteFloatParameter::getDefaultValue() const
{
    // The default is kept in plain units and normalised on each call.
    return convertTo0to1 (defaultValue);
}

int FiniteFloatParameter::getNumSteps() const
{
    // Continuous, as the framework's float parameter, whatever the interval.
    return AudioProcessorParameterWithID::getNumSteps();
}

juce::String FiniteFloatParameter::getText (float normalisedValue, int maximumLength) const
{
    return valueToText (convertFrom0to1 (normalisedValue), maximumLength);
}

float FiniteFloatParameter::getValueForText (const juce::String& text) const
{
    const auto plain = textToValue (text);

    // Text that reads as no number at all keeps the present value.
    return std::isnan (plain) ? getValue() : convertTo0to1 (plain);
}
