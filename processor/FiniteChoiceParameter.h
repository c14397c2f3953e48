#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** A parameter that picks one of a list of texts, as the framework's choice
    parameter, and that keeps its choice when it is handed a value that is not
    a finite number (see FiniteFloatParameter). It is discrete, so hosts step
    through the choices instead of gliding between them. */
class FiniteChoiceParameter : public juce::RangedAudioParameter
{
public:
    FiniteChoiceParameter (const juce::ParameterID& parameterId,
                           const juce::String& parameterName,
                           const juce::StringArray& choices,
                           int defaultIndex,
                           const juce::AudioParameterChoiceAttributes& attributes = {});

    /** The index of the present choice. */
    int getIndex() const noexcept { return juce::roundToInt (value.load (std::memory_order_relaxed)); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;

    /** Takes a normalised value; one that is not finite changes nothing. */
    void setValue (float newValue) override;

    float getDefaultValue() const override;
    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray choices;

private:
    const juce::NormalisableRange<float> range;
    std::atomic<float> value;
    const float defaultValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteChoiceParameter)
};
