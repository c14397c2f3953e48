#include "PresetManager.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

        // A plain decimal number and nothing else: "0.5", "-12", "1e-05".
        // Looser readers take "12abc" as 12 or "inf" as infinity.
        std::optional<double> parseNumber (const juce::String& text)
        {
            const auto trimmed = text.trim();
            auto p = trimmed.getCharPointer();

            if (*p == '+' || *p == '-')
                ++p;

            int digits = 0;

            for (; p.isDigit(); ++p)
                ++digits;

            if (*p == '.')
                for (++p; p.isDigit(); ++p)
                    ++digits;

            if (digits == 0)
                return std::nullopt;

            if (*p == 'e' || *p == 'E')
            {
                ++p;

                if (*p == '+' || *p == '-')
                    ++p;

                if (! p.isDigit())
                    return std::nullopt;

                while (p.isDigit())
                    ++p;
            }

            if (! p.isEmpty())
                return std::nullopt;

            const auto value = trimmed.getDoubleValue();

            if (! std::isfinite (value))
                return std::nullopt;

            return value;
        }

        // Document type declarations are never part of a preset, and the XML
        // reader expands their entities recursively.
        bool declaresDocumentType (const juce::String& text)
        {
            return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
        }

        // The XML reader does not compare closing tags with opening ones and
        // ignores what follows the root element, so a damaged file can still
        // parse. This checks the nesting: one root element, every tag closed by
        // its own name, nothing but white space, comments and processing
        // instructions outside the root. Markup characters are ASCII, so the
        // bytes of UTF-8 text can be scanned directly.
        bool tagsAreBalanced (const std::string& text)
        {
            std::vector<std::string> open;
            bool rootSeen = false;
            size_t i = 0;

            const auto skipPast = [&] (const char* terminator) {
                const auto end = text.find (terminator, i);

                if (end == std::string::npos)
                    return false;

                i = end + std::strlen (terminator);
                return true;
            };

            while (i < text.size())
            {
                if (text[i] != '<')
                {
                    if (open.empty() && ! std::isspace ((unsigned char) text[i]))
                        return false;

                    ++i;
                    continue;
                }

                if (text.compare (i, 4, "<!--") == 0)
                {
                    if (! skipPast ("-->"))
                        return false;
                    continue;
                }

                if (text.compare (i, 2, "<?") == 0)
                {
                    if (! skipPast ("?>"))
                        return false;
                    continue;
                }

                if (text.compare (i, 9, "<![CDATA[") == 0)
                {
                    if (open.empty() || ! skipPast ("]]>"))
                        return false;
                    continue;
                }

                const bool closing = text.compare (i, 2, "</") == 0;
                i += closing ? 2 : 1;

                const auto nameEnd = text.find_first_of (" \t\r\n/>", i);

                if (nameEnd == std::string::npos || nameEnd == i)
                    return false;

                auto name = text.substr (i, nameEnd - i);
                i = nameEnd;

                // Find the end of the tag; a '>' inside a quoted value does not count.
                char quote = 0;
                char previous = 0;

                for (; i < text.size(); ++i)
                {
                    const auto c = text[i];

                    if (quote != 0)
                    {
                        if (c == quote)
                            quote = 0;
                    }
                    else if (c == '"' || c == '\'')
                    {
                        quote = c;
                    }
                    else if (c == '>')
                    {
                        break;
                    }

                    previous = c;
                }

                if (i >= text.size())
                    return false;

                ++i;

                if (closing)
                {
                    if (open.empty() || open.back() != name)
                        return false;

                    open.pop_back();
                }
                else if (open.empty() && rootSeen)
                {
                    return false; // a second root
                }
                else
                {
                    rootSeen = true;

                    if (previous != '/')
                        open.push_back (std::move (name));
                }
            }

            return rootSeen && open.empty();
        }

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
        std::cout << "defaultDirectory: " << defaultDirectory.getFullPathName().toStdString() << std::endl;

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

        return result;
    }

    MappedStringArray PresetManager::getFactoryPresetNamesAndCategories() const
    {
        MappedStringArray result;
        const auto folder = getFactoryPresetsFolder();

        if (! folder.isDirectory())
            return result;

        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        {
            if (! entry.isDirectory() || entry.getFileName() == userPresetsFolderName)
                continue;

            const auto category = entry.getFileName();

            for (const auto& file : entry.findChildFiles (juce::File::findFilesAndDirectories, true, "*." + extension,
                                                          juce::File::FollowSymlinks::noCycles))
                addEntry (result, file, category);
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
        if (! isAcceptableName (presetName))
            return false;

        const auto all = getAllPresetNamesAndCategories();
        const auto found = all.categories.find (presetName);
        const auto category = found != all.categories.end() ? found->second : juce::String();

        auto folder = category == userPresetsFolderName ? defaultDirectory : getFactoryPresetsFolder();

        if (category.isNotEmpty())
            folder = folder.getChildFile (category);

        const auto file = folder.getChildFile (presetName + "." + extension);

        if (! liesInsideDefaultDirectory (file))
            return false;

        return replaceStateFromFile (file, presetName);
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

        if (! text.has_value() || declaresDocumentType (*text) || ! tagsAreBalanced (text->toStdString()))
            return false;

        juce::XmlDocument document (*text);
        const auto xml = document.getDocumentElement();

        if (xml == nullptr || document.getLastParseError().isNotEmpty())
            return false;

        if (! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
            return false;

        // Start from the present state, so that the tree keeps its type and a
        // parameter the file leaves out keeps its value. Everything is checked
        // before anything changes.
        auto newState = valueTreeState.copyState();
        std::set<juce::String> seen;

        for (const auto* param : xml->getChildWithTagNameIterator (paramType.toString()))
        {
            const auto id = param->getStringAttribute (idProperty.toString());
            const auto* parameter = valueTreeState.getParameter (id);

            if (parameter == nullptr)
                continue; // a parameter of the other edition

            const auto number = param->hasAttribute (valueProperty.toString())
                                    ? parseNumber (param->getStringAttribute (valueProperty.toString()))
                                    : std::nullopt;

            if (! number.has_value() || std::abs (*number) > (double) std::numeric_limits<float>::max())
                return false;

            const auto value = (float) *number;
            const auto& range = parameter->getNormalisableRange();

            if (value < range.start || value > range.end)
                return false;

            // The parameter tree reads the first child of an ID; so do we.
            if (! seen.insert (id).second)
                continue;

            auto child = newState.getChildWithProperty (idProperty, id);

            if (! child.isValid())
            {
                child = juce::ValueTree (paramType);
                child.setProperty (idProperty, id, nullptr);
                newState.appendChild (child, nullptr);
            }

            child.setProperty (valueProperty, value, nullptr);
        }

        const auto fileVersion = xml->getStringAttribute (versionProperty.toString());

        if (fileVersion.isNotEmpty())
            newState.setProperty (versionProperty, fileVersion, nullptr);

        newState.setProperty (presetNameProperty, presetName, nullptr);

        valueTreeState.replaceState (newState);
        currentPreset = presetName; // already bound to the new tree; keeps the name explicit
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
