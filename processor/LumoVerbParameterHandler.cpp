/*
 * Builds the plug-in's host parameters from the parameter table, skipping entries outside the
 * plate edition, and attaches a text pair to each. Glides are collected separately so that
 * prepareGlides and snapGlidesToCurrentValues can resize and reset them. The decay and size texts
 * look up the present algorithm's range record on every call, so they follow an algorithm change
 * without rebuilding anything.
 */
#include "LumoVerbParameterHandler.h"
#include "Diagnostics.h"
#include "FiniteChoiceParameter.h"
#include "presets/NumberParsing.h"
#include "TextFormatting.h"

#include <charconv>
#include <cmath>

namespace
{
    // For example, 0.25 gives (0.25 × 200) = "50% drk". Truncation means 0.502 gives "0% brt", and
    // only exactly 0.5 shows the centre word.
    juce::String signedPercentText (float x, const char* below, const char* above, const char* centre)
    {
        if (x < 0.5f)
            return juce::String ((int) std::trunc ((0.5f - x) * 200.0f)) + below;

        if (x > 0.5f)
            return juce::String ((int) std::trunc ((x - 0.5f) * 200.0f)) + above;

        return centre;
    }

    bool containsAnyOf (const juce::String& text, std::initializer_list<const char*> words)
    {
        for (const auto* word : words)
            if (text.containsIgnoreCase (word))
                return true;

        return false;
    }

    // Reads what signedPercentText shows: the centre word, or a whole number
    // of percent with a side ("50% drk"), which becomes the value in the middle
    // of those that show that number, so that the text shows the same again.
    // Anything else reads as a plain number, as before.
    float signedPercentParse (const juce::String& text,
                              std::initializer_list<const char*> belowWords,
                              std::initializer_list<const char*> aboveWords,
                              const char* centre)
    {
        const auto trimmed = text.trim();

        if (trimmed.equalsIgnoreCase (centre))
            return 0.5f;

        const auto below = containsAnyOf (trimmed, belowWords);
        const auto above = containsAnyOf (trimmed, aboveWords);

        // Neither side word, or both, leaves the side unknown, so the text is read as a raw
        // normalised number.
        if (below == above)
            return LumoVerbParameterHandler::stringToFloat (trimmed);

        const auto percent = juce::jlimit (0.0f, 100.0f, LumoVerbParameterHandler::stringToFloat (trimmed));
        // For example, "50% drk" gives an offset of 50.5/200, so the result is 0.2475.
        // signedPercentText turns that back into trunc(50.5) = "50% drk".
        const auto offset = (std::floor (percent) + 0.5f) / 200.0f;
        return below ? 0.5f - offset : 0.5f + offset;
    }

    // Exponent of the curve that passes through `where` at the knob's centre.
    float curveExponent (float where)
    {
        // Worked number: if where is 0.25, k is 0.5, and the curve x^(1/k) at x = 0.5 gives 0.25
        // again.
        return -0.30103f / std::log10 (where);
    }
}

LumoVerbParameterHandler::LumoVerbParameterHandler (juce::AudioProcessor& owner, const Edition& e)
    : ParameterHandler (owner),
      edition (e)
{
}

void LumoVerbParameterHandler::initiate()
{
    for (const auto& definition : parameterTable())
    {
        if (edition.plateOnly && ! definition.inPlateEdition)
            continue;

        if (definition.kind == ParameterDefinition::Kind::algorithmChoice)
        {
            juce::StringArray choices;

            for (const auto algorithm : reverbAlgorithm::all)
                choices.add (AlgorithmFacts::of (algorithm).choiceName);

            // The choice order follows reverbAlgorithm::all, so a choice index lines up with that
            // order.
            addParameter (std::make_unique<FiniteChoiceParameter> (juce::ParameterID { definition.id, 1 },
                                                                 definition.id,
                                                                 choices,
                                                                 (int) definition.defaultValue,
                                                                 juce::AudioParameterChoiceAttributes().withLabel ("selected")),
                          {});
            continue;
        }

        std::shared_ptr<Smoother> smoother;

        // Only gliding parameters get a smoother. The same pointer goes to both the glide list and
        // the parameter, so resizing it here changes what the parameter steps.
        if (definition.glideSeconds > 0.0)
        {
            smoother = std::make_shared<Smoother>();
            glides.push_back ({ definition.id, definition.glideSeconds, smoother });
        }

        auto [toText, fromText] = textFunctions (definition.text);
        addFloatParam (definition.id, {}, definition.range(), definition.defaultValue, std::move (smoother),
                       std::move (toText), std::move (fromText), definition.unit);
    }

    // The tree is built once, after every parameter has been added.
    createTree();
}

std::pair<ParameterHandler::ValueToText, ParameterHandler::TextToValue> LumoVerbParameterHandler::textFunctions (ParameterDefinition::Text text)
{
    using Text = ParameterDefinition::Text;

    switch (text)
    {
        case Text::percent:   return { [] (float x, int) { return percentText (x); },   [] (const juce::String& t) { return percentParse (t); } };
        case Text::tilt:      return { [] (float x, int) { return tiltText (x); },      [] (const juce::String& t) { return tiltParse (t); } };
        case Text::character: return { [] (float x, int) { return characterText (x); }, [] (const juce::String& t) { return characterParse (t); } };
        case Text::rate:      return { [] (float x, int) { return rateText (x); },      [] (const juce::String& t) { return rateParse (t); } };
        // These two capture this, so they read the algorithm at call time, and the handler must
        // outlive the parameters that use them.
        case Text::decay:     return { [this] (float x, int) { return decayText (x); }, [this] (const juce::String& t) { return decayParse (t); } };
        case Text::size:      return { [this] (float x, int) { return sizeText (x); },  [this] (const juce::String& t) { return sizeParse (t); } };
        case Text::plain:     break;
    }

    // An empty pair leaves the conversions unset.
    return {}; // the framework's number text, read by the registry's number reader
}

void LumoVerbParameterHandler::prepareGlides (double sampleRate)
{
    for (const auto& glide : glides)
        glide.smoother->reset ((int) std::floor (sampleRate * glide.seconds));
}

void LumoVerbParameterHandler::snapGlidesToCurrentValues()
{
    for (const auto& glide : glides)
        glide.smoother->setCurrentAndTargetValue (getRawValue (glide.id));
}

ReverbAlgorithm LumoVerbParameterHandler::currentAlgorithm() const
{
    // The plate edition has no algorithm choice; its texts always use the Plate's values.
    if (edition.plateOnly || ! hasParameter ("algorithm"))
        return ReverbAlgorithm::plate;

    // A raw value between choices is taken to the nearest algorithm.
    return reverbAlgorithm::nearestTo (getRawValue ("algorithm"));
}

const AlgorithmRanges& LumoVerbParameterHandler::currentRanges() const
{
    return AlgorithmFacts::of (currentAlgorithm()).ranges;
}

float LumoVerbParameterHandler::stringToFloat (const juce::String& text)
{
    const auto number = lumo::LeadingNumber::read (text);

    if (number.isFinite())
        return number.value;

    // Every failed read gives 0, so callers cannot tell a typed "0" from an unreadable text.
    const auto* reason = number.status == lumo::LeadingNumber::Status::none       ? "no number in the text"
                       : number.status == lumo::LeadingNumber::Status::notFinite ? "not a finite number"
                                                                                  : "number outside the range of float";
    lumo::Diagnostics::write (lumo::Diagnostics::Stream::error,
                              std::string ("Invalid input: ") + reason + " (\"" + text.toStdString() + "\")");
    return 0.0f;
}

juce::String LumoVerbParameterHandler::percentText (float x)
{
    // For example, 0.375 shows as "37.5".
    return lumo::formatFixed (x * 100.0f, 1);
}

float LumoVerbParameterHandler::percentParse (const juce::String& text)
{
    return stringToFloat (text) / 100.0f;
}

juce::String LumoVerbParameterHandler::tiltText (float x)
{
    return signedPercentText (x, "% drk", "% brt", "none");
}

juce::String LumoVerbParameterHandler::characterText (float x)
{
    return signedPercentText (x, "% dgtl", "% vntg", "balanced");
}

float LumoVerbParameterHandler::tiltParse (const juce::String& text)
{
    return signedPercentParse (text, { "drk", "dark" }, { "brt", "bright" }, "none");
}

float LumoVerbParameterHandler::characterParse (const juce::String& text)
{
    return signedPercentParse (text, { "dgtl", "digital" }, { "vntg", "vintage" }, "balanced");
}

juce::String LumoVerbParameterHandler::rateText (float x)
{
    // The stored value is a quarter of the real rate: 0.5 shows as "2.00".
    return lumo::formatFixed (x * modulationRateFactor, 2);
}

float LumoVerbParameterHandler::rateParse (const juce::String& text)
{
    return stringToFloat (text) / modulationRateFactor;
}

juce::String LumoVerbParameterHandler::decayText (float x) const
{
    const auto& ranges = currentRanges();
    const auto b = ranges.decayTime.bottom;
    const auto t = ranges.decayTime.top;
    const auto k = curveExponent ((ranges.decayTimeDefault - b) / (t - b));
    // This is the curve x^(1/k) scaled onto bottom..top. For example, with bottom 0.5, top 10.5
    // and default 3, where is 0.25 and k is 0.5, so x = 0.5 gives 0.25 × 10 + 0.5 = 3 seconds.
    const auto seconds = std::pow (10.0f, std::log10 (x) / k) * (t - b) + b;

    if (AlgorithmFacts::of (currentAlgorithm()).hasEndlessDecay)
    {
        // The symbol is shown only for algorithms whose top of range is endless. A NaN value also
        // shows it rather than a number.
        if (x >= 1.0f || std::isnan (x))
            return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

        return lumo::formatFixed (seconds, seconds < 2.0f ? 2 : 1) + " sec";
    }

    // Without an endless top, every decay shows two decimals.
    return lumo::formatFixed (seconds, 2) + " sec";
}

float LumoVerbParameterHandler::decayParse (const juce::String& text) const
{
    const auto& ranges = currentRanges();
    const auto b = ranges.decayTime.bottom;
    const auto t = ranges.decayTime.top;
    const auto k = curveExponent ((ranges.decayTimeDefault - b) / (t - b));

    // The endless decay, as the text shows it.
    const auto trimmed = text.trim();

    // This matches the same symbol decayText shows, and it gives the top of the range for every
    // algorithm, endless or not.
    if (trimmed.startsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))) || trimmed.equalsIgnoreCase ("inf")
        || trimmed.equalsIgnoreCase ("infinity"))
        return 1.0f;

    const auto s = stringToFloat (text);
    // This inverts decayText: with the numbers above, "3 sec" gives (2.5/10)^0.5 = 0.5. Times
    // above the top give more than 1 and are clamped.
    const auto x = std::pow (10.0f, std::log10 ((s - b) / (t - b)) * k);

    // A time below the bottom makes the logarithm's argument negative, and the NaN that results
    // reads as the knob's bottom.
    if (std::isnan (x))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, x);
}

juce::String LumoVerbParameterHandler::sizeText (float x) const
{
    const auto& size = currentRanges().size;
    const auto v = size.at (x);

    // Sizes under 5 show one decimal, larger ones show none.
    return lumo::formatFixed (v, v < 5.0f ? 1 : 0);
}

float LumoVerbParameterHandler::sizeParse (const juce::String& text) const
{
    const auto& size = currentRanges().size;
    // The text is mapped back linearly between the range record's bottom and top. A range whose
    // ends are equal gives a non-finite result, which reads as 0.
    const auto v = (stringToFloat (text) - size.bottom) / (size.top - size.bottom);

    return std::isfinite (v) ? v : 0.0f;
}
