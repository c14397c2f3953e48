/*
 * Loads an LV2 bundle into a minimal lilv host and exercises the plug-in's patch messages and
 * state interface, collecting pass/fail findings. UridMap hands out the URIDs that every instance
 * and message shares. Instance owns one instantiated plug-in whose ports are all wired to its own
 * buffers. Each run writes patch:Set/patch:Get objects into the atom input, processes one block of
 * tone, and decodes the patch:Set replies from the atom output. checkPortMessages drives a first
 * instance through reporting, non-finite values and saving, then a second instance through
 * restoring an edited state and refusing damaged ones.
 */
#include "Lv2PortCheck.h"

// The LV2 headers and their macros (used below) are not warning-clean.
#pragma GCC diagnostic ignored "-Wparentheses"
#pragma GCC diagnostic ignored "-Wshadow"
#include "juce_lv2_config.h"

extern "C"
{
#include "lilv/lilv/lilv.h"
}

#include "lv2/atom/forge.h"
#include "lv2/atom/util.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/options/options.h"
#include "lv2/patch/patch.h"
#include "lv2/state/state.h"
#include "lv2/urid/urid.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <optional>

namespace lv2check
{
namespace
{
    /** The host's URI table. */
    class UridMap
    {
    public:
        // Returns the existing id for a known URI, otherwise appends it and uses its 1-based
        // position, so 0 is never handed out: the first new URI gets 1, the second 2, and mapping
        // the first again returns 1.
        LV2_URID map (const char* uri)
        {
            const auto found = ids.find (uri);

            if (found != ids.end())
                return found->second;

            uris.emplace_back (uri);
            return ids[uri] = (LV2_URID) uris.size();
        }

        // Reverses map: id n is uris[n - 1], so 0 or any id above the count of stored URIs yields
        // nullptr.
        const char* unmap (LV2_URID urid) const
        {
            return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
        }

        // Both features carry this object as their handle, so a UridMap must stay in place and
        // outlive every plug-in instance given these features.
        LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridMap*> (h)->unmap (u); } };

    private:
        // Lookup from URI text to id; uris holds the reverse in id order.
        std::map<std::string, LV2_URID> ids;
        std::vector<std::string> uris;
    };

    using Values = std::map<std::string, float>;

    /** One instance of the plug-in with every port connected. */
    class Instance
    {
    public:
        // Number of frames per run, the length of every audio buffer, and the maxBlockLength
        // option given to the plug-in.
        static constexpr int blockSize = 256;
        // Bytes per atom port buffer (65536), also announced as the sequenceSize option.
        static constexpr size_t atomCapacity = 1 << 16;

        Instance (LilvWorld* worldIn, const LilvPlugin* pluginIn, UridMap& uridsIn, const juce::String& uriIn)
            : world (worldIn), plugin (pluginIn), urids (uridsIn), uri (uriIn)
        {
            // The options below point at these two members, so they must hold their values for as
            // long as the plug-in may read its options.
            maxBlock = blockSize;
            sequenceSize = (int32_t) atomCapacity;

            // The all-zero entry ends the options array.
            options = {
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), urids.map (LV2_ATOM__Int), &maxBlock },
                { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), urids.map (LV2_ATOM__Int), &sequenceSize },
                { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
            };

            features[0] = { LV2_URID__map, &urids.mapFeature };
            features[1] = { LV2_URID__unmap, &urids.unmapFeature };
            features[2] = { LV2_OPTIONS__options, options.data() };
            features[3] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
            // Null-terminated list of pointers into this object's own feature array.
            featureList = { &features[0], &features[1], &features[2], &features[3], nullptr };

            // The sample rate is fixed at 48000.
            instance = lilv_plugin_instantiate (plugin, 48000.0, featureList.data());

            // On failure no port is connected and the forge stays uninitialised; isValid then
            // reports false and the destructor skips deactivation.
            if (instance == nullptr)
                return;

            // Every port is connected before activation.
            connectPorts();
            lilv_instance_activate (instance);
            lv2_atom_forge_init (&forge, &urids.mapFeature);
        }

        ~Instance()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        // Needs both an atom input and an atom output port; audio ports are optional.
        bool isValid() const { return instance != nullptr && input != nullptr && output != nullptr; }

        /** Sends patch:Set messages (parameter ID, value) and a patch:Get if
            asked, runs one block of a quiet tone, and returns the values the
            plug-in reported. */
        Values run (const std::vector<std::pair<std::string, float>>& sets = {}, bool get = false)
        {
            // The forge restarts at the beginning of the input buffer each run, so messages from
            // an earlier run are overwritten.
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (input), atomCapacity);
            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);

            for (const auto& [id, value] : sets)
            {
                LV2_Atom_Forge_Frame object;
                // Every message is stamped at frame 0 of the block.
                lv2_atom_forge_frame_time (&forge, 0);
                lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
                // The property URID is the plug-in URI, a colon and the parameter id, e.g.
                // "<uri>:mix" for id "mix".
                lv2_atom_forge_urid (&forge, urids.map ((uri + ":" + juce::String (id)).toRawUTF8()));
                lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &object);
            }

            if (get)
            {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_frame_time (&forge, 0);
                // A patch:Get object with no properties asks for all values.
                lv2_atom_forge_object (&forge, &object, 0, urids.map (LV2_PATCH__Get));
                lv2_atom_forge_pop (&forge, &object);
            }

            // Closing the sequence frame writes the final sequence size into its header.
            lv2_atom_forge_pop (&forge, &sequence);

            // The output port: an empty chunk of the whole capacity, for the plug-in to fill.
            output->atom.type = urids.map (LV2_ATOM__Chunk);
            // Before each run the output is reset to a Chunk spanning the capacity minus its
            // header, telling the plug-in how much room it has.
            output->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));

            // Sine of amplitude 0.1 advancing 0.05 radians per sample; phase continues across runs
            // so consecutive blocks join smoothly.
            for (auto& channel : audioIn)
                for (int i = 0; i < blockSize; ++i)
                    channel[(size_t) i] = 0.1f * std::sin (0.05f * (float) (phase + i));

            phase += blockSize;
            lilv_instance_run (instance, blockSize);

            // Latches false once any output sample is NaN or infinite; later finite blocks never
            // reset it.
            for (const auto& channel : audioOut)
                for (const auto sample : channel)
                    allOutputFinite = allOutputFinite && std::isfinite (sample);

            return reported();
        }

        /** The plug-in's state through its state interface, as a host saves it. */
        std::optional<std::string> saveState()
        {
            const auto* state = stateInterface();

            if (state == nullptr)
                return std::nullopt;

            // The store callback writes into saved through the handle; because it assigns, only
            // the last stored value is kept.
            saved.clear();
            const auto status = state->save (lilv_instance_get_handle (instance),
                                             [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
                                             {
                                                 auto& text = *static_cast<std::string*> (h);
                                                 // Drops the final byte, treating it as the
                                                 // terminating zero counted in the size; a size of 0
                                                 // gives an empty string.
                                                 text.assign (static_cast<const char*> (value), size > 0 ? size - 1 : 0);
                                                 return (LV2_State_Status) LV2_STATE_SUCCESS;
                                             },
                                             &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);

            if (status != LV2_STATE_SUCCESS)
                return std::nullopt;

            return saved;
        }

        /** Hands the plug-in a state text as a host restores a session. */
        LV2_State_Status restoreState (const std::string& text)
        {
            const auto* state = stateInterface();

            if (state == nullptr)
                return LV2_STATE_ERR_NO_FEATURE;

            // Kept as a member so the pointer the callback returns stays valid for the whole
            // restore call.
            restoring = text;
            return state->restore (lilv_instance_get_handle (instance),
                                   [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                                   {
                                       auto& self = *static_cast<Instance*> (h);

                                       // Only the key "<uri>:StateString" is answered; any other
                                       // key gets nullptr.
                                       if (key != self.urids.map ((self.uri + ":StateString").toRawUTF8()))
                                           return nullptr;

                                       *size = self.restoring.size() + 1;
                                       *type = self.urids.map (LV2_ATOM__String);
                                       *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                       return self.restoring.c_str();
                                   },
                                   this, 0, nullptr);
        }

        bool allOutputFinite = true;

    private:
        const LV2_State_Interface* stateInterface() const
        {
            // Null when the plug-in provides no state interface.
            return static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        }

        void connectPorts()
        {
            // Wraps the class nodes so they are freed when connectPorts returns.
            const auto node = [this] (const char* u) { return std::unique_ptr<LilvNode, decltype (&lilv_node_free)> (lilv_new_uri (world, u), lilv_node_free); };
            const auto audioPort = node (LV2_CORE__AudioPort), controlPort = node (LV2_CORE__ControlPort),
                       atomPort = node (LV2_ATOM__AtomPort), inputPort = node (LV2_CORE__InputPort);

            const auto numPorts = lilv_plugin_get_num_ports (plugin);
            // controls is sized once before any connection because each control port is given
            // &controls[i].
            controls.assign (numPorts, 0.0f);
            audioIn.reserve (numPorts);
            audioOut.reserve (numPorts);

            for (uint32_t i = 0; i < numPorts; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, i);
                const auto isInput = lilv_port_is_a (plugin, port, inputPort.get());

                if (lilv_port_is_a (plugin, port, audioPort.get()))
                {
                    auto& buffers = isInput ? audioIn : audioOut;
                    buffers.emplace_back ((size_t) blockSize, 0.0f);
                    lilv_instance_connect_port (instance, i, buffers.back().data());
                }
                else if (lilv_port_is_a (plugin, port, controlPort.get()))
                {
                    const auto symbol = juce::String (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));
                    // A control port with the symbol "enabled" is set to 1, every other control
                    // port to 0.
                    controls[i] = symbol == "enabled" ? 1.0f : 0.0f;
                    lilv_instance_connect_port (instance, i, &controls[i]);
                }
                else if (lilv_port_is_a (plugin, port, atomPort.get()))
                {
                    // Stored as uint64_t elements (8192 of them) to give the sequence 8-byte
                    // alignment; zero-filled so the header starts empty.
                    atomBuffers.emplace_back (atomCapacity / sizeof (uint64_t), 0);
                    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atomBuffers.back().data());
                    (isInput ? input : output) = sequence;
                    lilv_instance_connect_port (instance, i, sequence);
                }
            }
        }

        // Decodes patch:Set replies from the output sequence into parameter id and value.
        Values reported() const
        {
            Values values;
            const auto prefix = uri + ":";

            // If the plug-in wrote no sequence, the output is still the Chunk set in run, and
            // nothing is reported.
            if (output->atom.type != urids.map (LV2_ATOM__Sequence))
                return values;

            LV2_ATOM_SEQUENCE_FOREACH (output, event)
            {
                if (event->body.type != urids.map (LV2_ATOM__Object))
                    continue;

                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

                if (object->body.otype != urids.map (LV2_PATCH__Set))
                    continue;

                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value, 0);

                // Skips objects whose property is not a URID or whose value is not a float.
                if (property == nullptr || value == nullptr || property->type != urids.map (LV2_ATOM__URID)
                    || value->type != urids.map (LV2_ATOM__Float))
                    continue;

                const juce::String name (urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body));

                // Keeps only properties under "<uri>:" and strips that prefix, so "<uri>:mix"
                // becomes "mix".
                if (name.startsWith (prefix))
                    values[name.substring (prefix.length()).toStdString()] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
            }

            return values;
        }

        LilvWorld* world;
        const LilvPlugin* plugin;
        UridMap& urids;
        const juce::String uri;

        // Targets of the options array, filled in the constructor.
        int32_t maxBlock = 0, sequenceSize = 0;
        std::vector<LV2_Options_Option> options;
        LV2_Feature features[4] {};
        std::vector<const LV2_Feature*> featureList;
        LilvInstance* instance = nullptr;

        std::vector<float> controls;
        std::vector<std::vector<float>> audioIn, audioOut;
        std::vector<std::vector<uint64_t>> atomBuffers;
        LV2_Atom_Sequence* input = nullptr;
        LV2_Atom_Sequence* output = nullptr;
        LV2_Atom_Forge forge {};
        // Running sample count feeding the test tone.
        int phase = 0;

        std::string saved, restoring;
    };

    // Joins values as "id=value" pairs separated by commas, in id order as the map sorts them.
    juce::String describe (const Values& values)
    {
        juce::StringArray parts;

        for (const auto& [id, value] : values)
            parts.add (juce::String (id) + "=" + juce::String (value));

        return parts.joinIntoString (", ");
    }

    /** A state text of the plug-in's own form with one value changed. */
    std::string withValue (const std::string& savedText, const juce::String& id, float value)
    {
        // Decodes the base64 text, skips its first 8 bytes and last byte, parses the rest as XML,
        // rewrites the value of each PARAM child whose id matches, and re-encodes it in the same
        // layout; unparsable XML gives an empty string.
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (savedText);

        const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9));

        if (xml == nullptr)
            return {};

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                param->setAttribute ("value", value);

        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
        juce::MemoryOutputStream out;
        // Rebuilds the 8 leading bytes (this constant, then the text's UTF-8 byte count) and the
        // trailing zero byte that were skipped when reading.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock().toBase64Encoding().toStdString();
    }
}

std::vector<Finding> checkPortMessages (const juce::File& bundle, const juce::String& uri, const std::map<std::string, double>& defaults)
{
    std::vector<Finding> findings;
    // Records each result and returns it, so a failed step can gate the steps that depend on it.
    const auto check = [&findings] (bool ok, const juce::String& what) { findings.push_back ({ ok, what.toStdString() }); return ok; };

    auto* world = lilv_world_new();
    // The trailing slash makes the bundle URI name a directory.
    auto* bundleNode = lilv_new_file_uri (world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
    lilv_world_load_bundle (world, bundleNode);
    auto* uriNode = lilv_new_uri (world, uri.toRawUTF8());
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);

    if (check (plugin != nullptr, "raw LV2 host finds the plug-in"))
    {
        UridMap urids;
        std::optional<std::string> savedState;

        {
            // Scoped so the first instance is destroyed before the second is created.
            Instance first (world, plugin, urids, uri);

            if (check (first.isValid(), "raw LV2 host instantiates it with every port connected"))
            {
                const auto told = first.run();
                // Requires the same count and each default within a relative tolerance of 1e-4 ×
                // max(1, |value|): a default of 1000 allows 0.1, a default of 0.5 allows 1e-4.
                bool allDefaults = told.size() == defaults.size();

                for (const auto& [id, value] : defaults)
                {
                    const auto found = told.find (id);
                    allDefaults = allDefaults && found != told.end() && std::abs (found->second - value) <= 1.0e-4 * std::max (1.0, std::abs (value));
                }

                check (allDefaults, "the first run reports every parameter's value (patch:Set): " + describe (told));
                // The plug-in is expected to report only changes, so an idle run returns an empty
                // map.
                check (first.run().empty(), "a run without changes reports nothing");

                const auto answered = first.run ({}, true);
                check (answered.size() == defaults.size(), "a patch:Get is answered with every value (" + juce::String ((int) answered.size()) + " of " + juce::String ((int) defaults.size()) + ")");

                // Values that are not finite numbers change nothing.
                const auto nan = std::numeric_limits<float>::quiet_NaN();
                // Sets mix to a known value first so the following non-finite sets can be checked
                // against it.
                first.run ({ { "mix", 0.61f } });
                first.run ({ { "mix", nan }, { "size", nan }, { "decay", std::numeric_limits<float>::infinity() } });
                const auto after = first.run ({}, true);
                check (after.count ("mix") != 0 && std::abs (after.at ("mix") - 0.61f) < 1.0e-5f,
                       "a NaN patch:Set leaves mix at 0.61 (reported " + juce::String (after.count ("mix") ? after.at ("mix") : -1.0f) + ")");
                check (after.count ("size") != 0 && std::abs (after.at ("size") - (float) defaults.at ("size")) < 1.0e-5f, "a NaN patch:Set leaves size as it was");

                // Forty more blocks give any non-finite value time to reach the audio output.
                for (int i = 0; i < 40; ++i)
                    first.run();

                check (first.allOutputFinite, "the output stays finite after NaN and infinite values");
                savedState = first.saveState();
                check (savedState.has_value() && ! savedState->empty(), "the state interface saves a state");
            }
        }

        // A second, fresh instance is used only when the first saved a non-empty state.
        if (savedState.has_value() && ! savedState->empty())
        {
            Instance second (world, plugin, urids, uri);

            if (second.isValid())
            {
                // One run before restoring, as a host would process before loading a session.
                second.run();

                const auto restored = withValue (*savedState, "mix", 0.25f);
                check (second.restoreState (restored) == LV2_STATE_SUCCESS, "a saved state restores");
                const auto told = second.run();
                check (told.size() == defaults.size() && told.count ("mix") != 0 && std::abs (told.at ("mix") - 0.25f) < 1.0e-5f,
                       "after a restore every value is reported, mix as restored: " + describe (told));

                // Keeps what follows the first dot of the saved text; each prefix below is placed
                // before it to form a damaged state.
                const auto body = juce::String (*savedState).fromFirstOccurrenceOf (".", false, false).toStdString();

                // Prefixes that are negative, just past the signed 32-bit range, past the unsigned
                // 32-bit range, or far larger.
                for (const auto* prefix : { "-1", "2147483648", "3000000000", "99999999999" })
                {
                    const auto status = second.restoreState (std::string (prefix) + "." + body);
                    check (status != LV2_STATE_SUCCESS, "a state with the size prefix " + juce::String (prefix) + " is refused, without a crash");
                }

                const auto afterDamaged = second.run ({}, true);
                // mix must still hold the 0.25 from the successful restore.
                check (afterDamaged.count ("mix") != 0 && std::abs (afterDamaged.at ("mix") - 0.25f) < 1.0e-5f,
                       "refused states change nothing");
                check (second.allOutputFinite, "the output stays finite after refused states");
            }
        }
    }

    // Freed only after both instances are gone, since they use this world and plug-in.
    lilv_node_free (uriNode);
    lilv_node_free (bundleNode);
    lilv_world_free (world);
    return findings;
}
}
