#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/** Reading a parameter tree's XML that comes from outside: the state a host
    hands back, and preset files. Both share the checks and the way a value is
    read, so that a document means the same thing in either place. */
struct ParameterDocument
{
    /** The longest document text accepted from outside; a state or preset of
        this product is a few kilobytes. */
    static constexpr size_t maxTextBytes = 1 << 20;

    /** Parses a document after XmlDocumentCheck has passed its text; null for
        text that is refused or does not parse. The root's tag is not checked. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The plain value that a `value` text sets on a parameter: its leading
        number, limited to the parameter's range and snapped to its interval
        (what the parameter itself would make of it). Nothing when the text
        holds no finite number; the parameter then keeps its present value. */
    static std::optional<float> readValue (const juce::String& text, const juce::RangedAudioParameter& parameter);

    /** What of a state document the product knows, as a document of the tree's
        own type: the root's "presetName" and "version" where present, and one
        `PARAM` child for every parameter of the tree, in the tree's order. Its
        value is what readValue makes of the value of the first child that
        names it, or the parameter's present value where no child names it or
        the text holds no finite number, so that the framework's own reader
        only ever sees plain numbers and every parameter keeps a value in the
        tree. Anything else (unknown attributes and elements, parameters of the
        other edition) is left out, so that it is neither kept nor saved again. */
    static std::unique_ptr<juce::XmlElement> knownContent (const juce::XmlElement& root,
                                                           juce::AudioProcessorValueTreeState& tree);
};
