#include "LumoVerbParameterHandler.h"
#include "Diagnostics.h"
#include "presets/NumberParsing.h"
#include "TextFormatting.h"

#include <charconv>
#include <cmath>

namespace
{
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

        if (below == above)
            return LumoVerbParameterHandler::stringToFloat (trimmed);

        const auto percent = juce::jlimit (0.0f, 100.0f, LumoVerbParameterHandler::stringToFloat (trimmed));
        const auto offset = (std::floor (percent) + 0.5f) / 200.0f;
        return below ? 0.5f - offset : 0.5f + offset;
    }

    // Exponent of the curve that passes through `where` at the knob's centre.
    float curveExponent (float where)
    {
        return -0.30103f / std::log10 (where);
    }
}

LumoVerbParameterHandler::LumoVerbParameterHandler (juce::AudioProcessor& owner, const Edition& e)
    : ParameterHandler (owner),
      plateDampingSmoother (std::make_shared<Smoother>()),
      modulationWidthSmoother (std::make_shared<Smoother>()),
      edition (e)
{
}

void LumoVerbParameterHandler::initiate()
{
    using Range = juce::NormalisableRange<float>;

    // ID, update functions, range (skew through the centre), default, smoother,
    // value text, text reading, unit (empty where the text carries its own).

    auto percentToText = [] (float x, int) { return percentText (x); };
    auto percentFromText = [] (const juce::String& t) { return percentParse (t); };

    addFloatParam ("mix", {}, Range (0.0f, 1.0f, 0.001f, 1.0f), 0.333f, nullptr, percentToText, percentFromText, " %");
    addFloatParam ("predelayMs", {}, Range (0.0f, 250.0f, 1.0f, 0.4389476f), 20.0f, nullptr, {}, {}, " ms");
    addFloatParam ("decay", {}, Range (0.0f, 1.0f, 0.001f, 1.0f), 0.5f, nullptr,
                   [this] (float x, int) { return decayText (x); },
                   [this] (const juce::String& t) { return decayParse (t); });
    addFloatParam ("highCut", {}, Range (20.0f, 22000.0f, 10.0f, 0.4668592f), 10000.0f, nullptr, {}, {}, " Hz");
    addFloatParam ("lowCut", {}, Range (20.0f, 2000.0f, 10.0f, 0.4891425f), 20.0f, nullptr, {}, {}, " Hz");
    addFloatParam ("tilt", {}, Range (0.0f, 1.0f, 0.001f, 1.0f), 0.5f, nullptr,
                   [] (float x, int) { return tiltText (x); },
                   [] (const juce::String& t) { return tiltParse (t); });
    addFloatParam ("duckingAmount", {}, Range (0.1f, 1.0f, 0.001f, 1.0f), 1.0f, nullptr, percentToText, percentFromText, " %");
    addFloatParam ("duckingSpeed", {}, Range (0.0f, 1.0f, 0.001f, 1.0f), 0.5f, nullptr, percentToText, percentFromText, " %");
    addFloatParam ("modulationFrequency", {}, Range (0.0f, 8.0f, 0.01f, 1.0f / 3.0f), 0.5f, nullptr,
                   [] (float x, int) { return rateText (x); },
                   [] (const juce::String& t) { return rateParse (t); }, " Hz");
    addFloatParam ("modulationWidth", {}, Range (0.0f, 1.0f, 0.001f, 1.0f), 0.33f, modulationWidthSmoother, percentToText, percentFromText, " %");
    addFloatParam ("size", {}, Range (0.0f, 1.0f, 0.01f, 1.0f), 0.5f, nullptr,
                   [this] (float x, int) { return sizeText (x); },
                   [this] (const juce::String& t) { return sizeParse (t); }, " m");
    addFloatParam ("diffusion", {}, Range (0.0f, 1.0f, 0.001f, 1.0f), 0.5f, nullptr, percentToText, percentFromText, " %");

    if (! edition.plateOnly)
    {
        addFloatParam ("dampingFreq_hall", {}, Range (20.0f, 22000.0f, 10.0f, 0.4056218f), 4000.0f, nullptr, {}, {}, " Hz");
        addFloatParam ("dampingFreq_room_er", {}, Range (20.0f, 22000.0f, 10.0f, 0.9986885f), 11000.0f, nullptr, {}, {}, " Hz");
        addFloatParam ("dampingFreq_room_tl", {}, Range (20.0f, 22000.0f, 10.0f, 0.4668592f), 5000.0f, nullptr, {}, {}, " Hz");
        addFloatParam ("dampingFreq_ambience", {}, Range (20.0f, 22000.0f, 10.0f, 0.8779018f), 10000.0f, nullptr, {}, {}, " Hz");
    }

    addFloatParam ("dampingFreq_plate", {}, Range (20.0f, 11000.0f, 10.0f, 0.5314926f), 3000.0f, plateDampingSmoother, {}, {}, " Hz");
    addFloatParam ("character", {}, Range (0.0f, 1.0f, 0.01f, 1.0f), 0.5f, nullptr,
                   [] (float x, int) { return characterText (x); },
                   [] (const juce::String& t) { return characterParse (t); });
    addFloatParam ("dampingIntensity", {}, Range (0.0f, 1.0f, 0.001f, 1.0f), 0.5f, nullptr, percentToText, percentFromText, " %");

    createTree();
}

void LumoVerbParameterHandler::snapSmoothersToCurrentValues()
{
    const std::pair<Smoother*, const char*> pairs[] = { { plateDampingSmoother.get(), "dampingFreq_plate" },
                                                        { modulationWidthSmoother.get(), "modulationWidth" } };

    for (const auto& [smoother, id] : pairs)
        if (hasParameter (id))
            smoother->setCurrentAndTargetValue (getRawValue (id));
}

ReverbAlgorithm LumoVerbParameterHandler::currentAlgorithm() const
{
    // The plate edition has no algorithm choice; its texts always use the Plate's values.
    if (edition.plateOnly || ! hasParameter ("algorithm"))
        return ReverbAlgorithm::plate;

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

    const auto* reason = number.status == lumo::LeadingNumber::Status::none       ? "no number in the text"
                       : number.status == lumo::LeadingNumber::Status::notFinite ? "not a finite number"
                                                                                  : "number outside the range of float";
    lumo::Diagnostics::write (lumo::Diagnostics::Stream::error,
                              std::string ("Invalid input: ") + reason + " (\"" + text.toStdString() + "\")");
    return 0.0f;
}

juce::String LumoVerbParameterHandler::percentText (float x)
{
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
    const auto seconds = std::pow (10.0f, std::log10 (x) / k) * (t - b) + b;

    if (AlgorithmFacts::of (currentAlgorithm()).hasEndlessDecay)
    {
        if (x >= 1.0f || std::isnan (x))
            return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

        return lumo::formatFixed (seconds, seconds < 2.0f ? 2 : 1) + " sec";
    }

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

    if (trimmed.startsWith (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"))) || trimmed.equalsIgnoreCase ("inf")
        || trimmed.equalsIgnoreCase ("infinity"))
        return 1.0f;

    const auto s = stringToFloat (text);
    const auto x = std::pow (10.0f, std::log10 ((s - b) / (t - b)) * k);

    if (std::isnan (x))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, x);
}

juce::String LumoVerbParameterHandler::sizeText (float x) const
{
    const auto& size = currentRanges().size;
    const auto v = size.at (x);

    return lumo::formatFixed (v, v < 5.0f ? 1 : 0);
}

float LumoVerbParameterHandler::sizeParse (const juce::String& text) const
{
    const auto& size = currentRanges().size;
    const auto v = (stringToFloat (text) - size.bottom) / (size.top - size.bottom);

    return std::isfinite (v) ? v : 0.0f;
}
