#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

/** A continuous parameter, as the framework's float parameter, that keeps its
    value when it is handed one that is not a finite number.

    Hosts and their wrappers pass a normalised value through unchecked: a NaN
    from an automation lane, a modulator or a damaged message would otherwise
    become the parameter's value, be saved with the project and reach the
    engine. Such a value is ignored here, on every path a value can take
    (host automation, the editor, typed text, a restored state or preset).
*/
class FiniteFloatParameter : public juce::RangedAudioParameter
{
public:
    FiniteFloatParameter (const juce::ParameterID& parameterId,
                          const juce::String& parameterName,
                          juce::NormalisableRange<float> range,
                          float defaultValue,
                          const juce::AudioParameterFloatAttributes& attributes = {});

    /** The present value, in the parameter's own units. */
    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;

    /** Takes a normalised value; one that is not finite changes nothing. */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const juce::NormalisableRange<float> range;
    std::atomic<float> value;
    const float defaultValue;
    std::function<juce::String (float, int)> valueToText;
    std::function<float (const juce::String&)> textToValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteFloatParameter)
};
