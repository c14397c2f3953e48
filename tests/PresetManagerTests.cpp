/*
 * Tests the preset manager through a processor whose preset folder is a temporary one. The tests
 * cover where the folder lies, how user and factory presets are listed, how loading by name or
 * path, saving and deleting behave, and how malformed, oversized or odd-valued files are handled.
 * The fixture builds the folder path before the processor and keeps a reference to the processor's
 * manager. Every failing operation must leave the serialized state and the current name exactly as
 * they were, compared through blob(). The state's presetName property and manager.currentPreset
 * stay bound, also after a restore, and parameterised suites run one check over lists of bad files
 * and bad values.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    using Service::PresetManager;

    /** A unique folder in the system's temporary folder, gone afterwards. */
    struct TempFolder
    {
        // createTempFile gives a unique path that does not yet exist; the constructor makes it a
        // folder and the destructor removes it with all its content.
        TempFolder() { root.createDirectory(); }
        ~TempFolder() { root.deleteRecursively(); }

        const juce::File root = juce::File::createTempFile ("lumoverb-presets");
    };

    // Fatal assertions here end only this helper, not the calling test.
    void writeFile (const juce::File& file, const std::string& bytes)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());

        // An empty file is made by deleting and creating it, so the "Empty" case gets a file of
        // length zero.
        if (bytes.empty())
        {
            file.deleteFile();
            ASSERT_TRUE (file.create().wasOk());
        }
        else
        {
            ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        }
    }

    void copyInto (const juce::File& source, const juce::File& target)
    {
        ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (source.copyFileTo (target));
    }

    using Params = std::vector<std::pair<std::string, std::string>>;

    // Builds a preset document with one PARAM per pair; ids and values go in unescaped, so tests
    // can write values that are not numbers. The defaults give a Parameters root with presetName
    // and version.
    std::string presetText (const Params& params, const std::string& rootAttributes = "presetName=\"Saved\" version=\"1.1.9\"",
                            const std::string& rootTag = "Parameters")
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + rootTag + " " + rootAttributes + ">\n";

        for (const auto& [id, value] : params)
            text += "  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>\n";

        return text + "</" + rootTag + ">\n";
    }

    // Sorted copy of names[from, to), so tests check which names a group holds without depending
    // on the order within it.
    std::vector<juce::String> namesIn (const Service::MappedStringArray& list, int from, int to)
    {
        std::vector<juce::String> names;

        for (int i = from; i < to; ++i)
            names.push_back (list.names[i]);

        std::sort (names.begin(), names.end());
        return names;
    }

    /** A full-edition processor whose presets live in a temporary folder. */
    class PresetManagerTest : public ::testing::Test
    {
    protected:
        // presets is declared before processor, so it already holds its path when the processor is
        // built with it.
        explicit PresetManagerTest (const Edition& edition = Edition::full())
            : processor (edition, presets) {}

        juce::File user (const juce::String& name) const
        {
            return presets.getChildFile ("User Presets").getChildFile (name + ".lumopreset");
        }

        juce::File factory (const juce::String& relativePath) const
        {
            return presets.getChildFile ("Factory Presets").getChildFile (relativePath + ".lumopreset");
        }

        // The raw value, in plain units.
        float value (const char* id) { return processor.getValueTreeState().getRawParameterValue (id)->load(); }
        void set (const char* id, float plain) { lumo::test::setPlain (processor.getValueTreeState(), id, plain); }
        juce::var property (const char* name) { return processor.getValueTreeState().state.getProperty (name); }

        // Serialized state; equal blobs before and after a failed operation show that nothing
        // changed.
        juce::MemoryBlock blob()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        TempFolder temp;
        const juce::File presets = temp.root.getChildFile ("Presets");
        LumoVerbAudioProcessor processor;
        // Reference into the processor, valid as long as the fixture lives.
        PresetManager& manager = processor.getPresetManager();
    };

    class PresetManagerPlateTest : public PresetManagerTest
    {
    protected:
        PresetManagerPlateTest() : PresetManagerTest (Edition::plate()) {}
    };
}

//==============================================================================
TEST (PresetManagerFolder, ConstructorReportsAndCreatesItsFolder)
{
    // The constructor prints its folder, creates every missing level of the given path, starts
    // with an empty preset name and sets version 1.1.9 on the state.
    TempFolder temp;
    const auto folder = temp.root.getChildFile ("not/yet/there");

    testing::internal::CaptureStdout();
    LumoVerbAudioProcessor processor (Edition::full(), folder);
    const auto output = testing::internal::GetCapturedStdout();

    EXPECT_NE (output.find ("defaultDirectory: " + folder.getFullPathName().toStdString() + "\n"), std::string::npos) << output;
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (processor.getPresetManager().getDefaultDirectory(), folder);
    EXPECT_EQ (processor.getPresetManager().currentPreset.toString(), "");
    EXPECT_EQ (processor.getValueTreeState().state.getProperty ("version").toString(), "1.1.9");

    // Only the preset folder itself is made; the installation provides the rest.
    EXPECT_FALSE (folder.getChildFile ("User Presets").exists());
    EXPECT_FALSE (folder.getChildFile ("Factory Presets").exists());
}

// The folder is the data home, then a vendor folder, then the edition's product name, then
// Presets, so each edition gets its own.
TEST (PresetManagerFolder, EachEditionKeepsItsPresetsInItsOwnProductFolder)
{
    // The test run points XDG_DATA_HOME at a temporary folder.
    const juce::File dataHome (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}));
    ASSERT_TRUE (dataHome.isDirectory());

    const std::pair<const Edition*, const char*> cases[] = { { &Edition::full(), "LumoVerb" },
                                                             { &Edition::plate(), "LumoVerb Plate" } };

    for (const auto& [edition, product] : cases)
    {
        LumoVerbAudioProcessor processor (*edition);
        const auto folder = processor.getPresetManager().getDefaultDirectory();

        EXPECT_EQ (folder, dataHome.getChildFile ("Mirren Effects").getChildFile (product).getChildFile ("Presets"));
        EXPECT_TRUE (folder.isDirectory());
    }
}

#if JUCE_LINUX
// On Linux an absolute XDG_DATA_HOME is used as it is; an empty, relative or unset value falls
// back to .local/share in the home folder. The saved value is set back at the end.
TEST (PresetManagerFolder, DataHomeFallsBackToTheUsersShareFolder)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto share = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");

    const std::pair<const char*, juce::File> cases[] = {
        { "/srv/data", juce::File ("/srv/data") },
        { "", share },
        { "relative/data", share }, // relative values are to be ignored
    };

    for (const auto& [setting, base] : cases)
    {
        setenv ("XDG_DATA_HOME", setting, 1);
        EXPECT_EQ (PresetManager::defaultDirectoryFor ("LumoVerb"), base.getChildFile ("Mirren Effects/LumoVerb/Presets")) << setting;
    }

    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (PresetManager::defaultDirectoryFor ("X"), share.getChildFile ("Mirren Effects/X/Presets"));

    setenv ("XDG_DATA_HOME", saved.toRawUTF8(), 1);
}
#endif

//==============================================================================
TEST_F (PresetManagerTest, ListsUserPresetsThenFactoryPresetsByCategory)
{
    // User presets are only .lumopreset files directly inside User Presets. Factory presets are
    // files at any depth under a first-level folder, which names their category; a factory folder
    // named User Presets and files loose at the factory root are not listed.
    const auto any = presetText ({ { "mix", "0.5" } });

    writeFile (user ("Warm"), any);
    writeFile (user ("Bright"), any);
    writeFile (presets.getChildFile ("User Presets/notes.txt"), any);
    writeFile (presets.getChildFile ("User Presets/Nested/Deep.lumopreset"), any);   // user presets are flat
    writeFile (factory ("Halls/Cathedral"), any);
    writeFile (factory ("Halls/Large/Arena"), any);                                   // listed under "Halls"
    writeFile (factory ("Rooms/Booth"), any);
    writeFile (factory ("User Presets/Stray"), any);                                  // skipped folder
    writeFile (factory ("Loose"), any);                                               // not in a category

    const auto userList = manager.getUserPresetNamesAndCategories();
    const auto factoryList = manager.getFactoryPresetNamesAndCategories();
    const auto all = manager.getAllPresetNamesAndCategories();

    using Names = std::vector<juce::String>;
    EXPECT_EQ (namesIn (userList, 0, userList.names.size()), (Names { "Bright", "Warm" }));
    EXPECT_EQ (namesIn (factoryList, 0, factoryList.names.size()), (Names { "Arena", "Booth", "Cathedral" }));

    // The combined list holds the user names first, then the factory names.
    ASSERT_EQ (all.names.size(), 5);
    EXPECT_EQ (namesIn (all, 0, 2), (Names { "Bright", "Warm" }));
    EXPECT_EQ (namesIn (all, 2, 5), (Names { "Arena", "Booth", "Cathedral" }));

    const std::map<juce::String, juce::String> expectedCategories { { "Warm", "User Presets" }, { "Bright", "User Presets" },
                                                                    { "Cathedral", "Halls" }, { "Arena", "Halls" },
                                                                    { "Booth", "Rooms" } };
    // categories maps each name to its category, one entry per name.
    EXPECT_EQ (all.categories, expectedCategories);
    EXPECT_EQ (userList.categories.size(), 2u);
    EXPECT_EQ (factoryList.categories.size(), 3u);

    // A category's presets come together.
    EXPECT_EQ (std::abs (factoryList.names.indexOf ("Cathedral") - factoryList.names.indexOf ("Arena")), 1);
}

// With no preset folders, every list is empty and loading fails without touching state or name.
TEST_F (PresetManagerTest, MissingFoldersGiveEmptyListsAndLoadNothing)
{
    set ("mix", 0.25f);
    manager.currentPreset = "Before";
    const auto before = blob();

    EXPECT_TRUE (manager.getUserPresetNamesAndCategories().names.isEmpty());
    EXPECT_TRUE (manager.getFactoryPresetNamesAndCategories().names.isEmpty());
    EXPECT_TRUE (manager.getAllPresetNamesAndCategories().categories.empty());

    EXPECT_FALSE (manager.loadPreset ("Anything"));
    EXPECT_EQ (blob(), before);
    EXPECT_EQ (manager.currentPreset.toString(), "Before");
}

// A name in both places appears twice in the list but once in categories, where the factory
// category wins; loading by that name takes the factory file.
TEST_F (PresetManagerTest, SameNameInUserAndFactoryIsListedTwiceAndLoadsTheFactoryFile)
{
    writeFile (user ("Twin"), presetText ({ { "mix", "0.1" } }));
    writeFile (factory ("Plates/Twin"), presetText ({ { "mix", "0.9" } }));
    writeFile (user ("Solo"), presetText ({ { "mix", "0.3" } }));

    const auto all = manager.getAllPresetNamesAndCategories();
    EXPECT_EQ (all.names.size(), 3);
    EXPECT_EQ (namesIn (all, 0, 2), (std::vector<juce::String> { "Solo", "Twin" })); // the user entries
    EXPECT_EQ (all.names[2], "Twin");                                                   // then the factory one
    EXPECT_EQ (all.categories.at ("Twin"), "Plates");

    ASSERT_TRUE (manager.loadPreset ("Twin"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.9f);

    ASSERT_TRUE (manager.loadPreset ("Solo"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.3f);
}

// Only the parameters in the file change, so decay keeps 0.7, and an unknown id is neither applied
// nor added to the state. presetName takes the name asked for, not the file's attribute, while
// version comes from the file.
TEST_F (PresetManagerTest, LoadingTakesTheFilesValuesAndTheAskedName)
{
    set ("decay", 0.7f); // not in the file, so it stays
    writeFile (factory ("Halls/Big Hall"),
               presetText ({ { "algorithm", "2" }, { "mix", "0.75" }, { "highCut", "5000" }, { "tilt", "0.25" },
                             { "noSuchParameter", "not a number" } },
                           "presetName=\"Something > Else\" version=\"1.0.0\""));

    ASSERT_TRUE (manager.loadPreset ("Big Hall"));

    EXPECT_FLOAT_EQ (value ("algorithm"), 2.0f);
    EXPECT_FLOAT_EQ (value ("mix"), 0.75f);
    EXPECT_FLOAT_EQ (value ("highCut"), 5000.0f);
    EXPECT_FLOAT_EQ (value ("tilt"), 0.25f);
    EXPECT_FLOAT_EQ (value ("decay"), 0.7f);

    const auto& state = processor.getValueTreeState().state;
    EXPECT_EQ (state.getType().toString(), "Parameters");
    EXPECT_EQ (property ("presetName").toString(), "Big Hall");
    EXPECT_EQ (manager.currentPreset.toString(), "Big Hall");
    EXPECT_EQ (property ("version").toString(), "1.0.0");
    EXPECT_FALSE (state.getChildWithProperty ("id", "noSuchParameter").isValid());

    // The preset bar writes through the bound value into the tree in use.
    manager.currentPreset = "Renamed";
    EXPECT_EQ (property ("presetName").toString(), "Renamed");
}

// version is taken from the file when the file has one; otherwise the value set before loading
// stays. With empty attributes the root has none at all.
TEST_F (PresetManagerTest, VersionComesFromTheFileOrStays)
{
    const std::pair<std::string, juce::String> cases[] = {
        { "presetName=\"A\" version=\"2.0.1\"", "2.0.1" },
        { "presetName=\"A\"", "1.1.9" },
        { "", "1.1.9" },
    };

    for (const auto& [attributes, expected] : cases)
    {
        processor.getValueTreeState().state.setProperty ("version", "1.1.9", nullptr);
        writeFile (user ("Versioned"), presetText ({ { "mix", "0.5" } }, attributes));

        ASSERT_TRUE (manager.loadPreset ("Versioned")) << attributes;
        EXPECT_EQ (property ("version").toString(), expected) << attributes;
        EXPECT_EQ (property ("presetName").toString(), "Versioned") << attributes;
    }
}

// A lowercase root tag is accepted, and the loaded state's type is still Parameters.
TEST_F (PresetManagerTest, RootTagIsComparedWithoutRegardToCase)
{
    writeFile (user ("Lower"), presetText ({ { "mix", "0.6" } }, "", "parameters"));

    ASSERT_TRUE (manager.loadPreset ("Lower"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.6f);
    EXPECT_EQ (processor.getValueTreeState().state.getType().toString(), "Parameters");
}

// A file loose at the factory root is not listed, yet loading by its name finds it there.
TEST_F (PresetManagerTest, UnlistedNameIsFoundDirectlyInTheFactoryFolder)
{
    writeFile (factory ("Hidden Gem"), presetText ({ { "mix", "0.42" } }));

    EXPECT_FALSE (manager.getAllPresetNamesAndCategories().names.contains ("Hidden Gem"));
    ASSERT_TRUE (manager.loadPreset ("Hidden Gem"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.42f);
    EXPECT_EQ (manager.currentPreset.toString(), "Hidden Gem");
}

// Files two levels below a category still load; mix is reset to 0 before each load, so success
// shows as a value above 0.6.
TEST_F (PresetManagerTest, EveryListedFactoryPresetLoadsSubFoldersIncluded)
{
    writeFile (factory ("Halls/Large/Arena"), presetText ({ { "mix", "0.61" } }));
    writeFile (factory ("Halls/Large/Older/Stadium"), presetText ({ { "mix", "0.62" } }));
    writeFile (factory ("Rooms/Booth"), presetText ({ { "mix", "0.63" } }));

    const auto all = manager.getAllPresetNamesAndCategories();
    ASSERT_EQ (all.names.size(), 3);

    for (const auto& name : all.names)
    {
        set ("mix", 0.0f);
        EXPECT_TRUE (manager.loadPreset (name)) << name;
        EXPECT_GT (value ("mix"), 0.6f) << name;
        EXPECT_EQ (manager.currentPreset.toString(), name);
    }
}

// createSymbolicLink is called on the target with the link's path as argument. These links make
// the folder tree cyclic, and listing must still end with each preset named once.
TEST_F (PresetManagerTest, SymbolicLinkLoopsListEachPresetOnce)
{
    writeFile (factory ("Halls/Cathedral"), presetText ({ { "mix", "0.5" } }));
    writeFile (factory ("Halls/Large/Arena"), presetText ({ { "mix", "0.5" } }));
    const auto halls = presets.getChildFile ("Factory Presets/Halls");

    writeFile (factory ("Rooms/Booth"), presetText ({ { "mix", "0.5" } }));

    // A link to its own folder, one back to the category, one that names
    // itself, a second way into a sub-folder and one up to all categories.
    ASSERT_TRUE (halls.createSymbolicLink (halls.getChildFile ("Again"), true));
    ASSERT_TRUE (halls.createSymbolicLink (halls.getChildFile ("Large/Up"), true));
    ASSERT_TRUE (halls.getChildFile ("Loop").createSymbolicLink (halls.getChildFile ("Loop"), true));
    ASSERT_TRUE (halls.getChildFile ("Large").createSymbolicLink (halls.getChildFile ("Also Large"), true));
    ASSERT_TRUE (halls.getParentDirectory().createSymbolicLink (halls.getChildFile ("Everything"), true));

    const auto factoryList = manager.getFactoryPresetNamesAndCategories();
    EXPECT_EQ (namesIn (factoryList, 0, factoryList.names.size()), (std::vector<juce::String> { "Arena", "Booth", "Cathedral" }));

    ASSERT_TRUE (manager.loadPreset ("Arena"));
    EXPECT_EQ (manager.currentPreset.toString(), "Arena");
}

// Restoring saved state brings back its presetName and with it currentPreset, and the binding
// moves to the restored tree.
TEST_F (PresetManagerTest, PresetNameFollowsARestoredState)
{
    writeFile (user ("First"), presetText ({ { "mix", "0.2" } }));
    writeFile (user ("Second"), presetText ({ { "mix", "0.8" } }));

    ASSERT_TRUE (manager.loadPreset ("First"));
    const auto first = blob();
    ASSERT_TRUE (manager.loadPreset ("Second"));
    ASSERT_EQ (manager.currentPreset.toString(), "Second");

    processor.setStateInformation (first.getData(), (int) first.getSize());

    EXPECT_EQ (manager.currentPreset.toString(), "First");
    EXPECT_FLOAT_EQ (value ("mix"), 0.2f);

    // Still bound after the tree was replaced: writes reach the restored tree.
    manager.currentPreset = "Edited";
    EXPECT_EQ (property ("presetName").toString(), "Edited");
}

// A missing file or a folder fails without changing the name; a good file loads under its base
// name, not its presetName attribute.
TEST_F (PresetManagerTest, LoadsAnyFileByPathUnderItsBaseName)
{
    const auto elsewhere = temp.root.getChildFile ("render/Night Drive.lumopreset");
    writeFile (elsewhere, presetText ({ { "mix", "0.65" } }, "presetName=\"Day Drive\""));
    manager.currentPreset = "Before";

    EXPECT_FALSE (manager.loadPresetFromFile (temp.root.getChildFile ("render/missing.lumopreset")));
    EXPECT_FALSE (manager.loadPresetFromFile (temp.root.getChildFile ("render")));
    EXPECT_EQ (manager.currentPreset.toString(), "Before");

    ASSERT_TRUE (manager.loadPresetFromFile (elsewhere));
    EXPECT_FLOAT_EQ (value ("mix"), 0.65f);
    EXPECT_EQ (manager.currentPreset.toString(), "Night Drive");
}

//==============================================================================
struct BadFile
{
    const char* label;
    std::string bytes;
};

// GoogleTest finds PrintTo beside the type and prints the label instead of the raw bytes.
void PrintTo (const BadFile& file, std::ostream* out)
{
    *out << file.label;
}

class PresetManagerBadFileTest : public PresetManagerTest,
                                 public ::testing::WithParamInterface<BadFile>
{
};

// Listing does not read file content, so Bad is listed. Both load paths must fail and leave state,
// name and mix untouched.
TEST_P (PresetManagerBadFileTest, LeavesStateAndNameAsTheyWere)
{
    set ("mix", 0.25f);
    set ("decay", 0.6f);
    manager.currentPreset = "Before";
    const auto before = blob();

    writeFile (user ("Bad"), GetParam().bytes);
    ASSERT_TRUE (manager.getUserPresetNamesAndCategories().names.contains ("Bad"));

    EXPECT_FALSE (manager.loadPreset ("Bad"));
    EXPECT_FALSE (manager.loadPresetFromFile (user ("Bad")));

    EXPECT_EQ (blob(), before);
    EXPECT_EQ (manager.currentPreset.toString(), "Before");
    EXPECT_FLOAT_EQ (value ("mix"), 0.25f);
}

namespace
{
    // Builds a well-formed file of exactly size bytes by padding an XML comment with 'x'; size
    // must be at least the length of head and tail together, or the size_t subtraction wraps.
    std::string paddedTo (size_t size)
    {
        const auto head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters><PARAM id=\"mix\" value=\"0.75\"/><!--";
        const std::string tail = "--></Parameters>\n";
        std::string text = head;
        text.append (size - text.size() - tail.size(), 'x');
        return text + tail;
    }

    std::string repeated (const std::string& piece, int times)
    {
        std::string text;

        for (int i = 0; i < times; ++i)
            text += piece;

        return text;
    }

    // Every byte value from 0 to 255 once, NUL included, since std::string keeps embedded NULs.
    std::string allBytes()
    {
        std::string bytes;

        for (int i = 0; i < 256; ++i)
            bytes += (char) i;

        return bytes;
    }
}

// Each case must be rejected as a whole, whether the XML is malformed, the root is wrong, an
// entity is bad, the file is one byte over maxPresetFileBytes, nesting reaches 64 levels of a or
// an attribute appears twice.
INSTANTIATE_TEST_SUITE_P (
    PresetFiles, PresetManagerBadFileTest,
    ::testing::Values (
        BadFile { "Empty", "" },
        BadFile { "Whitespace", "  \r\n\t " },
        BadFile { "PlainText", "mix = 0.75" },
        BadFile { "Binary", allBytes() },
        BadFile { "Unclosed", "<Parameters><PARAM id=\"mix\" value=\"0.75\"/>" },
        BadFile { "ClosedByAnotherName", "<Parameters><PARAM id=\"mix\" value=\"0.75\"></Param></Parameters>" },
        BadFile { "TextAfterRoot", presetText ({ { "mix", "0.75" } }) + "trailing" },
        BadFile { "SecondRoot", presetText ({ { "mix", "0.75" } }) + "<Parameters/>" },
        BadFile { "UnquotedValue", "<Parameters><PARAM id=\"mix\" value=0.75/></Parameters>" },
        BadFile { "MissingEquals", "<Parameters><PARAM id \"mix\" value=\"0.75\"/></Parameters>" },
        BadFile { "UnknownEntity", "<Parameters presetName=\"&nope;\"><PARAM id=\"mix\" value=\"0.75\"/></Parameters>" },
        BadFile { "IllegalEscape", "<Parameters presetName=\"&#;\"><PARAM id=\"mix\" value=\"0.75\"/></Parameters>" },
        BadFile { "WrongRoot", presetText ({ { "mix", "0.75" } }, "", "Preset") },
        // The reader would expand `a` into itself until the stack runs out.
        BadFile { "SelfReferringEntity", "<!DOCTYPE Parameters [<!ENTITY b \"x\"> <!ENTITY a \"&xxxxa;\">]>"
                                         "<Parameters version=\"&a;\"><PARAM id=\"mix\" value=\"0.75\"/></Parameters>" },
        BadFile { "TooLarge", paddedTo ((size_t) PresetManager::maxPresetFileBytes + 1) },
        // The framework's reader descends recursively and would overflow the stack.
        BadFile { "DeeplyNested", "<Parameters><PARAM id=\"mix\" value=\"0.75\"/>" + repeated ("<a>", 30000)
                                      + repeated ("</a>", 30000) + "</Parameters>" },
        BadFile { "NestedDeeperThanTheLimit", "<Parameters><PARAM id=\"mix\" value=\"0.75\"/>" + repeated ("<a>", 64)
                                                  + repeated ("</a>", 64) + "</Parameters>" },
        // The reader would take the first value, its writer keep the last.
        BadFile { "AttributeNamedTwice", "<Parameters><PARAM id=\"mix\" value=\"0.75\" value=\"0.2\"/></Parameters>" }),
    [] (const ::testing::TestParamInfo<BadFile>& testCase) { return std::string (testCase.param.label); });

// 63 levels of a load while 64 fail, which pins down where the depth limit lies.
TEST_F (PresetManagerTest, NestingUpToTheLimitStillLoads)
{
    writeFile (user ("Nested"), "<Parameters><PARAM id=\"mix\" value=\"0.75\"/>" + repeated ("<a>", 63) + repeated ("</a>", 63)
                                    + "</Parameters>");
    ASSERT_TRUE (manager.loadPreset ("Nested"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.75f);
}

//==============================================================================
// One value of a preset that is not what it should be: the rest of the file
// loads; a value out of its range is limited to it, a value is read by its
// leading number, and a value that is not a finite number leaves its
// parameter as it was.
struct ValueCase
{
    const char* label;
    const char* id;
    const char* text;      // nullptr: the PARAM has no value
    float expected;        // plain value after loading; NAN: unchanged
};

void PrintTo (const ValueCase& c, std::ostream* out)
{
    *out << c.label;
}

class PresetManagerValueTest : public PresetManagerTest,
                               public ::testing::WithParamInterface<ValueCase>
{
};

// Only the odd PARAM may fail to apply: the load still succeeds, and mix takes 0.75 from the same
// file.
TEST_P (PresetManagerValueTest, LoadsTheRestAndReadsTheValueAsDocumented)
{
    const auto& c = GetParam();
    set ("mix", 0.25f);
    set ("decay", 0.6f);
    set ("highCut", 8000.0f);
    set ("predelayMs", 30.0f);
    set ("algorithm", 1.0f);
    // Read after the fixed values above, so the cases that expect no change compare against it.
    const auto before = value (c.id);

    // With nullptr the PARAM has no value attribute.
    const auto param = c.text != nullptr ? "  <PARAM id=\"" + std::string (c.id) + "\" value=\"" + c.text + "\"/>\n"
                                         : "  <PARAM id=\"" + std::string (c.id) + "\"/>\n";
    writeFile (user ("One Odd Value"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parameters presetName=\"x\">\n"
                                           "  <PARAM id=\"mix\" value=\"0.75\"/>\n" + param + "</Parameters>\n");

    ASSERT_TRUE (manager.loadPreset ("One Odd Value"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.75f);
    EXPECT_EQ (manager.currentPreset.toString(), "One Odd Value");

    // NaN marks an unchanged value; otherwise the tolerance is relative, so highCut's 20 allows
    // 2e-5.
    if (std::isnan (c.expected))
        EXPECT_FLOAT_EQ (value (c.id), before);
    else
        EXPECT_NEAR (value (c.id), c.expected, 1.0e-6f * std::max (1.0f, std::abs (c.expected)));

    // What was loaded saves and restores as it is.
    const auto saved = blob();
    // Returning to the value from before the load means the restore itself must bring the loaded
    // value back.
    set (c.id, before);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (value (c.id), std::isnan (c.expected) ? before : c.expected);
}

// Non-finite, overflowing, unparseable, empty or missing values leave the parameter unchanged;
// -1e300 fits a double but not a float and is treated the same way. A number with trailing text or
// leading spaces is read, an underflowing exponent gives 0, and values outside the range clamp:
// decay to 1, highCut to 20 and algorithm into 0..3.
INSTANTIATE_TEST_SUITE_P (
    PresetValues, PresetManagerValueTest,
    ::testing::Values (
        ValueCase { "NotANumber", "decay", "nan", NAN },
        ValueCase { "Infinite", "decay", "inf", NAN },
        ValueCase { "NegativeInfinite", "decay", "-inf", NAN },
        ValueCase { "Overflowing", "decay", "1e400", NAN },
        ValueCase { "LongExponent", "decay", "1e3999999999", NAN },
        ValueCase { "Words", "decay", "loud", NAN },
        ValueCase { "EmptyValue", "decay", "", NAN },
        ValueCase { "MissingValue", "decay", nullptr, NAN },
        ValueCase { "FarBeyondFloat", "predelayMs", "-1e300", NAN },
        ValueCase { "TrailingText", "decay", "0.5dB", 0.5f },
        ValueCase { "LeadingSpace", "decay", "  0.4", 0.4f },
        ValueCase { "VanishinglySmall", "decay", "1e-3999999999", 0.0f },
        ValueCase { "AboveRange", "decay", "1.01", 1.0f },
        ValueCase { "BelowRange", "highCut", "19", 20.0f },
        ValueCase { "AlgorithmOutOfRange", "algorithm", "4", 3.0f },
        ValueCase { "NegativeAlgorithm", "algorithm", "-2", 0.0f }),
    [] (const ::testing::TestParamInfo<ValueCase>& testCase) { return std::string (testCase.param.label); });

// The limit is inclusive: a file of exactly maxPresetFileBytes loads.
TEST_F (PresetManagerTest, FileOfExactlyTheLimitStillLoads)
{
    writeFile (user ("Big"), paddedTo ((size_t) PresetManager::maxPresetFileBytes));
    ASSERT_EQ (user ("Big").getSize(), PresetManager::maxPresetFileBytes);

    ASSERT_TRUE (manager.loadPreset ("Big"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.75f);
}

//==============================================================================
TEST_F (PresetManagerTest, NamesNeverLeaveThePresetFolder)
{
    // Files outside the user folder that a path-like name could reach.
    const auto outside = presetText ({ { "mix", "0.9" } });
    writeFile (temp.root.getChildFile ("Escape.lumopreset"), outside);
    writeFile (presets.getChildFile ("Escape.lumopreset"), outside);
    writeFile (user ("Kept"), outside);

    // Counts files at any depth under the temporary root, so a write or delete anywhere shows up.
    const auto countFiles = [this] { return temp.root.findChildFiles (juce::File::findFiles, true, "*").size(); };
    const auto filesBefore = countFiles();

    set ("mix", 0.25f);
    manager.currentPreset = "Before";
    const auto before = blob();

    // Empty names, dot names, either path separator, an absolute path, a folder part and control
    // characters are all refused.
    const char* const names[] = { "", ".", "..", "../Escape", "../../Escape", "..\\..\\Escape", "/tmp/Escape",
                                  "User Presets/Kept", "Line\nBreak", "Tab\tName" };

    for (const auto* name : names)
    {
        // isAcceptableName is static, and load, save and delete must each refuse the same names.
        EXPECT_FALSE (PresetManager::isAcceptableName (name)) << name;
        EXPECT_FALSE (manager.loadPreset (name)) << name;
        EXPECT_FALSE (manager.saveUserPreset (name)) << name;
        EXPECT_FALSE (manager.deleteUserPreset (name)) << name;

        EXPECT_EQ (blob(), before) << name;
        EXPECT_EQ (manager.currentPreset.toString(), "Before") << name;
    }

    EXPECT_EQ (countFiles(), filesBefore);
    EXPECT_TRUE (user ("Kept").existsAsFile());

    // Dots inside a name are only dots.
    for (const auto* name : { "..Dotted", "v1.2", "Dotted.." })
    {
        EXPECT_TRUE (PresetManager::isAcceptableName (name)) << name;
        EXPECT_TRUE (manager.saveUserPreset (name)) << name;
        EXPECT_TRUE (user (name).existsAsFile()) << name;
    }
}

//==============================================================================
TEST_F (PresetManagerTest, SavedUserPresetLoadsBackAndDeletes)
{
    set ("mix", 0.2f);
    set ("highCut", 6000.0f);

    // Saving creates the User Presets folder when it is missing.
    ASSERT_FALSE (presets.getChildFile ("User Presets").exists());
    ASSERT_TRUE (manager.saveUserPreset ("Mine"));
    ASSERT_TRUE (user ("Mine").existsAsFile());
    EXPECT_EQ (manager.currentPreset.toString(), "Mine");

    const auto xml = juce::parseXML (user ("Mine"));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Mine");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1.9");
    // One PARAM for each of the full edition's parameters.
    EXPECT_EQ (xml->getNumChildElements(), 20);

    const auto listed = manager.getAllPresetNamesAndCategories();
    EXPECT_EQ (listed.names, juce::StringArray ("Mine"));
    EXPECT_EQ (listed.categories.at ("Mine"), "User Presets");

    set ("mix", 0.9f);
    set ("highCut", 1000.0f);
    manager.currentPreset = "";
    ASSERT_TRUE (manager.loadPreset ("Mine"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.2f);
    EXPECT_FLOAT_EQ (value ("highCut"), 6000.0f);
    EXPECT_EQ (manager.currentPreset.toString(), "Mine");

    // Saving again replaces the file.
    set ("mix", 0.4f);
    ASSERT_TRUE (manager.saveUserPreset ("Mine"));
    set ("mix", 0.0f);
    ASSERT_TRUE (manager.loadPreset ("Mine"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.4f);

    // Deleting the current preset clears both currentPreset and presetName; a second delete fails
    // because the file is gone.
    ASSERT_TRUE (manager.deleteUserPreset ("Mine"));
    EXPECT_FALSE (user ("Mine").exists());
    EXPECT_EQ (manager.currentPreset.toString(), "");
    EXPECT_EQ (property ("presetName").toString(), "");
    EXPECT_FALSE (manager.deleteUserPreset ("Mine"));
}

TEST_F (PresetManagerTest, DeletesOnlyListedUserPresets)
{
    writeFile (factory ("Halls/Factory Only"), presetText ({ { "mix", "0.5" } }));
    writeFile (factory ("Halls/Shared"), presetText ({ { "mix", "0.5" } }));
    writeFile (user ("Shared"), presetText ({ { "mix", "0.5" } }));
    ASSERT_TRUE (manager.saveUserPreset ("Other"));
    ASSERT_TRUE (manager.saveUserPreset ("Current"));

    // A name known only as a factory preset cannot be deleted, and its file stays.
    EXPECT_FALSE (manager.deleteUserPreset ("Factory Only"));
    EXPECT_TRUE (factory ("Halls/Factory Only").existsAsFile());

    // Deleting a preset that is not the current one keeps the current name.
    ASSERT_TRUE (manager.deleteUserPreset ("Other"));
    EXPECT_FALSE (user ("Other").exists());
    EXPECT_EQ (manager.currentPreset.toString(), "Current");

    // The user file goes, the factory file of the same name stays.
    ASSERT_TRUE (manager.deleteUserPreset ("Shared"));
    EXPECT_FALSE (user ("Shared").exists());
    EXPECT_TRUE (factory ("Halls/Shared").existsAsFile());
}

TEST_F (PresetManagerTest, FailedSaveKeepsTheCurrentName)
{
    // A folder in the file's place and a 300-character name both make saving fail.
    ASSERT_TRUE (user ("Blocked").createDirectory().wasOk()); // a folder where the file would go
    const juce::String tooLong = juce::String::repeatedString ("n", 300); // beyond any file system's name limit

    for (const auto& name : { juce::String ("Blocked"), tooLong })
    {
        manager.currentPreset = "Before";

        EXPECT_FALSE (manager.saveUserPreset (name)) << name;
        EXPECT_EQ (manager.currentPreset.toString(), "Before") << name;
    }

    EXPECT_TRUE (user ("Blocked").isDirectory());
    // The folder named like a preset file is not listed.
    EXPECT_EQ (manager.getUserPresetNamesAndCategories().names.size(), 0);
}

//==============================================================================
TEST_F (PresetManagerPlateTest, FullEditionPresetLoadsItsSharedParametersIntoThePlate)
{
    // The full edition gets its own temporary folder, so its save lands there and is then copied
    // into this fixture's user folder.
    TempFolder fullFolder;
    LumoVerbAudioProcessor full (Edition::full(), fullFolder.root);
    auto& fullTree = full.getValueTreeState();
    auto& plateTree = processor.getValueTreeState();

    std::vector<juce::String> fullIds, plateIds;

    for (auto* p : full.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            fullIds.push_back (ranged->getParameterID());

    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            plateIds.push_back (ranged->getParameterID());

    ASSERT_EQ (fullIds.size(), 20u);
    ASSERT_EQ (plateIds.size(), 15u);

    // All full-edition parameters sit at normalised 0.3 and all plate ones at 0.8, so a shared
    // parameter that failed to load would keep a different value.
    for (const auto& id : fullIds)
        fullTree.getParameter (id)->setValueNotifyingHost (0.3f);

    for (const auto& id : plateIds)
        plateTree.getParameter (id)->setValueNotifyingHost (0.8f);

    ASSERT_TRUE (full.getPresetManager().saveUserPreset ("From Full"));
    copyInto (fullFolder.root.getChildFile ("User Presets/From Full.lumopreset"), user ("From Full"));

    ASSERT_TRUE (manager.loadPreset ("From Full"));

    for (const auto& id : plateIds)
    {
        const auto expected = fullTree.getRawParameterValue (id)->load();
        // The tolerance scales with the range: highCut's 21980 Hz span allows about 0.22 Hz.
        const auto tolerance = 1.0e-5f * fullTree.getParameter (id)->getNormalisableRange().getRange().getLength();
        EXPECT_NEAR (plateTree.getRawParameterValue (id)->load(), expected, tolerance) << id;
    }

    const auto& state = plateTree.state;
    // The loaded plate state keeps fifteen children, and the five full-only ids in the file are
    // dropped.
    EXPECT_EQ (state.getNumChildren(), 15);

    for (const auto* id : { "algorithm", "dampingFreq_hall", "dampingFreq_room_er", "dampingFreq_room_tl", "dampingFreq_ambience" })
        EXPECT_FALSE (state.getChildWithProperty ("id", id).isValid()) << id;

    EXPECT_EQ (manager.currentPreset.toString(), "From Full");
}

TEST_F (PresetManagerTest, PlatePresetLeavesTheOtherParametersOfTheFullEditionAlone)
{
    TempFolder plateFolder;
    LumoVerbAudioProcessor plate (Edition::plate(), plateFolder.root);
    lumo::test::setPlain (plate.getValueTreeState(), "mix", 0.15f);
    ASSERT_TRUE (plate.getPresetManager().saveUserPreset ("From Plate"));
    copyInto (plateFolder.root.getChildFile ("User Presets/From Plate.lumopreset"), user ("From Plate"));

    set ("algorithm", 1.0f);
    set ("dampingFreq_hall", 7000.0f);

    // Parameters that the plate file lacks keep the values set just before the load.
    ASSERT_TRUE (manager.loadPreset ("From Plate"));
    EXPECT_FLOAT_EQ (value ("mix"), 0.15f);
    EXPECT_FLOAT_EQ (value ("algorithm"), 1.0f);
    EXPECT_FLOAT_EQ (value ("dampingFreq_hall"), 7000.0f);
}
