/*
 * Reads a parameter XML text and rewrites each child's value attribute as a plain number its
 * parameter allows. parse returns null when the text fails the document check or the XML parser.
 * settleValues keeps a parameter's present value when the attribute is missing or unreadable.
 */
#include "ParameterDocument.h"
#include "../shared/NumberParsing.h"
#include "XmlDocumentCheck.h"

std::unique_ptr<juce::XmlElement> ParameterDocument::parse (const juce::String& text)
{
    if (! lumo::XmlDocumentCheck::isAcceptable (text.toStdString()))
        return nullptr;

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    // A parser error makes the whole document rejected, even if an element was still returned.
    if (document.getLastParseError().isNotEmpty())
        return nullptr;

    return xml;
}

std::optional<float> ParameterDocument::readValue (const juce::String& text, const juce::RangedAudioParameter& parameter)
{
    const auto number = lumo::LeadingNumber::read (text);

    if (! number.isFinite())
        return std::nullopt;

    // A finite number is clamped and snapped by the parameter's own range, so the result is always
    // a legal plain value.
    return parameter.getNormalisableRange().snapToLegalValue (number.value);
}

void ParameterDocument::settleValues (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
{
    static const juce::Identifier id ("id"), value ("value");

    for (auto* child : root.getChildIterator())
    {
        auto* parameter = tree.getParameter (child->getStringAttribute (id));

        // A child whose id names no parameter is left as it is.
        if (parameter == nullptr)
            continue;

        const auto read = child->hasAttribute (value) ? readValue (child->getStringAttribute (value), *parameter)
                                                      : std::nullopt;
        // The present value is converted back from normalised to plain, so every matched child
        // ends up holding a plain value, like those that were read.
        const auto plain = read.has_value() ? *read : parameter->convertFrom0to1 (parameter->getValue());
        child->setAttribute (value, juce::String (plain));
    }
}
