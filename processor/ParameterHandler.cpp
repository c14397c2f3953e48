#include "ParameterHandler.h"
#include "FiniteFloatParameter.h"
#include "dsp/FloatCompare.h"
#include "presets/NumberParsing.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
    // The number at the start of a typed text ("12.5 ms" is 12.5), 0 without
    // one or for "nan"; infinities and numbers beyond the float range stay
    // infinite, and the range limits them.
    float readLeadingNumber (const juce::String& text)
    {
        const auto number = lumo::LeadingNumber::read (text);
        return number.status == lumo::LeadingNumber::Status::none || std::isnan (number.value) ? 0.0f : number.value;
    }
}

ParameterHandler::ParameterHandler (juce::AudioProcessor& p)
    : processor (p)
{
}

ParameterHandler::~ParameterHandler() = default;

void ParameterHandler::addFloatParam (std::string id,
                                      const std::vector<UpdateFunction>& functions,
                                      juce::NormalisableRange<float> range,
                                      float defaultValue,
                                      std::shared_ptr<Smoother> smoother,
                                      ValueToText valueToText,
                                      TextToValue textToValue,
                                      std::string unit)
{
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel (id)
                          .withCategory (juce::AudioProcessorParameter::genericParameter)
                          .withAutomatable (true)
                          .withMeta (false);

    if (valueToText)
        attributes = attributes.withStringFromValueFunction (std::move (valueToText));

    // A value that is not a number would pass the range unlimited and reach
    // the engine; like any other text without a usable number, it reads as 0.
    // (Infinities stay: the range limits them.)
    if (! textToValue)
        textToValue = [] (const juce::String& text) { return readLeadingNumber (text); };

    attributes = attributes.withValueFromStringFunction ([read = std::move (textToValue)] (const juce::String& text)
    {
        const auto value = read (text);
        return std::isnan (value) ? 0.0f : value;
    });

    auto parameter = std::make_unique<FiniteFloatParameter> (juce::ParameterID { id, 1 },
                                                             id,
                                                             range,
                                                             defaultValue,
                                                             attributes);
    addParameter (std::move (parameter), functions);

    if (smoother != nullptr)
        if (const auto index = indexOf (id); index >= 0)
            smoothers[(size_t) index] = std::move (smoother);

    if (! unit.empty())
        units[id] = std::move (unit);
}

void ParameterHandler::addParameter (std::unique_ptr<juce::RangedAudioParameter> parameter,
                                     const std::vector<UpdateFunction>& functions)
{
    jassert (parameter != nullptr);
    const auto id = parameter->getParameterID().toStdString();

    if (addParam (id, functions))
        pendingParameters.push_back (std::move (parameter));
}

bool ParameterHandler::addParam (std::string id, const std::vector<UpdateFunction>& functions)
{
    if (valueTreeState != nullptr || idToIndex.count (id) != 0)
    {
        jassertfalse; // registering after the tree exists, or twice, is a programming error
        return false;
    }

    const auto index = nextIndex++;
    idToIndex.emplace (id, index);
    indexToId.push_back (id);
    lastValues.push_back (0.0f);
    rawValues.push_back (nullptr);
    updateFunctions.emplace_back();
    smoothers.emplace_back();

    for (const auto& fn : functions)
        addUpdateFunction (id, fn);

    return true;
}

void ParameterHandler::addUpdateFunction (const std::string& id, const UpdateFunction& fn)
{
    const auto index = indexOf (id);

    if (index < 0 || ! fn)
    {
        jassert (fn); // an unknown ID is refused rather than attached elsewhere
        return;
    }

    updateFunctions[(size_t) index].push_back (fn);
}

void ParameterHandler::createTree()
{
    jassert (valueTreeState == nullptr);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (auto& parameter : pendingParameters)
        layout.add (std::move (parameter));

    pendingParameters.clear();

    valueTreeState = std::make_shared<juce::AudioProcessorValueTreeState> (processor,
                                                                           nullptr,
                                                                           juce::Identifier ("Parameters"),
                                                                           std::move (layout));

    for (const auto& [id, index] : idToIndex)
        rawValues[(size_t) index] = valueTreeState->getRawParameterValue (id);
}

void ParameterHandler::pollUpdates()
{
    for (int index = 0; index < nextIndex; ++index)
    {
        const auto i = (size_t) index;
        auto* raw = rawValues[i];

        if (raw == nullptr || updateFunctions[i].empty())
            continue;

        const auto value = raw->load (std::memory_order_relaxed);

        // The parameters never hold a value that is not finite; should one
        // appear all the same, the engine keeps what it has.
        if (! std::isfinite (value) || lumo::approximatelyEqual (value, lastValues[i]))
            continue;

        auto forwarded = value;

        if (auto& smoother = smoothers[i])
        {
            if (! smoother->isSmoothing() && ! lumo::approximatelyEqual (value, smoother->getTargetValue()))
                smoother->setTargetValue (value);

            forwarded = smoother->getNextValue();
        }

        lastValues[i] = forwarded;
        callUpdateFunctions (index, forwarded);
    }
}

void ParameterHandler::callUpdateFunctions (int index, float value)
{
    for (const auto& function : updateFunctions[(size_t) index])
        function (value);
}

std::vector<std::string> ParameterHandler::getParameterIds() const
{
    return indexToId;
}

void ParameterHandler::forwardCurrentValue (const std::string& id)
{
    const auto index = indexOf (id);

    if (index < 0)
        return;

    if (auto* raw = rawValues[(size_t) index])
    {
        // Remember what the engine now has, so that the next poll compares with
        // it. A value restored between this and the next poll (a host setting
        // its saved state after preparing) is then seen as a change, even if
        // it equals what the poll last saw before.
        const auto value = raw->load (std::memory_order_relaxed);
        lastValues[(size_t) index] = value;
        callUpdateFunctions (index, value);
    }
}

float ParameterHandler::getRawValue (const std::string& id) const
{
    if (auto* raw = getRawValuePointer (id))
        return raw->load (std::memory_order_relaxed);

    return 0.0f;
}

std::atomic<float>* ParameterHandler::getRawValuePointer (const std::string& id) const
{
    const auto index = indexOf (id);
    return index >= 0 ? rawValues[(size_t) index] : nullptr;
}

bool ParameterHandler::hasParameter (const std::string& id) const
{
    return indexOf (id) >= 0;
}

juce::String ParameterHandler::getUnit (const std::string& id) const
{
    const auto found = units.find (id);
    return found != units.end() ? juce::String::fromUTF8 (found->second.c_str()) : juce::String();
}

int ParameterHandler::getNumUpdateFunctions (const std::string& id) const
{
    const auto index = indexOf (id);
    return index >= 0 ? (int) updateFunctions[(size_t) index].size() : 0;
}

juce::AudioProcessorValueTreeState& ParameterHandler::getValueTreeState() const
{
    jassert (valueTreeState != nullptr);
    return *valueTreeState;
}

int ParameterHandler::indexOf (const std::string& id) const
{
    const auto it = idToIndex.find (id);
    return it != idToIndex.end() ? it->second : -1;
}
