#pragma once

// What the fuzz targets do with one input, shared by the libFuzzer entry
// points and by the unit test that replays the seed corpus and every input
// that once made a target fail.
//
// Each function checks the promises that hold whatever the input: the call
// returns, every parameter keeps a finite value inside its range, the state
// still saves and reloads to the same values, and audio stays finite. It
// returns an empty string when they hold, otherwise what went wrong.

#include "presets/PresetManager.h"
#include "processor/LumoVerbParameterHandler.h"
#include "processor/PluginProcessor.h"
#include "processor/SavedStateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace lumo::fuzz
{
    /** A processor of one edition, prepared, with a scratch preset folder and
        the state it started with. Inputs run one after another on the same
        instance; each starts from the saved first state. */
    class Rig
    {
    public:
        explicit Rig (const Edition& edition)
            : folder (juce::File::createTempFile ("lumoverb-fuzz")),
              processor (edition, folder.getChildFile ("Presets"))
        {
            processor.prepareToPlay (48000.0, 64);
            processor.getStateInformation (initialState);
        }

        ~Rig() { folder.deleteRecursively(); }

        void restart()
        {
            processor.setStateInformation (initialState.getData(), (int) initialState.getSize());
        }

        const juce::File folder;
        LumoVerbAudioProcessor processor;
        juce::MemoryBlock initialState;
    };

    inline std::unique_ptr<Rig>& rigSlot (bool plate)
    {
        static std::unique_ptr<Rig> slots[2];
        return slots[plate ? 1 : 0];
    }

    /** One rig per edition, made on first use. A message manager must exist
        until releaseRigs(). */
    inline Rig& rig (bool plate = false)
    {
        auto& slot = rigSlot (plate);

        if (slot == nullptr)
            slot = std::make_unique<Rig> (plate ? Edition::plate() : Edition::full());

        return *slot;
    }

    /** Destroys the rigs (and their folders) while the message manager still exists. */
    inline void releaseRigs()
    {
        rigSlot (false).reset();
        rigSlot (true).reset();
    }

    inline juce::String describe (const juce::AudioProcessorParameter& p)
    {
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&p))
            return ranged->getParameterID();

        return p.getName (64);
    }

    /** Every parameter finite and inside 0..1 (normalised); their texts can be made. */
    inline juce::String checkParameters (LumoVerbAudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
        {
            const auto v = p->getValue();

            if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
                return "parameter " + describe (*p) + " holds " + juce::String (v);

            if (p->getText (v, 1024).isEmpty())
                return "parameter " + describe (*p) + " has an empty text at " + juce::String (v);
        }

        return {};
    }

    /** The state saves, parses as our tree and loads back without changing any value. */
    inline juce::String checkStateIsStable (LumoVerbAudioProcessor& processor)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

        if (xml == nullptr || ! xml->hasTagName ("Parameters"))
            return "the saved state does not parse as <Parameters>";

        std::vector<float> before;

        for (auto* p : processor.getParameters())
            before.push_back (p->getValue());

        processor.setStateInformation (saved.getData(), (int) saved.getSize());

        for (size_t i = 0; i < before.size(); ++i)
        {
            auto* p = processor.getParameters()[(int) i];

            if (std::abs (p->getValue() - before[i]) > 1.0e-6f)
                return "parameter " + describe (*p) + " moved from " + juce::String (before[i]) + " to "
                       + juce::String (p->getValue()) + " on reloading its own saved state";
        }

        return {};
    }

    /** A short block of noise comes out finite. */
    inline juce::String checkAudio (LumoVerbAudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::Random rng (1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, rng.nextFloat() * 2.0f - 1.0f);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return "non-finite output after the state change";

        return {};
    }

    inline juce::String checkAll (LumoVerbAudioProcessor& processor)
    {
        for (auto* check : { &checkParameters, &checkStateIsStable, &checkAudio })
            if (auto problem = check (processor); problem.isNotEmpty())
                return problem;

        return {};
    }

    /** Input: a state blob as a host hands it to setStateInformation; or,
        after a leading 'T', the text "<size>.<base64>" in which the LV2 wrapper
        and the standalone application keep a state, decoded as they decode it
        before the blob reaches the processor. */
    inline juce::String stateInformation (const uint8_t* data, size_t size)
    {
        auto& r = rig();
        r.restart();

        if (size > 0 && data[0] == 'T')
        {
            const auto* text = reinterpret_cast<const char*> (data + 1);

            if (! juce::CharPointer_UTF8::isValidString (text, (int) juce::jmin (size - 1, (size_t) std::numeric_limits<int>::max())))
                return {};

            const auto savedText = juce::String::fromUTF8 (text, (int) (size - 1));
            juce::MemoryBlock blob;

            if (lumo::decodeSavedState (savedText, blob))
            {
                if (blob.getSize() > (size_t) savedText.length())
                    return "a saved-state text of " + juce::String (savedText.length()) + " characters decodes to "
                           + juce::String ((juce::int64) blob.getSize()) + " bytes";

                r.processor.setStateInformation (blob.getData(), (int) blob.getSize());
            }
            else if (blob.getSize() != 0)
            {
                return "a refused saved-state text left " + juce::String ((juce::int64) blob.getSize()) + " bytes behind";
            }

            return checkAll (r.processor);
        }

        r.processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
        return checkAll (r.processor);
    }

    /** Input, as parameterText's with byte 1's high bit set: host automation,
        in groups of five bytes: a parameter index and the normalised value
        (a little-endian float, whatever it holds: NaN, infinities, values far
        outside 0..1) that the host sends. A value that is not finite must
        leave its parameter as it was. */
    inline juce::String hostValues (const uint8_t* data, size_t size)
    {
        auto& r = rig ((data[0] & 0x80) != 0);
        r.restart();

        const auto& parameters = r.processor.getParameters();

        for (size_t at = 2; at + 5 <= size; at += 5)
        {
            auto* p = parameters[data[at] % parameters.size()];
            float value;
            std::memcpy (&value, data + at + 1, sizeof (value));

            const auto before = p->getValue();
            p->setValueNotifyingHost (value);

            if (! std::isfinite (value) && p->getValue() != before)
                return describe (*p) + " moved from " + juce::String (before) + " to " + juce::String (p->getValue())
                       + " on the host value " + juce::String (value);
        }

        if (auto problem = checkParameters (r.processor); problem.isNotEmpty())
            return problem;

        return checkAudio (r.processor);
    }

    /** Input: the bytes of a preset file. */
    inline juce::String presetFile (const uint8_t* data, size_t size)
    {
        auto& r = rig();
        r.restart();

        const auto file = r.folder.getChildFile ("Input." + Service::PresetManager::extension);

        if (! file.replaceWithData (data, size))
            return "could not write the preset file";

        const auto loaded = r.processor.getPresetManager().loadPresetFromFile (file);
        const auto name = r.processor.getValueTreeState().state.getProperty (Service::PresetManager::presetNameProperty).toString();

        if (loaded && name != "Input")
            return "a loaded preset is named " + name.quoted() + ", not after its file";

        return checkAll (r.processor);
    }

    /** Input: byte 0 picks the edition and the parameter, byte 1 the algorithm
        that the decay and size texts follow; the rest is the text a user types.
        With byte 1's high bit set, the rest is host automation (hostValues). */
    inline juce::String parameterText (const uint8_t* data, size_t size)
    {
        if (size < 2)
            return {};

        if ((data[1] & 0x80) != 0)
            return hostValues (data, size);

        const auto* text = reinterpret_cast<const char*> (data + 2);
        const auto length = size - 2;

        // Hosts and the editor hand over valid UTF-8.
        if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
            return {};

        const auto typed = juce::String::fromUTF8 (text, (int) length);

        const auto number = LumoVerbParameterHandler::stringToFloat (typed);

        if (! std::isfinite (number))
            return "stringToFloat(" + typed.quoted() + ") gives " + juce::String (number);

        auto& r = rig ((data[0] & 0x80) != 0);
        r.restart();

        const auto& parameters = r.processor.getParameters();

        if (auto* algorithm = r.processor.getValueTreeState().getParameter ("algorithm"))
            algorithm->setValueNotifyingHost (algorithm->convertTo0to1 ((float) (data[1] % 4)));

        auto* p = parameters[(data[0] & 0x7f) % parameters.size()];
        const auto value = p->getValueForText (typed);

        if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
            return describe (*p) + ": " + typed.quoted() + " reads as " + juce::String (value) + ", outside 0..1";

        // Setting what was read, as the framework does, leaves a usable value and text.
        p->setValueNotifyingHost (value);

        const auto shown = p->getText (p->getValue(), 1024);

        if (shown.isEmpty())
            return describe (*p) + ": empty text after reading " + typed.quoted();

        const auto again = p->getValueForText (shown);

        if (! std::isfinite (again) || again < 0.0f || again > 1.0f)
            return describe (*p) + ": its own text " + shown.quoted() + " reads as " + juce::String (again);

        return checkParameters (r.processor);
    }
}
