#include "PresetManager.h"
#include "ParameterDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace Service
{
    const juce::String PresetManager::extension { "lumopreset" };
    const juce::String PresetManager::presetNameProperty { "presetName" };
    const juce::String PresetManager::userPresetsFolderName { "User Presets" };
    const juce::String PresetManager::factoryPresetsFolderName { "Factory Presets" };

    namespace
    {
        const juce::Identifier versionProperty { "version" };
        const juce::Identifier paramType { "PARAM" };
        const juce::Identifier idProperty { "id" };
        const juce::Identifier valueProperty { "value" };

        std::optional<juce::String> readPresetText (const juce::File& file)
        {
            const auto size = file.getSize();

            if (size <= 0 || size > PresetManager::maxPresetFileBytes)
                return std::nullopt;

            juce::FileInputStream in (file);

            if (! in.openedOk())
                return std::nullopt;

            // The file may have grown since its size was read; never take more than the limit.
            juce::MemoryBlock data;
            in.readIntoMemoryBlock (data, (juce::pointer_sized_int) PresetManager::maxPresetFileBytes + 1);

            if (data.isEmpty() || (juce::int64) data.getSize() > PresetManager::maxPresetFileBytes)
                return std::nullopt;

            return juce::String::createStringFromData (data.getData(), (int) data.getSize());
        }

        // Where a file or folder really is, so that symbolic links that lead
        // back to something already seen can be recognised.
        juce::String identityOf (const juce::File& file)
        {
           #if JUCE_WINDOWS
            return file.getLinkedTarget().getFullPathName();
           #else
            struct stat info {};

            if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
                return {};

            return juce::String ((juce::uint64) info.st_dev) + ":" + juce::String ((juce::uint64) info.st_ino);
           #endif
        }

        /** Preset files below a folder, in listing order, each folder's files
            before the next entry (depth first). Every folder and file is taken
            once, however symbolic links lead back to it. */
        void collectPresetFiles (const juce::File& folder, std::set<juce::String>& seen, std::vector<juce::File>& files, int depth = 0)
        {
            constexpr int maxDepth = 32;

            if (depth > maxDepth || ! seen.insert (identityOf (folder)).second)
                return;

            for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            {
                if (entry.isDirectory())
                    collectPresetFiles (entry, seen, files, depth + 1);
                else if (entry.hasFileExtension (PresetManager::extension) && entry.existsAsFile()
                         && seen.insert (identityOf (entry)).second)
                    files.push_back (entry);
            }
        }

        std::vector<juce::File> presetFilesBelow (const juce::File& folder, std::set<juce::String>& seen)
        {
            std::vector<juce::File> files;
            collectPresetFiles (folder, seen, files);
            return files;
        }

        std::vector<juce::File> presetFilesBelow (const juce::File& folder)
        {
            std::set<juce::String> seen;
            return presetFilesBelow (folder, seen);
        }

        void addEntry (MappedStringArray& result, const juce::File& file, const juce::String& category)
        {
            const auto name = file.getFileNameWithoutExtension();

            // A name that could not be loaded or deleted is not offered.
            if (! PresetManager::isAcceptableName (name))
                return;

            result.categories[name] = category;
            result.names.add (name);
        }
    }

    //==============================================================================
    PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::File directory)
        : valueTreeState (state),
          defaultDirectory (std::move (directory))
    {
        if (! defaultDirectory.isDirectory())
            defaultDirectory.createDirectory(); // without a folder the lists stay empty; nothing else breaks

        valueTreeState.state.addListener (this);
        currentPreset.referTo (valueTreeState.state.getPropertyAsValue (presetNameProperty, nullptr));
    }

    PresetManager::~PresetManager()
    {
        valueTreeState.state.removeListener (this);
    }

    juce::File PresetManager::defaultDirectoryFor (const juce::String& productFolderName)
    {
       #if JUCE_LINUX || JUCE_BSD
        // The machine-wide data folder is not writable for a normal user here.
        const auto xdgDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        const auto base = juce::File::isAbsolutePath (xdgDataHome)
                              ? juce::File (xdgDataHome)
                              : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
       #else
        const auto base = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                              .getChildFile ("Application Support");
       #endif

        return base.getChildFile ("Mirren Effects").getChildFile (productFolderName).getChildFile ("Presets");
    }

    bool PresetManager::isAcceptableName (const juce::String& name)
    {
        if (name.isEmpty() || name == "." || name == "..")
            return false;

        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
                return false;
        }

        return true;
    }

    bool PresetManager::liesInsideDefaultDirectory (const juce::File& file) const
    {
        return file.isAChildOf (defaultDirectory);
    }

    juce::File PresetManager::getUserPresetsFolder() const
    {
        return defaultDirectory.getChildFile (userPresetsFolderName);
    }

    juce::File PresetManager::getFactoryPresetsFolder() const
    {
        return defaultDirectory.getChildFile (factoryPresetsFolderName);
    }

    //==============================================================================
    MappedStringArray PresetManager::getUserPresetNamesAndCategories() const
    {
        MappedStringArray result;
        const auto folder = getUserPresetsFolder();

        if (! folder.isDirectory())
            return result;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*." + extension))
            addEntry (result, file, userPresetsFolderName);

        // By name, as a person sorts them ("Take 9" before "Take 10").
        result.names.sortNatural();
        return result;
    }

    MappedStringArray PresetManager::getFactoryPresetNamesAndCategories() const
    {
        MappedStringArray result;
        const auto folder = getFactoryPresetsFolder();

        if (! folder.isDirectory())
            return result;

        // A folder or file that links lead to again is listed once, under the
        // first category that reaches it.
        std::set<juce::String> seen;

        // Grouped by category, the categories by name and the names inside each
        // by name; the folders' own order is the file system's.
        auto categories = folder.findChildFiles (juce::File::findDirectories, false, "*");
        std::sort (categories.begin(), categories.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFileName().compareNatural (b.getFileName()) < 0;
        });

        for (const auto& entry : categories)
        {
            if (entry.getFileName() == userPresetsFolderName)
                continue;

            const auto category = entry.getFileName();
            MappedStringArray inCategory;

            for (const auto& file : presetFilesBelow (entry, seen))
                addEntry (inCategory, file, category);

            inCategory.names.sortNatural();

            for (const auto& name : inCategory.names)
            {
                result.names.add (name);
                result.categories[name] = category;
            }
        }

        return result;
    }

    MappedStringArray PresetManager::getAllPresetNamesAndCategories() const
    {
        auto result = getUserPresetNamesAndCategories();
        const auto factory = getFactoryPresetNamesAndCategories();

        for (const auto& name : factory.names)
        {
            result.categories[name] = factory.categories.at (name);
            result.names.add (name);
        }

        return result;
    }

    //==============================================================================
    bool PresetManager::loadPreset (const juce::String& presetName)
    {
        const auto file = findPresetFile (presetName);
        return file != juce::File() && replaceStateFromFile (file, presetName);
    }

    juce::File PresetManager::findPresetFile (const juce::String& presetName) const
    {
        if (! isAcceptableName (presetName))
            return {};

        const auto all = getAllPresetNamesAndCategories();
        const auto found = all.categories.find (presetName);
        const auto category = found != all.categories.end() ? found->second : juce::String();

        auto folder = category == userPresetsFolderName ? defaultDirectory : getFactoryPresetsFolder();

        if (category.isNotEmpty())
            folder = folder.getChildFile (category);

        auto file = folder.getChildFile (presetName + "." + extension);

        // A factory preset may sit in a sub-folder of its category: the first
        // one of that name, in listing order, is the one that was listed.
        if (! file.existsAsFile() && category.isNotEmpty() && category != userPresetsFolderName)
            for (const auto& candidate : presetFilesBelow (folder))
                if (candidate.getFileNameWithoutExtension() == presetName)
                {
                    file = candidate;
                    break;
                }

        if (! liesInsideDefaultDirectory (file))
            return {};

        return file;
    }

    std::map<juce::String, float> PresetManager::readPresetValues (const juce::File& file) const
    {
        std::map<juce::String, float> values;
        const auto text = file.existsAsFile() ? readPresetText (file) : std::nullopt;
        const auto xml = text.has_value() ? ParameterDocument::parse (*text) : nullptr;

        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
            return values;

        // As a load reads them: the first child of an ID, its leading number within the range.
        for (const auto* param : xml->getChildWithTagNameIterator (paramType.toString()))
        {
            const auto id = param->getStringAttribute (idProperty.toString());
            const auto* parameter = valueTreeState.getParameter (id);

            if (parameter == nullptr || values.count (id) != 0 || ! param->hasAttribute (valueProperty.toString()))
                continue;

            if (const auto value = ParameterDocument::readValue (param->getStringAttribute (valueProperty.toString()), *parameter))
                values.emplace (id, *value);
        }

        return values;
    }

    bool PresetManager::isCurrentPresetModified()
    {
        const auto name = currentPreset.toString();

        if (name.isEmpty())
            return false;

        if (name != comparedPresetName)
        {
            comparedPresetName = name;
            comparedValues = readPresetValues (findPresetFile (name));
        }

        for (const auto& [id, value] : comparedValues)
        {
            if (auto* parameter = valueTreeState.getParameter (id))
            {
                const auto stored = parameter->convertTo0to1 (parameter->getNormalisableRange().snapToLegalValue (value));

                if (std::abs (parameter->getValue() - stored) > 1.0e-4f)
                    return true;
            }
        }

        return false;
    }

    bool PresetManager::loadPresetFromFile (const juce::File& file)
    {
        return replaceStateFromFile (file, file.getFileNameWithoutExtension());
    }

    bool PresetManager::replaceStateFromFile (const juce::File& file, const juce::String& presetName)
    {
        if (! file.existsAsFile())
            return false;

        const auto text = readPresetText (file);

        if (! text.has_value())
            return false;

        // Not well-formed, too deep, a document type, an attribute named twice:
        // refused before the framework's reader sees it.
        const auto xml = ParameterDocument::parse (*text);

        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
            return false;

        // Start from the present state, so that the tree keeps its type and a
        // parameter the file leaves out keeps its value.
        auto newState = valueTreeState.copyState();
        std::set<juce::String> seen;

        for (const auto* param : xml->getChildWithTagNameIterator (paramType.toString()))
        {
            const auto id = param->getStringAttribute (idProperty.toString());
            const auto* parameter = valueTreeState.getParameter (id);

            if (parameter == nullptr)
                continue; // a parameter of the other edition

            // The first child of an ID counts.
            if (! seen.insert (id).second)
                continue;

            // The value's leading number, limited to the range; a value that is
            // not a finite number leaves this one parameter as it is.
            const auto value = param->hasAttribute (valueProperty.toString())
                                   ? ParameterDocument::readValue (param->getStringAttribute (valueProperty.toString()), *parameter)
                                   : std::nullopt;

            if (! value.has_value())
                continue;

            auto child = newState.getChildWithProperty (idProperty, id);

            if (! child.isValid())
            {
                child = juce::ValueTree (paramType);
                child.setProperty (idProperty, id, nullptr);
                newState.appendChild (child, nullptr);
            }

            child.setProperty (valueProperty, *value, nullptr);
        }

        const auto fileVersion = xml->getStringAttribute (versionProperty.toString());

        if (fileVersion.isNotEmpty())
            newState.setProperty (versionProperty, fileVersion, nullptr);

        newState.setProperty (presetNameProperty, presetName, nullptr);

        valueTreeState.replaceState (newState);
        currentPreset = presetName; // already bound to the new tree; keeps the name explicit
        comparedPresetName.clear();  // the file is read afresh for the next comparison
        return true;
    }

    //==============================================================================
    bool PresetManager::saveUserPreset (const juce::String& name)
    {
        if (! isAcceptableName (name))
            return false;

        const auto folder = getUserPresetsFolder();
        const auto file = folder.getChildFile (name + "." + extension);

        if (! liesInsideDefaultDirectory (file) || file.isDirectory() || folder.createDirectory().failed())
            return false;

        // The name goes into the tree first, so the file carries it.
        const auto previousName = currentPreset.getValue();
        currentPreset = name;

        comparedPresetName.clear();  // the file is read afresh for the next comparison

        if (const auto xml = valueTreeState.copyState().createXml())
            if (xml->writeTo (file))
                return true;

        currentPreset = previousName;
        return false;
    }

    bool PresetManager::deleteUserPreset (const juce::String& name)
    {
        if (! isAcceptableName (name) || ! getUserPresetNamesAndCategories().names.contains (name))
            return false;

        const auto file = getUserPresetsFolder().getChildFile (name + "." + extension);

        if (! liesInsideDefaultDirectory (file) || ! file.existsAsFile() || ! file.deleteFile())
            return false;

        if (currentPreset.toString() == name)
            currentPreset = juce::String();

        return true;
    }

    void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
    {
        currentPreset.referTo (tree.getPropertyAsValue (presetNameProperty, nullptr));
    }
}
