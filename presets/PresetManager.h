#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace Service
{
    /** Preset names in listing order, and each name's category. A name may
        occur twice in `names` (a user and a factory preset of the same name);
        its category is then the factory one. */
    struct MappedStringArray
    {
        juce::StringArray names;
        std::map<juce::String, juce::String> categories;
    };

    /** Keeps the presets as XML files below one folder and tracks the name of
        the loaded preset in the tree property "presetName".

        Layout of the folder:
          "User Presets"/name.lumopreset                 user presets, flat
          "Factory Presets"/category/[...]/name.lumopreset   factory presets

        Message thread only. */
    class PresetManager : public juce::ValueTree::Listener
    {
    public:
        static const juce::String extension;          // "lumopreset", no leading dot
        static const juce::String presetNameProperty; // "presetName"
        static const juce::String userPresetsFolderName;
        static const juce::String factoryPresetsFolderName;

        /** Files larger than this are refused without being read. */
        static constexpr juce::int64 maxPresetFileBytes = 1024 * 1024;

        /** Prints the folder on standard output, creates it if it is missing and
            binds `currentPreset` to the tree's "presetName" property. */
        PresetManager (juce::AudioProcessorValueTreeState& valueTreeState, juce::File defaultDirectory);
        ~PresetManager() override;

        /** Where a product keeps its presets. Linux: $XDG_DATA_HOME (default
            ~/.local/share)/Mirren Effects/<product>/Presets, because the
            machine-wide folder is not writable for a normal user there; elsewhere
            the machine-wide application-data folder/Application Support/Mirren
            Effects/<product>/Presets. */
        static juce::File defaultDirectoryFor (const juce::String& productFolderName);

        const juce::File& getDefaultDirectory() const noexcept { return defaultDirectory; }

        /** Loads a listed preset (the factory one when a user preset shares its
            name; an unlisted name is looked for directly in "Factory Presets")
            and makes it current. Returns whether the state was replaced. */
        bool loadPreset (const juce::String& presetName);

        /** The file `loadPreset` would load for a name, or no file. */
        juce::File findPresetFile (const juce::String& presetName) const;

        /** Loads any preset file; the preset's name becomes the file's base name.
            Returns whether the state was replaced. */
        bool loadPresetFromFile (const juce::File& file);

        /** Makes `name` current and writes the state to "User Presets"/name.lumopreset,
            replacing a file of that name. On failure the current name stays. */
        bool saveUserPreset (const juce::String& name);

        /** Deletes a listed user preset; clears `currentPreset` if it was the current one. */
        bool deleteUserPreset (const juce::String& name);

        /** User presets, sorted by name (numbers in names by their value). */
        MappedStringArray getUserPresetNamesAndCategories() const;

        /** Factory presets grouped by category, the categories sorted by name
            and the names sorted inside each. */
        MappedStringArray getFactoryPresetNamesAndCategories() const;

        /** User presets first, then factory presets. */
        MappedStringArray getAllPresetNamesAndCategories() const;

        /** Whether the parameters differ from the current preset's file (false
            without a current preset or a readable file). The file's values
            are read once per preset, and again after each load or save. */
        bool isCurrentPresetModified();

        /** True for a name that can only ever address a file inside the preset
            folder: not empty, not "." or "..", no path separators, no NUL. */
        static bool isAcceptableName (const juce::String& name);

        void valueTreeRedirected (juce::ValueTree& tree) override;

    private:
        bool replaceStateFromFile (const juce::File& file, const juce::String& presetName);
        bool liesInsideDefaultDirectory (const juce::File& file) const;
        juce::File getUserPresetsFolder() const;
        juce::File getFactoryPresetsFolder() const;
        std::map<juce::String, float> readPresetValues (const juce::File&) const;

        // The preset `isCurrentPresetModified` last read, and its file's values.
        juce::String comparedPresetName;
        std::map<juce::String, float> comparedValues;

        juce::AudioProcessorValueTreeState& valueTreeState;
        const juce::File defaultDirectory;

    public:
        /** The loaded preset's name, always bound to "presetName" of the tree in use. */
        juce::Value currentPreset;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
    };
}
