/*
 * Drives the plug-in's processor outside a host: it selects algorithms and presets, sets
 * parameters from typed text or stored numbers, writes and lists presets, and renders audio block
 * by block. Typed values are checked against the units and range that the parameter's own display
 * texts show before they reach the processor. render calls prepare, which sets the bus layout and
 * rate and then has settle run silent blocks until the engine reports it is ready. After the input
 * ends, render either runs a fixed tail or, with an automatic tail, stops once the output has
 * stayed below -90 dBFS for 100 ms.
 */
#include "OfflineRenderer.h"
#include "PartFile.h"
#include "processor/Diagnostics.h"
#include "presets/NumberParsing.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <cstdio>
#include <thread>


namespace lumo::render
{
    namespace
    {
        // Indexed by the algorithm parameter's plain value, hall being 0 and air 3.
        const char* const algorithmNames[] = { "hall", "room", "plate", "air" };

        // The text must start with a number, as a typed value would.
        bool startsWithNumber (const juce::String& text)
        {
            // True only when LeadingNumber finds a finite number at the start of the text.
            return lumo::LeadingNumber::read (text).isFinite();
        }

        // What may follow the number of a typed value: the words of the
        // parameter's own texts ("sec", "% drk") and the units it is shown in.
        juce::StringArray acceptedUnits (const juce::RangedAudioParameter& parameter)
        {
            // The empty unit lets a bare number through.
            juce::StringArray units { "" };
            const auto id = parameter.getParameterID();

            // Samples the display text at four points of the range and keeps the lowercased,
            // space-free text after each number, so "2.5 sec" gives "sec".
            for (const auto v : { 0.0f, 0.25f, 0.75f, 1.0f })
            {
                const auto shown = parameter.getText (v, 1024).toStdString();
                const auto number = lumo::LeadingNumber::read (shown);

                if (number.status != lumo::LeadingNumber::Status::none)
                    units.addIfNotAlreadyThere (juce::String (shown.substr (number.end)).removeCharacters (" ").toLowerCase());
            }

            // Units the texts may not show are added by parameter id; a parameter whose top text
            // reads exactly "100.0" is taken as a percentage.
            if (id == "predelayMs")
                units.add ("ms");
            else if (id.containsIgnoreCase ("cut") || id.startsWith ("dampingFreq") || id == "modulationFrequency")
                units.add ("hz");
            else if (parameter.getText (1.0f, 64) == "100.0")
                units.add ("%");

            return units;
        }

        // The number a value text shows, for the ends of the range; the
        // decay's "∞" gives way to the longest finite time.
        std::optional<double> shownNumber (const juce::RangedAudioParameter& parameter, float normalised)
        {
            // At most two reads: if an end's text holds no finite number, the value moves one
            // interval inward from that end and the text is read again.
            for (int step = 0; step < 2; ++step)
            {
                const auto number = lumo::LeadingNumber::read (parameter.getText (normalised, 1024));

                if (number.isFinite())
                    return (double) number.value;

                const auto& range = parameter.getNormalisableRange();
                const auto plain = parameter.convertFrom0to1 (normalised);
                normalised = parameter.convertTo0to1 (plain + (normalised < 0.5f ? range.interval : -range.interval));
            }

            return std::nullopt;
        }

        /** Trailing text that is not a unit of the parameter, and numbers
            outside what its texts show, are reported instead of cut or limited. */
        juce::String checkTypedValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
        {
            const auto id = parameter.getParameterID();
            const auto utf8 = text.toStdString();
            const auto number = lumo::LeadingNumber::read (utf8);
            const auto rest = juce::String (utf8.substr (number.end)).removeCharacters (" \t").toLowerCase();

            // The text after the number must equal one of the accepted units, after spaces and
            // tabs are removed and it is lowercased.
            if (! acceptedUnits (parameter).contains (rest))
                return "unexpected text after the number in " + id + "=\"" + text + "\"";

            const auto low = shownNumber (parameter, 0.0f), high = shownNumber (parameter, 1.0f);

            // When either end shows no number even one step inward, only the unit is checked.
            if (! low.has_value() || ! high.has_value())
                return {};

            // Signed texts ("50% drk" .. "50% brt") run from 0 to their number on either side.
            const auto bottom = rest.isEmpty() || rest == "%" || rest == "ms" || rest == "hz" || rest == "sec"
                                    ? juce::jmin (*low, *high) : 0.0;
            const auto top = juce::jmax (*low, *high);

            // Half a unit of the shown texts' last decimal is still inside.
            const auto shownTop = parameter.getText (1.0f, 1024);
            // Counts the digits after the point in the top text: "20.0" gives 1, so the slack is
            // 0.05 plus a tiny relative margin, and 20.04 passes while 20.06 fails.
            const auto decimals = shownTop.containsChar ('.') ? shownTop.fromFirstOccurrenceOf (".", false, false).initialSectionContainingOnly ("0123456789").length() : 0;
            const auto slack = 0.5 * std::pow (10.0, -decimals) + 1.0e-9 * juce::jmax (1.0, std::abs (top));

            if ((double) number.value < bottom - slack || (double) number.value > top + slack)
                return id + "=\"" + text + "\" is outside its range (" + parameter.getText (0.0f, 1024) + " to "
                       + parameter.getText (1.0f, 1024) + ")";

            return {};
        }

        std::unique_ptr<LumoVerbAudioProcessor> makeProcessor (const Edition& edition, const juce::File& presetDirectory)
        {
            // The processor announces its preset folder; the tool's output is its own.
            const lumo::Diagnostics::ScopedSilence quiet;
            // quiet lives until this statement ends, so only the processor's construction is
            // silenced.
            return std::make_unique<LumoVerbAudioProcessor> (edition, presetDirectory);
        }

        bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples, float threshold)
        {
            // Any channel reaching the threshold within the first numSamples makes the block not
            // silent.
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                if (buffer.getMagnitude (c, 0, numSamples) >= threshold)
                    return false;

            return true;
        }
    }

    OfflineRenderer::OfflineRenderer (const Edition& e, const juce::File& presetDirectory)
        : edition (e),
          processor (makeProcessor (e, presetDirectory))
    {
    }

    OfflineRenderer::~OfflineRenderer() = default;

    juce::Result OfflineRenderer::selectAlgorithm (const juce::String& name)
    {
        // Names are trimmed and lowercased before matching, so " Plate " is accepted.
        const auto wanted = name.trim().toLowerCase();

        // The plate edition sets nothing: "plate" succeeds as it is, and any other name fails.
        if (edition.plateOnly)
            return wanted == "plate" ? juce::Result::ok()
                                     : juce::Result::fail ("the plate edition has only the plate algorithm, not \"" + name + "\"");

        for (int index = 0; index < 4; ++index)
        {
            if (wanted == algorithmNames[index])
            {
                auto* parameter = processor->getValueTreeState().getParameter ("algorithm");
                // The plain index 0 to 3 is converted to the parameter's normalised form before
                // being set.
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
                return juce::Result::ok();
            }
        }

        return juce::Result::fail ("unknown algorithm \"" + name + "\" (hall, room, plate or air)");
    }

    juce::Result OfflineRenderer::loadPreset (const juce::String& nameOrFile)
    {
        auto& presets = processor->getPresetManager();

        // A name ending in the preset extension is a file path, resolved against the working
        // directory; anything else is looked up as a preset name.
        if (nameOrFile.endsWithIgnoreCase ("." + Service::PresetManager::extension))
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);

            if (! file.existsAsFile())
                return juce::Result::fail ("preset file not found: " + nameOrFile);

            return presets.loadPresetFromFile (file) ? juce::Result::ok()
                                                     : juce::Result::fail ("not a valid preset file: " + nameOrFile);
        }

        if (! presets.getAllPresetNamesAndCategories().names.contains (nameOrFile))
            return juce::Result::fail ("unknown preset \"" + nameOrFile + "\" (see --list-presets)");

        presets.loadPreset (nameOrFile);

        // Success is judged by currentPreset naming the requested preset after loadPreset.
        if (presets.currentPreset.toString() != nameOrFile)
            return juce::Result::fail ("the preset \"" + nameOrFile + "\" could not be loaded");

        return juce::Result::ok();
    }

    juce::Result OfflineRenderer::setParameter (const juce::String& id, const juce::String& text)
    {
        auto& tree = processor->getValueTreeState();
        auto* parameter = tree.getParameter (id);

        if (parameter == nullptr)
            return juce::Result::fail ("unknown parameter \"" + id + "\" (see --list-parameters)");

        // The algorithm is typed by name and goes through selectAlgorithm, so the plate edition's
        // limit applies here too.
        if (id == "algorithm")
            return selectAlgorithm (text);

        const auto infinity = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

        // decay accepts its infinity text or "inf" and sets the top of its range.
        if (id == "decay" && (text.trim() == infinity || text.trim().equalsIgnoreCase ("inf")))
        {
            parameter->setValueNotifyingHost (1.0f);
            return juce::Result::ok();
        }

        // The words for the centre of tilt and character set the normalised midpoint, 0.5.
        if ((id == "tilt" && text.trim().equalsIgnoreCase ("none")) || (id == "character" && text.trim().equalsIgnoreCase ("balanced")))
        {
            parameter->setValueNotifyingHost (0.5f);
            return juce::Result::ok();
        }

        if (! startsWithNumber (text))
            return juce::Result::fail ("cannot read a value for " + id + " from \"" + text + "\"");

        // Checked before getValueForText, so stray text or out-of-range numbers are reported
        // instead of being cut or limited by that conversion.
        if (const auto problem = checkTypedValue (*parameter, text); problem.isNotEmpty())
            return juce::Result::fail (problem);

        parameter->setValueNotifyingHost (parameter->getValueForText (text));
        return juce::Result::ok();
    }

    // Takes a plain number in the parameter's stored range, with no unit and nothing else in the
    // text, unlike setParameter, which reads display text.
    juce::Result OfflineRenderer::setStoredValue (const juce::String& id, const juce::String& number)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);

        if (parameter == nullptr)
            return juce::Result::fail ("unknown parameter \"" + id + "\" (see --list-parameters)");

        const auto utf8 = number.toStdString();
        const auto read = lumo::LeadingNumber::read (utf8);

        if (! read.isFinite() || ! read.isWholeText (utf8))
            return juce::Result::fail ("not a number for " + id + ": \"" + number + "\"");

        const auto& range = parameter->getNormalisableRange();

        // Both range ends are themselves accepted.
        if (read.value < range.start || read.value > range.end)
            return juce::Result::fail (id + " stores values from " + juce::String (range.start) + " to "
                                       + juce::String (range.end) + ", not " + number.trim());

        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) read.value));
        return juce::Result::ok();
    }

    namespace
    {
        // The shortest decimal text that loads back as the parameter's present
        // value, so that a mix of 0.22 is written "0.22" and not with the
        // digits its normalised form turns it into. The text must lie inside
        // the range itself: converting limits to the range, so a rounded
        // bound ("0" for a lowest value of 0.1) would load back the same.
        juce::String shortestText (const juce::RangedAudioParameter& parameter)
        {
            const auto normalised = parameter.getValue();
            const auto value = parameter.convertFrom0to1 (normalised);
            const auto& range = parameter.getNormalisableRange();

            // Tries 0 to 11 decimals and takes the first text that stays inside the range and
            // converts to exactly the current normalised value; for 0.22, "0" and "0.2" are tried
            // first.
            for (int decimals = 0; decimals < 12; ++decimals)
            {
                auto text = juce::String::formatted ("%.*f", decimals, (double) value);
                const auto written = text.getFloatValue();

                if (written >= range.start && written <= range.end && parameter.convertTo0to1 (written) == normalised)
                    return text;
            }

            // If no text with up to 11 decimals round-trips exactly, juce::String's own formatting
            // of the value is used.
            return juce::String (value);
        }
    }

    juce::Result OfflineRenderer::savePreset (const juce::File& file)
    {
        if (! file.hasFileExtension (Service::PresetManager::extension))
            return juce::Result::fail ("a preset file ends in ." + Service::PresetManager::extension + ": " + file.getFullPathName());

        // The whole state tree is copied, with the preset name taken from the file name; only its
        // root attributes are carried over below.
        auto state = processor->getValueTreeState().copyState();
        state.setProperty (Service::PresetManager::presetNameProperty, file.getFileNameWithoutExtension(), nullptr);
        const auto xml = state.createXml();

        if (xml == nullptr)
            return juce::Result::fail ("the settings could not be written as XML");

        // The parameters in the plug-in's own order, each value as short as it can be.
        juce::XmlElement preset (xml->getTagName());

        // The root's attributes, including the name just set, are copied; the parameter children
        // are rebuilt instead of being taken from the state XML.
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            preset.setAttribute (xml->getAttributeName (i), xml->getAttributeValue (i));

        // Only ranged parameters are written, since only they have an id and range here.
        for (auto* p : processor->getParameters())
        {
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                auto* param = preset.createNewChildElement ("PARAM");
                param->setAttribute ("id", ranged->getParameterID());
                param->setAttribute ("value", shortestText (*ranged));
            }
        }

        // createDirectory also succeeds when the folder already exists.
        if (! file.getParentDirectory().createDirectory().wasOk())
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        // Through a short temporary name: XmlElement::writeTo (File) lengthens
        // the name for its own, past what the file system takes for long names.
        PartFile temporary (file);

        if (! temporary.createdOk())
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        {
            juce::FileOutputStream out (temporary.getFile());

            if (! out.openedOk())
                return juce::Result::fail ("cannot write " + file.getFullPathName());

            preset.writeTo (out);
            out.flush();

            // The status is read after flush, so a failure that shows only on flush is still
            // reported.
            if (out.getStatus().failed())
                return juce::Result::fail ("writing " + file.getFullPathName() + " failed (disk full?)");
        }

        // The target is replaced only after the stream has been closed at the end of the block
        // above.
        if (! temporary.replaceTarget())
            return juce::Result::fail ("cannot replace " + file.getFullPathName());

        return juce::Result::ok();
    }

    juce::String OfflineRenderer::describeParameters()
    {
        juce::String out;

        for (auto* p : processor->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (ranged == nullptr)
                continue;

            const auto& range = ranged->getNormalisableRange();
            // Each line holds the id padded to 22 columns, the range ends as display text padded
            // to 28, and the present value; continuous parameters add their plain range.
            out << ranged->getParameterID().paddedRight (' ', 22)
                << ("[" + ranged->getText (0.0f, 0) + " .. " + ranged->getText (1.0f, 0) + "]").paddedRight (' ', 28)
                << ranged->getCurrentValueAsText();

            if (! ranged->isDiscrete())
                out << "   (" << juce::String (range.start) << " to " << juce::String (range.end) << ")";

            out << "\n";
        }

        return out;
    }

    juce::String OfflineRenderer::describePresets()
    {
        const auto all = processor->getPresetManager().getAllPresetNamesAndCategories();

        // The names start in one column, two spaces after the longest category.
        int width = 16;

        // Two columns past the longest category, never less than 16.
        for (const auto& [name, category] : all.categories)
            width = juce::jmax (width, category.length() + 2);

        // Gathered in a std::string, which grows by doubling: a juce::String
        // measures and copies its whole text again for every line appended,
        // which makes a long list take quadratic time.
        std::string out;

        for (const auto& name : all.names)
        {
            const auto it = all.categories.find (name);
            // A name without a category gets an empty, padded category column.
            const auto line = (it != all.categories.end() ? it->second : juce::String()).paddedRight (' ', width) + name + "\n";
            out.append (line.toRawUTF8(), line.getNumBytesAsUTF8());
        }

        return juce::String::fromUTF8 (out.data(), (int) out.size());
    }

    juce::String OfflineRenderer::decayText()
    {
        return processor->getValueTreeState().getParameter ("decay")->getCurrentValueAsText();
    }

    void OfflineRenderer::prepare (double sampleRate, int numChannels, int blockSize)
    {
        // Any channel count other than one gets stereo; the input and output buses share that
        // layout.
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor->setBusesLayout (layout);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        settle (sampleRate, numChannels, blockSize);
    }

    void OfflineRenderer::settle (double sampleRate, int numChannels, int blockSize)
    {
        // Apply every setting (the first blocks switch the algorithm and apply
        // the values), then start the render from silence.
        juce::AudioBuffer<float> silence (numChannels, blockSize);
        juce::MidiBuffer midi;
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        // At least four blocks, then more until the engine reports it is ready, sleeping 2 ms
        // between the later rounds; the 10-second deadline ends the wait if it never does.
        for (int round = 0; round < 4 || ! processor->getEngine().isReadyToRender(); ++round)
        {
            silence.clear();
            processor->processBlock (silence, midi);

            if (juce::Time::getMillisecondCounter() > deadline)
                break;

            if (round >= 4)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        // A little more silence lets any glide or crossfade finish.
        for (int n = 0; n < (int) (sampleRate * 0.2); n += blockSize)
        {
            // 0.2 s in whole blocks: at 48 kHz with 512-sample blocks this is 19 blocks.
            silence.clear();
            processor->processBlock (silence, midi);
        }

        processor->releaseResources();
    }

    juce::AudioBuffer<float> OfflineRenderer::render (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                                                      const Tail& tail, const Progress& progress)
    {
        // More than two input channels are cut to the first two. Every call prepares anew, so each
        // render starts from settled silence.
        const auto numChannels = juce::jlimit (1, 2, input.getNumChannels());
        blockSize = juce::jlimit (1, 65536, blockSize);
        prepare (sampleRate, numChannels, blockSize);

        const auto inputLength = input.getNumSamples();
        // An automatic tail reserves Tail::maximumSeconds; a fixed tail is limited to between 0
        // and one hour. A 5 s tail at 48 kHz is 240,000 samples.
        const auto maxTail = (int) std::ceil ((tail.automatic ? Tail::maximumSeconds : juce::jlimit (0.0, 3600.0, tail.seconds)) * sampleRate);
        // 100 ms of quiet, 4,800 samples at 48 kHz, ends an automatic tail.
        const auto quietNeeded = (int) std::ceil (0.1 * sampleRate);
        const auto quietThreshold = juce::Decibels::decibelsToGain (-90.0f);

        // Allocated for the longest case and trimmed to the rendered length at the end.
        juce::AudioBuffer<float> output (numChannels, inputLength + maxTail);
        output.clear();

        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        int position = 0, quietFor = 0;
        // With an automatic tail, progress is measured against the input alone, so it reaches 1
        // when the input ends and stays there.
        const auto expectedTotal = (double) inputLength + (tail.automatic ? 0.0 : (double) maxTail);

        while (position < inputLength + maxTail)
        {
            const auto n = std::min (blockSize, inputLength + maxTail - position);
            // The last block may be shorter; avoidReallocating keeps the existing allocation, so
            // the loop does not allocate per block.
            block.setSize (numChannels, n, false, false, true);
            block.clear();

            // Input is copied only while the block still overlaps it; the rest stays zero, and
            // that silence is what the tail is rendered from.
            for (int c = 0; c < numChannels; ++c)
                if (position < inputLength)
                    block.copyFrom (c, 0, input, c, position, std::min (n, inputLength - position));

            processor->processBlock (block, midi);

            for (int c = 0; c < numChannels; ++c)
                output.copyFrom (c, position, block, c, 0, n);

            position += n;

            if (tail.automatic && position > inputLength)
            {
                // Quiet is counted only in blocks that end after the input, including one that
                // straddles its end; any block above the threshold resets the count.
                quietFor = isSilent (block, n, quietThreshold) ? quietFor + n : 0;

                if (quietFor >= quietNeeded)
                    break;
            }

            if (progress)
                progress (std::min (1.0, (double) position / std::max (1.0, expectedTotal)));
        }

        // Shrinks to what was rendered, keeping the samples.
        output.setSize (numChannels, position, true, false, false);
        return output;
    }

    juce::AudioBuffer<float> OfflineRenderer::renderImpulse (double sampleRate, int numChannels, int blockSize, const Tail& tail,
                                                             const Progress& progress)
    {
        // A one-sample unit impulse on each channel; the output render returns is the response and
        // its tail.
        juce::AudioBuffer<float> impulse (juce::jlimit (1, 2, numChannels), 1);

        for (int c = 0; c < impulse.getNumChannels(); ++c)
            impulse.setSample (c, 0, 1.0f);

        return render (impulse, sampleRate, blockSize, tail, progress);
    }
}
