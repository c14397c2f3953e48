/*
 * Checks and parses XML text from outside, turns a value text into a parameter's plain value, and
 * rebuilds a state document from only the root attributes and parameters the tree knows. parse
 * applies the byte limit, then the Expat check, then JUCE's reader, and knownContent runs
 * readValue on every PARAM value it copies.
 */
#include "ParameterDocument.h"
#include "NumberParsing.h"
#include "XmlDocumentCheck.h"

#include <unordered_map>

std::unique_ptr<juce::XmlElement> ParameterDocument::parse (const juce::String& text)
{
    // The byte limit comes first, so oversized text is never scanned, and the Expat check must
    // pass before juce::XmlDocument sees the text at all.
    if ((size_t) text.getNumBytesAsUTF8() > maxTextBytes || ! lumo::XmlDocumentCheck::isAcceptable (text.toStdString()))
        return nullptr;

    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    // Any reported parse error refuses the document, whatever element was returned.
    if (document.getLastParseError().isNotEmpty())
        return nullptr;

    return xml;
}

std::optional<float> ParameterDocument::readValue (const juce::String& text, const juce::RangedAudioParameter& parameter)
{
    const auto number = lumo::LeadingNumber::read (text);

    if (! number.isFinite())
        return std::nullopt;

    // snapToLegalValue limits the number to the range and applies its interval: with a range of 0
    // to 10 and an interval of 1, a read 3.7 becomes 4 and 12 becomes 10.
    return parameter.getNormalisableRange().snapToLegalValue (number.value);
}

std::unique_ptr<juce::XmlElement> ParameterDocument::knownContent (const juce::XmlElement& root,
                                                                   juce::AudioProcessorValueTreeState& tree)
{
    static const juce::Identifier paramTag ("PARAM"), id ("id"), value ("value");
    static const juce::Identifier knownProperties[] { "presetName", "version" };

    // The new root takes the tree's type rather than the root's tag, which is not compared here.
    auto known = std::make_unique<juce::XmlElement> (tree.state.getType());

    for (const auto& property : knownProperties)
        if (root.hasAttribute (property.toString()))
            known->setAttribute (property, root.getStringAttribute (property));

    // The value each parameter takes: the first child naming it counts.
    std::unordered_map<juce::String, juce::String> named;

    // emplace leaves an existing key untouched, so a later child with the same id never replaces
    // the first. A child without a value attribute still claims its id with an empty text, and
    // that parameter then keeps its present value.
    for (const auto* child : root.getChildWithTagNameIterator (paramTag.toString()))
        if (child->hasAttribute (value))
            named.emplace (child->getStringAttribute (id), child->getStringAttribute (value));
        else
            named.emplace (child->getStringAttribute (id), juce::String());

    for (auto* parameter : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        // Skips parameters that are not ranged or that the tree does not hold under that ID, so
        // only the tree's own parameters get a child.
        if (ranged == nullptr || tree.getParameter (ranged->getParameterID()) != ranged)
            continue;

        const auto found = named.find (ranged->getParameterID());
        const auto read = found != named.end() && found->second.isNotEmpty() ? readValue (found->second, *ranged)
                                                                            : std::nullopt;
        // convertFrom0to1 turns the normalised present value back into the plain units that
        // readValue also returns.
        const auto plain = read.has_value() ? *read : ranged->convertFrom0to1 (ranged->getValue());

        auto* copy = known->createNewChildElement (paramTag);
        copy->setAttribute (id, ranged->getParameterID());
        // The float is written as a plain decimal number, so the framework's state reader gets
        // nothing but a number.
        copy->setAttribute (value, juce::String (plain));
    }

    return known;
}
