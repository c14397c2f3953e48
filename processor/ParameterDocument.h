#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/** Reading a parameter tree's XML that comes from outside: the state a host
    hands back, and preset files. Both share the checks and the way a value is
    read, so that a document means the same thing in either place. */
struct ParameterDocument
{
    /** Parses a document after XmlDocumentCheck has passed its text; null for
        text that is refused or does not parse. The root's tag is not checked. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The plain value that a `value` text sets on a parameter: its leading
        number, limited to the parameter's range and snapped to its interval
        (what the parameter itself would make of it). Nothing when the text
        holds no finite number; the parameter then keeps its present value. */
    static std::optional<float> readValue (const juce::String& text, const juce::RangedAudioParameter& parameter);

    /** Rewrites the `value` of every child that names one of the tree's
        parameters by its `id` as the number readValue gives, or as the
        parameter's present value where the text holds no finite number (or the
        child has no value), so that the framework's own reader only ever sees
        plain numbers. */
    static void settleValues (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree);
};
