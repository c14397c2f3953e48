// The preset bar: its list, stepping, saving and deleting, through the real
// components on a scratch preset folder.

#include "EditorFixture.h"
#include "presets/PresetManager.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

using lumo::test::EditorRig;
using lumo::test::click;

namespace
{
    using R = juce::Rectangle<int>;

    // Counts calls to the callback, not sends: the bar's messages are asynchronous, so several
    // sends before one delivery add only one to `count`.
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    /** An editor whose preset folder holds presets that differ in `mix`. */
    struct BarRig : EditorRig
    {
        // The counter stays registered for the rig's whole life. The destructor body removes it
        // before the members, `changes` among them, are destroyed, so the bar never keeps a
        // pointer to a dead listener.
        BarRig() { bar().addChangeListener (&changes); }
        ~BarRig() { bar().removeChangeListener (&changes); }

        Gui::PresetPanel& bar() { return editor->presetPanel; }
        Service::PresetManager& presets() { return processor->getPresetManager(); }
        juce::String current() { return presets().currentPreset.toString(); }
        // `getValue` gives the normalised value, the same scale `setValueNotifyingHost` takes, so
        // the mix values in these tests are all in 0 to 1.
        float mix() { return parameter ("mix").getValue(); }

        /** What the list box shows: the selected name, or its text for no selection. */
        juce::String shown()
        {
            // With no id selected and an empty text, returns the "nothing selected" text, so a
            // list showing nothing reads as "None". Otherwise it returns the box's text, which can
            // carry the " *" change mark that the item name alone would not.
            auto& list = bar().presetList;
            return list.getSelectedId() == 0 && list.getText().isEmpty() ? list.getTextWhenNothingSelected() : list.getText();
        }

        // Both user paths are built under the rig's `presetFolder`. A name "Mine" maps to `User
        // Presets/Mine.lumopreset`.
        juce::File userFolder() { return presetFolder.getChildFile ("User Presets"); }
        juce::File userFile (const juce::String& name) { return userFolder().getChildFile (name + ".lumopreset"); }

        // Writes a preset file from the processor's own state, with `mix` set to `mixValue`, then
        // puts `mix` back. The restore keeps the live settings as they were, so a later load can
        // be told apart by its mix. An `ASSERT_*` that fails here returns only from this helper.
        void writePreset (const juce::File& file, float mixValue)
        {
            const auto before = mix();
            parameter ("mix").setValueNotifyingHost (mixValue);
            auto xml = tree().copyState().createXml();
            // The stored name is the file's stem: "Big Hall.lumopreset" is stored as "Big Hall".
            xml->setAttribute ("presetName", file.getFileNameWithoutExtension());
            // `createDirectory` makes the whole missing chain. This is what lets a category such
            // as "Halls/Old" become a nested folder.
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (xml->writeTo (file));
            parameter ("mix").setValueNotifyingHost (before);
        }

        // The user file goes straight into `User Presets`, with no category level.
        void addUser (const juce::String& name, float mixValue) { writePreset (userFile (name), mixValue); }

        // Factory files go to `Factory Presets/<category>/<name>.lumopreset`. A category with a
        // slash nests one folder deeper.
        void addFactory (const juce::String& category, const juce::String& name, float mixValue)
        {
            writePreset (presetFolder.getChildFile ("Factory Presets").getChildFile (category).getChildFile (name + ".lumopreset"), mixValue);
        }

        /** The list's menu as text: "[HEADING]", "id:name" and "---". */
        std::vector<std::string> menu()
        {
            // Flattens the root menu in order into plain strings, so a whole menu can be compared
            // with one `EXPECT_EQ`. The iterator stays at the root level and walks no sub-menu.
            std::vector<std::string> entries;

            for (juce::PopupMenu::MenuItemIterator it (*bar().presetList.getRootMenu()); it.next();)
            {
                const auto& item = it.getItem();

                if (item.isSeparator)
                    entries.push_back ("---");
                else if (item.isSectionHeader)
                    entries.push_back ("[" + item.text.toStdString() + "]");
                else
                    entries.push_back (std::to_string (item.itemID) + ":" + item.text.toStdString());
            }

            return entries;
        }

        /** Delivers the bar's change message, if one is waiting; returns how many arrived so far. */
        int changeMessages()
        {
            // Delivers any queued change message now, without pumping the whole message loop. The
            // count then covers every send made so far, though coalesced sends still count once.
            bar().dispatchPendingMessages();
            return changes.count;
        }

        ChangeCounter changes;
    };

    /** The list's menu for user names and factory names, each factory name
        under the sub-heading of its category (from `categories`). */
    std::vector<std::string> expectedMenu (const juce::StringArray& user, const juce::StringArray& factory,
                                           const std::map<juce::String, juce::String>& categories = {})
    {
        // Item ids start at 1 and run on from the user entries into the factory entries without
        // restarting. With two user names, the first factory name gets id 3.
        std::vector<std::string> entries { "[USER PRESETS]" };
        int id = 1;

        for (const auto& name : user)
            entries.push_back (std::to_string (id++) + ":" + name.toStdString());

        entries.push_back ("---");
        entries.push_back ("[FACTORY PRESETS]");
        juce::String category;

        for (const auto& name : factory)
        {
            // A category heading is emitted only when the category differs from the last one
            // emitted, so `factory` must already be grouped. A name missing from `categories` gets
            // no heading and falls under the previous one.
            if (const auto found = categories.find (name); found != categories.end() && found->second != category)
            {
                category = found->second;
                entries.push_back ("[" + category.toStdString() + "]");
            }

            entries.push_back (std::to_string (id++) + ":" + name.toStdString());
        }

        return entries;
    }
}

TEST (PresetBar, ListsUserThenFactoryPresetsUnderTheirHeadings)
{
    BarRig rig;
    auto& bar = rig.bar();

    // Nothing at all: the headings, the separator and "None".
    EXPECT_EQ (rig.menu(), expectedMenu ({}, {}));
    EXPECT_EQ (rig.shown(), "None");
    EXPECT_EQ (bar.presetList.getTextWhenNothingSelected(), "None");
    EXPECT_EQ (bar.presetList.getSelectedId(), 0);

    rig.addUser ("Mine", 0.2f);
    rig.addUser ("Vocal Space", 0.3f);
    rig.addFactory ("Halls", "Big Hall", 0.4f);
    rig.addFactory ("Plates", "Bright Plate", 0.5f);
    // Setting the current name directly loads nothing. The mix is then set by hand to match the
    // file so the bar finds no difference to mark.
    rig.presets().currentPreset = "Big Hall";
    rig.parameter ("mix").setValueNotifyingHost (0.4f);  // the settings of "Big Hall": no change to mark
    // The files were written after the editor was built, so the list has to be re-read before it
    // shows them.
    bar.loadPresetList();

    // The expected menu is built from the manager's own order, so this test checks headings and
    // ids, not sorting.
    const auto user = rig.presets().getUserPresetNamesAndCategories().names;
    const auto factory = rig.presets().getFactoryPresetNamesAndCategories();
    ASSERT_EQ (user.size(), 2);
    ASSERT_EQ (factory.names.size(), 2);
    EXPECT_EQ (rig.menu(), expectedMenu (user, factory.names, factory.categories));

    // The current preset is selected, without loading anything.
    EXPECT_EQ (rig.shown(), "Big Hall");
    // The two user entries take ids 1 and 2, so factory index `i` has id `3 + i`. "Big Hall" at
    // factory index 0 gives id 3.
    EXPECT_EQ (bar.presetList.getSelectedId(), 3 + factory.names.indexOf ("Big Hall"));
    // Selecting the current preset while rebuilding the list sends no change message.
    EXPECT_EQ (rig.changeMessages(), 0);
    // "Big Hall" is a factory preset, so delete stays disabled.
    EXPECT_FALSE (bar.deleteButton.isEnabled());

    // A current name that is not listed selects nothing.
    rig.presets().currentPreset = "Gone";
    bar.loadPresetList();
    EXPECT_EQ (rig.shown(), "None");
}

TEST (PresetBar, UserPresetsSortedByNameFactoryPresetsGroupedByCategoryAndSteppedInThatOrder)
{
    BarRig rig;

    // These names show the sort: case is ignored ("Alpha" before "beta") and numbers compare by
    // value ("Take 9" before "Take 10").
    for (const auto* name : { "beta", "Take 10", "Alpha", "Take 9" })
        rig.addUser (name, 0.1f);

    struct Factory { const char* folder; const char* name; };
    // "Rooms" is written first, yet "Halls" is listed first. "Ancient Hall", kept in `Halls/Old`,
    // is still listed under the "[Halls]" heading.
    for (const auto& f : { Factory { "Rooms", "Small Room" }, { "Halls", "Vast Hall" }, { "Rooms", "Big Room" },
                           { "Halls/Old", "Ancient Hall" }, { "Halls", "Concert Hall" } })
        rig.addFactory (f.folder, f.name, 0.2f);

    rig.bar().loadPresetList();

    const std::vector<std::string> shownOrder { "Alpha", "beta", "Take 9", "Take 10",
                                                "Ancient Hall", "Concert Hall", "Vast Hall", "Big Room", "Small Room" };
    EXPECT_EQ (rig.menu(), (std::vector<std::string> { "[USER PRESETS]", "1:Alpha", "2:beta", "3:Take 9", "4:Take 10", "---",
                                                       "[FACTORY PRESETS]", "[Halls]", "5:Ancient Hall", "6:Concert Hall", "7:Vast Hall",
                                                       "[Rooms]", "8:Big Room", "9:Small Room" }));

    // Next from no preset walks the list as shown, across its headings, and wraps.
    for (size_t round = 0; round < 2; ++round)
    {
        // With no current preset, the first Next loads "Alpha". After "Small Room" it wraps to
        // "Alpha", and the second round checks that wrap.
        for (const auto& expected : shownOrder)
        {
            click (rig.bar().nextButton);
            EXPECT_EQ (rig.current().toStdString(), expected);
            EXPECT_EQ (rig.shown().toStdString(), expected);
        }
    }

    // Previous walks it backwards.
    for (auto it = shownOrder.rbegin() + 1; it != shownOrder.rend(); ++it)
    {
        // After two rounds the current preset is "Small Room", the last. The walk therefore starts
        // one before the end, at "Big Room", and ends at "Alpha".
        click (rig.bar().previousButton);
        EXPECT_EQ (rig.current().toStdString(), *it);
    }

    // Previous from "Alpha", the first, wraps to the last entry.
    click (rig.bar().previousButton);
    EXPECT_EQ (rig.current(), "Small Room");
}

TEST (PresetBar, ChangedSettingsAreMarkedUntilThePresetIsChosenAgainOrSaved)
{
    BarRig rig;
    rig.addFactory ("Plates", "Vocal Plate", 0.3f);
    rig.addUser ("Mine", 0.6f);
    auto& bar = rig.bar();
    auto& list = bar.presetList;
    bar.loadPresetList();

    // An id is the name's index in `listedNames` plus one, matching how ids are numbered from 1.
    auto itemOf = [&] (const juce::String& name) { return bar.listedNames.indexOf (name) + 1; };
    auto choose = [&] (const juce::String& name)
    {
        // Picks the entry as the menu does. Pumping afterwards runs whatever the choice posted, so
        // the load and the mark are settled before the checks.
        list.chooseFromMenu (itemOf (name));
        lumo::test::pumpMessages();
    };
    auto change = [&] (float mix)
    {
        rig.parameter ("mix").setValueNotifyingHost (mix);
        lumo::test::pumpMessages (300);  // the bar looks four times a second
    };

    choose ("Vocal Plate");
    EXPECT_EQ (rig.current(), "Vocal Plate");
    EXPECT_EQ (rig.shown(), "Vocal Plate");
    EXPECT_NEAR (rig.mix(), 0.3f, 1e-4f);
    // A baseline, so later checks count messages relative to it rather than from zero.
    const auto told = rig.changeMessages();

    // A change marks the preset, in the box and in the menu; the name stays.
    change (0.8f);
    // The mark is " *" after the name, shown in the box.
    EXPECT_EQ (rig.shown(), "Vocal Plate *");
    // `indexOfItemId` turns the id into an item index for `getItemText`; the menu entry carries
    // the mark too.
    EXPECT_EQ (list.getItemText (list.indexOfItemId (itemOf ("Vocal Plate"))), "Vocal Plate *");
    EXPECT_EQ (rig.current(), "Vocal Plate");
    EXPECT_EQ (list.getSelectedId(), itemOf ("Vocal Plate"));

    // Undoing the change by hand clears the mark.
    change (0.3f);
    // The mark follows a comparison with the preset's settings: returning `mix` to the file's 0.3
    // clears it with no reload.
    EXPECT_EQ (rig.shown(), "Vocal Plate");

    // Choosing the selected preset again reloads it, clears the mark and tells the editor.
    change (0.8f);
    ASSERT_EQ (rig.shown(), "Vocal Plate *");
    // Choosing the entry that is already selected still reloads the file, bringing mix back from
    // 0.8 to 0.3.
    choose ("Vocal Plate");
    EXPECT_NEAR (rig.mix(), 0.3f, 1e-4f);
    EXPECT_EQ (rig.shown(), "Vocal Plate");
    // Exactly one more message: the reload is announced once.
    EXPECT_EQ (rig.changeMessages(), told + 1);

    // Saving under a new name: the new preset is current and unmarked.
    change (0.9f);
    // The folder of the chosen path plays no part; the saved name comes from its stem, "My Plate".
    bar.saveChosenFile (juce::File ("/anywhere/My Plate.lumopreset"));
    lumo::test::pumpMessages (300);
    EXPECT_EQ (rig.shown(), "My Plate");

    // Saving over the current user preset clears the mark too.
    choose ("Mine");
    change (0.15f);
    EXPECT_EQ (rig.shown(), "Mine *");
    // Saving to the current user preset's own file replaces it, so its stored mix becomes 0.15.
    bar.saveChosenFile (rig.userFile ("Mine"));
    lumo::test::pumpMessages (300);
    EXPECT_EQ (rig.shown(), "Mine");

    // A window opened on changed settings marks them at once; previous and next load unmarked.
    change (0.45f);
    // The newly opened editor marks the changed settings at once, without waiting for the next
    // check.
    rig.openEditor();
    EXPECT_EQ (rig.shown(), "Mine *");
    // The user entries are "Mine" and "My Plate". Next loads "My Plate" and Previous loads "Mine"
    // again from its file, so mix returns to the 0.15 saved above, not 0.45.
    click (rig.bar().nextButton);
    click (rig.bar().previousButton);
    EXPECT_EQ (rig.shown(), "Mine");
    EXPECT_NEAR (rig.mix(), 0.15f, 1e-4f);
}

TEST (PresetBar, ChoosingAnEntryLoadsItAndTellsTheEditor)
{
    BarRig rig;
    rig.addUser ("Mine", 0.2f);
    rig.addFactory ("Halls", "Big Hall", 0.7f);
    rig.bar().loadPresetList();

    // An index in the combined name list serves as the box's item index. Headings and the
    // separator take no item index, so the two line up.
    const auto index = rig.presets().getAllPresetNamesAndCategories().names.indexOf ("Big Hall");
    // Synchronous notification, so the load has happened before the next line runs.
    rig.bar().presetList.setSelectedItemIndex (index, juce::sendNotificationSync);

    EXPECT_EQ (rig.current(), "Big Hall");
    EXPECT_NEAR (rig.mix(), 0.7f, 1e-4f);
    // A factory preset cannot be deleted, so loading one disables the button.
    EXPECT_FALSE (rig.bar().deleteButton.isEnabled());
    EXPECT_EQ (rig.changeMessages(), 1);

    rig.bar().presetList.setSelectedItemIndex (rig.presets().getAllPresetNamesAndCategories().names.indexOf ("Mine"),
                                                juce::sendNotificationSync);
    EXPECT_EQ (rig.current(), "Mine");
    EXPECT_NEAR (rig.mix(), 0.2f, 1e-4f);
    // A user preset can be deleted.
    EXPECT_TRUE (rig.bar().deleteButton.isEnabled());
    EXPECT_EQ (rig.changeMessages(), 2);
}

TEST (PresetBar, PreviousAndNextWrapAroundTheWholeList)
{
    BarRig rig;
    rig.addUser ("U1", 0.11f);
    rig.addUser ("U2", 0.22f);
    rig.addFactory ("Halls", "F1", 0.33f);
    rig.addFactory ("Rooms", "F2", 0.44f);

    const auto all = rig.presets().getAllPresetNamesAndCategories().names;
    ASSERT_EQ (all.size(), 4);
    // The expected mix is derived from the name: U1 → 0.11, U2 → 0.22, and an "F" name adds 2 to
    // its number, so F1 → 0.33 and F2 → 0.44, matching the values written above.
    const auto mixOf = [] (const juce::String& name) { return 0.11f * (float) (name.getTrailingIntValue() + (name[0] == 'F' ? 2 : 0)); };
    const auto first = all[0], last = all[3];

    struct Case { juce::String from; bool next; juce::String expected; };
    // An empty or unlisted current name counts as no position: Previous goes to the last entry and
    // Next to the first.
    const Case cases[] {
        { first, true, all[1] },      { all[1], false, first },
        { first, false, last },       { last, true, first },
        { {}, false, last },          { {}, true, first },
        { "Not Listed", false, last }, { "Not Listed", true, first },
    };

    int messages = 0;

    for (const auto& c : cases)
    {
        // Set the start point and rebuild the list so the box's selection matches it before
        // stepping.
        rig.presets().currentPreset = c.from;
        rig.bar().loadPresetList();
        click (c.next ? rig.bar().nextButton : rig.bar().previousButton);

        const auto what = (c.next ? "next from '" : "previous from '") + c.from.toStdString() + "'";
        EXPECT_EQ (rig.current(), c.expected) << what;
        EXPECT_NEAR (rig.mix(), mixOf (c.expected), 1e-4f) << what;
        EXPECT_EQ (rig.shown(), c.expected) << what;
        // Only the "U" presets are user files, so only they enable delete.
        EXPECT_EQ (rig.bar().deleteButton.isEnabled(), c.expected.startsWith ("U")) << what;
        // Each step is dispatched before the next one, so every step counts exactly one more
        // message.
        EXPECT_EQ (rig.changeMessages(), ++messages) << what;
    }
}

TEST (PresetBar, WithNoPresetsPreviousAndNextLoadNothingButStillTellTheEditor)
{
    BarRig rig;
    // With nothing to load, this mix must survive both clicks.
    rig.parameter ("mix").setValueNotifyingHost (0.42f);

    click (rig.bar().previousButton);
    click (rig.bar().nextButton);

    EXPECT_EQ (rig.current(), "");
    EXPECT_NEAR (rig.mix(), 0.42f, 1e-4f);
    EXPECT_EQ (rig.bar().presetList.getSelectedId(), 0);
    EXPECT_EQ (rig.shown(), "None");
    EXPECT_FALSE (rig.bar().deleteButton.isEnabled());
    EXPECT_GE (rig.changeMessages(), 1); // two messages sent before delivery may arrive as one
}

TEST (PresetBar, ANameThatIsBothUserAndFactoryLoadsTheFactoryFileAndStaysDeletable)
{
    BarRig rig;
    rig.addUser ("Twin", 0.1f);
    rig.addUser ("Solo", 0.3f);
    rig.addFactory ("Halls", "Twin", 0.9f);
    rig.bar().loadPresetList();

    const auto all = rig.presets().getAllPresetNamesAndCategories().names;
    ASSERT_EQ (all.size(), 3);
    // Both "Twin" files are kept in the combined list. Its first occurrence sits at the same index
    // as in the user list.
    EXPECT_EQ (all.indexOf ("Twin"), rig.presets().getUserPresetNamesAndCategories().names.indexOf ("Twin"));

    // Either entry of the list loads the factory file.
    for (int index = 0; index < rig.bar().presetList.getNumItems(); ++index)
    {
        // Every entry whose text is "Twin" is tried, whichever section it is in.
        if (rig.bar().presetList.getItemText (index) != "Twin")
            continue;

        // Clearing the current name and rebuilding the list makes selecting the entry a real
        // change, so it loads.
        rig.presets().currentPreset = juce::String();
        rig.bar().loadPresetList();
        rig.bar().presetList.setSelectedItemIndex (index, juce::sendNotificationSync);
        // 0.9 is the factory file's mix; the user file holds 0.1.
        EXPECT_NEAR (rig.mix(), 0.9f, 1e-4f) << "entry " << index;
        // Delete stays enabled because a user file of that name exists.
        EXPECT_TRUE (rig.bar().deleteButton.isEnabled()) << "entry " << index;
    }

    // Stepping counts from the user entry, the first occurrence.
    rig.presets().currentPreset = "Twin";
    // Next counts from the first occurrence of "Twin" in the combined list.
    click (rig.bar().nextButton);
    EXPECT_EQ (rig.current(), all[all.indexOf ("Twin") + 1]);
}

TEST (PresetBar, SavingWritesIntoUserPresetsWhateverFolderOrExtensionWasChosen)
{
    BarRig rig;
    // Only a path is chosen here; the test ends by checking that nothing was written there.
    const auto elsewhere = juce::File::createTempFile ("lumoverb-elsewhere");
    rig.addUser ("Existing", 0.1f);
    rig.presets().currentPreset = "Existing";

    struct Case { juce::File chosen; juce::String name; float mix; };
    // Cases: another folder, another extension (".wav" still becomes "Dark.lumopreset"), the user
    // folder with no extension, and an existing file that is replaced.
    const Case cases[] {
        { elsewhere.getChildFile ("Wide Room.lumopreset"), "Wide Room", 0.25f },
        { elsewhere.getChildFile ("Dark.wav"), "Dark", 0.35f },
        { rig.userFolder().getChildFile ("Plain"), "Plain", 0.45f },
        { rig.userFile ("Existing"), "Existing", 0.55f }, // replaces the file
    };

    for (const auto& c : cases)
    {
        rig.parameter ("mix").setValueNotifyingHost (c.mix);
        rig.bar().saveChosenFile (c.chosen);

        const auto file = rig.userFile (c.name);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), c.name);

        const auto* mixParam = xml->getChildByAttribute ("id", "mix");
        ASSERT_NE (mixParam, nullptr);
        // The file stores the parameter in its own range. `convertTo0to1` maps it back to the
        // normalised value that was set.
        EXPECT_NEAR (rig.parameter ("mix").convertTo0to1 ((float) mixParam->getDoubleAttribute ("value")), c.mix, 1e-4f) << c.name;

        // The new preset is current, selected and deletable.
        EXPECT_EQ (rig.current(), c.name);
        EXPECT_EQ (rig.shown(), c.name);
        EXPECT_TRUE (rig.bar().deleteButton.isEnabled()) << c.name;
        // A save that worked shows no status message.
        EXPECT_FALSE (rig.bar().statusLine.isVisible());
    }

    EXPECT_FALSE (elsewhere.exists());
    // "Existing" was replaced, not added, so there are 1 + 3 = 4 user presets.
    EXPECT_EQ (rig.presets().getUserPresetNamesAndCategories().names.size(), 4);

    // A cancelled dialog writes nothing and keeps the current preset.
    rig.bar().saveChosenFile ({});
    EXPECT_EQ (rig.current(), "Existing");
    EXPECT_EQ (rig.userFolder().getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST (PresetBar, ASaveCreatesAMissingFolderAndReportsAWriteThatFails)
{
    {
        BarRig rig;
        // The folder does not exist yet, so the save itself must create it.
        ASSERT_FALSE (rig.userFolder().exists());
        rig.bar().saveChosenFile (juce::File ("/somewhere/First.lumopreset"));
        EXPECT_TRUE (rig.userFile ("First").existsAsFile());
        EXPECT_EQ (rig.current(), "First");
        EXPECT_TRUE (rig.bar().deleteButton.isEnabled());
    }

    // A plain file where the folder belongs: nothing can be written there.
    BarRig rig;
    rig.addFactory ("Halls", "Big Hall", 0.4f);
    rig.presets().currentPreset = "Big Hall";
    rig.parameter ("mix").setValueNotifyingHost (0.4f);  // the settings of "Big Hall": no change to mark
    // A plain file takes the folder's path, so neither the folder nor the preset can be created.
    ASSERT_TRUE (rig.userFolder().replaceWithText ("not a folder"));
    rig.bar().loadPresetList();

    rig.bar().saveChosenFile (juce::File ("/somewhere/Lost.lumopreset"));

    // A failed save leaves the current preset, the selection and the delete button as they were.
    EXPECT_EQ (rig.current(), "Big Hall");
    EXPECT_EQ (rig.shown(), "Big Hall");
    EXPECT_FALSE (rig.bar().deleteButton.isEnabled());
    EXPECT_TRUE (rig.bar().statusLine.isVisible());
    // The status message quotes the name that failed to save.
    EXPECT_TRUE (rig.bar().statusLine.getText().contains ("\"Lost\"")) << rig.bar().statusLine.getText();
    // The status line is a child of the editor, not of the bar.
    EXPECT_EQ (rig.bar().statusLine.getParentComponent(), rig.editor.get());

    // The next action clears the message.
    click (rig.bar().nextButton);
    EXPECT_FALSE (rig.bar().statusLine.isVisible());
}

TEST (PresetBar, TheFirstSaveOpensInsideANewUserPresetsFolderWithAnEmptyName)
{
    BarRig rig;
    ASSERT_FALSE (rig.userFolder().exists());
    rig.bar().nativeSaveDialog = false;  // the framework's dialog, which a test can look into

    // Two attempts: the first click makes the folder; the second finds it already there and must
    // still open in it.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        click (rig.bar().saveButton);
        // The folder is created by the click itself, before any file is chosen.
        EXPECT_TRUE (rig.userFolder().isDirectory()) << "made before the dialog opens";

        // The open dialog is the modal component.
        auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);

        juce::FileBrowserComponent* browser = nullptr;
        // `std::function` lets the lambda call itself. It searches the dialog's tree depth-first
        // and keeps the last browser it finds.
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (auto* b = dynamic_cast<juce::FileBrowserComponent*> (child))
                    browser = b;
                else
                    find (*child);
            }
        };
        find (*dialog);
        ASSERT_NE (browser, nullptr);

        EXPECT_EQ (browser->getRoot(), rig.userFolder()) << "attempt " << attempt;

        // The name field is empty: the chosen file is the folder itself until a name is typed.
        EXPECT_EQ (browser->getSelectedFile (0), rig.userFolder()) << browser->getSelectedFile (0).getFullPathName();

        // Destroying the chooser closes its dialog. The short pump lets the modal state clear
        // before the check.
        rig.bar().fileChooser.reset();  // closes the dialog
        lumo::test::pumpMessages (5);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    }

    // Nothing was written by opening and closing the dialog.
    EXPECT_EQ (rig.userFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (PresetBar, SavedNamesCannotLeaveThePresetFolder)
{
    BarRig rig;
    rig.presets().currentPreset = "Before";

    // Each of these paths ends in a dot name. A save from either must not change the current
    // preset or write any file.
    for (const auto* chosen : { "/tmp/..", "/tmp/." })
    {
        rig.bar().saveChosenFile (juce::File (chosen));
        EXPECT_EQ (rig.current(), "Before") << chosen;
    }

    EXPECT_TRUE (rig.presets().getUserPresetNamesAndCategories().names.isEmpty());
    // These are the names such a save would produce if it used the dot name as a stem.
    EXPECT_FALSE (rig.presetFolder.getChildFile (".lumopreset").exists());
    EXPECT_FALSE (rig.presetFolder.getChildFile ("..lumopreset").exists());
}

TEST (PresetBar, DeletingAsksFirstAndOnlyOkRemovesTheUserPreset)
{
    BarRig rig;
    rig.addUser ("Mine", 0.2f);
    rig.addUser ("Keep", 0.3f);
    rig.presets().currentPreset = "Mine";
    rig.bar().loadPresetList();
    // Setting the current name directly does not refresh the button, so it is refreshed by hand.
    rig.bar().updateDeleteButton();

    auto& overlay = rig.editor->presetDeletionOverlay;
    EXPECT_FALSE (overlay.isVisible());
    ASSERT_TRUE (rig.bar().deleteButton.isEnabled());

    // Cancel: nothing changes.
    click (rig.bar().deleteButton);
    EXPECT_TRUE (overlay.isVisible());
    // The overlay keeps the name it asks about and builds its question from that name.
    EXPECT_EQ (overlay.presetName, "Mine");
    EXPECT_EQ (overlay.question(), "Are you sure you want to delete the preset \"Mine\"?");
    click (overlay.cancelButton);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_TRUE (rig.userFile ("Mine").existsAsFile());
    EXPECT_EQ (rig.current(), "Mine");
    EXPECT_TRUE (rig.bar().deleteButton.isEnabled());

    // OK: the file goes, the current preset empties, the list shows "None".
    const auto mixBefore = rig.mix();
    click (rig.bar().deleteButton);
    click (overlay.okButton);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_FALSE (rig.userFile ("Mine").exists());
    EXPECT_TRUE (rig.userFile ("Keep").existsAsFile());
    EXPECT_EQ (rig.current(), "");
    EXPECT_EQ (rig.shown(), "None");
    EXPECT_FALSE (rig.bar().deleteButton.isEnabled());
    // Deleting removes only the file; the loaded settings stay.
    EXPECT_EQ (rig.mix(), mixBefore);
    // The menu is rebuilt without "Mine".
    EXPECT_EQ (rig.menu(), expectedMenu ({ "Keep" }, {}));
}

TEST (PresetBar, FactoryPresetsCanNeverBeDeleted)
{
    BarRig rig;
    rig.addFactory ("Halls", "Big Hall", 0.4f);
    rig.bar().loadPresetList();

    // Next from no preset loads the only one there is.
    click (rig.bar().nextButton);
    ASSERT_EQ (rig.current(), "Big Hall");
    EXPECT_FALSE (rig.bar().deleteButton.isEnabled());

    // Even when asked directly, as a confirmed deletion of the current preset.
    rig.bar().presetToDelete = "Big Hall";
    rig.bar().deleteConfirmedPreset();
    EXPECT_TRUE (rig.presetFolder.getChildFile ("Factory Presets/Halls/Big Hall.lumopreset").existsAsFile());
    EXPECT_EQ (rig.current(), "Big Hall");

    // An empty current preset leaves the button disabled too.
    rig.presets().currentPreset = juce::String();
    rig.bar().updateDeleteButton();
    EXPECT_FALSE (rig.bar().deleteButton.isEnabled());
}

TEST (PresetBar, LayoutColoursRowsAndTooltips)
{
    BarRig rig;
    auto& bar = rig.bar();
    auto& overlay = rig.editor->presetDeletionOverlay;

    // The bar's bounds are in the editor; the bounds of its children below are relative to the
    // bar.
    EXPECT_EQ (bar.getBounds(), R (15, 15, 368, 40));
    EXPECT_EQ (bar.previousButton.getBounds(), R (0, 0, 24, 40));
    EXPECT_EQ (bar.nextButton.getBounds(), R (31, 0, 24, 40));
    EXPECT_EQ (bar.presetList.getBounds(), R (61, 4, 219, 32));
    EXPECT_EQ (bar.saveButton.getBounds(), R (284, 0, 40, 40));
    EXPECT_EQ (bar.deleteButton.getBounds(), R (317, 0, 40, 40));

    // The overlay covers the window, in front of everything but the info overlay.
    EXPECT_EQ (overlay.getParentComponent(), rig.editor.get());
    EXPECT_EQ (overlay.getBounds(), R (0, 0, 920, 439));
    // A higher child index means drawn later, in front: the overlay is in front of both the bar
    // and the main component.
    EXPECT_GT (rig.editor->getIndexOfChildComponent (&overlay), rig.editor->getIndexOfChildComponent (&bar));
    EXPECT_GT (rig.editor->getIndexOfChildComponent (&overlay), rig.editor->getIndexOfChildComponent (&rig.editor->mainComponent));
    EXPECT_EQ (overlay.textBox, juce::Rectangle<float> (284.0f, 146.0f, 352.0f, 147.0f));
    EXPECT_EQ (overlay.cancelButton.getBounds(), R (319, 248, 123, 29));
    EXPECT_EQ (overlay.okButton.getBounds(), R (478, 249, 123, 29));
    EXPECT_EQ (overlay.questionArea(), R (319, 163, 281, 73));
    EXPECT_EQ (overlay.okButton.getButtonText(), "OK");
    EXPECT_EQ (overlay.cancelButton.getButtonText(), "Cancel");

    auto& look = bar.buttonsLookAndFeel;
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0x7C5C5C5C));
    EXPECT_EQ (look.findColour (juce::ComboBox::arrowColourId), juce::Colour (0xFF8F8F8F));
    // The alpha byte is 00, so the outline is invisible.
    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId), juce::Colour (0x00FF0000));
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFF414141));
    EXPECT_EQ (&bar.presetList.getLookAndFeel(), &look);
    EXPECT_EQ (&bar.saveButton.getLookAndFeel(), &look);

    struct Row { bool separator; int standard, expectedHeight; };
    // Per row: separator or not, the standard height passed in, and the height expected back. A
    // normal item at 30 gives 27; a separator at 30 gives 2; a separator at 0 gives 9.
    for (const auto& row : { Row { false, 30, 27 }, Row { true, 30, 2 }, Row { true, 0, 9 } })
    {
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize ("Big Hall", row.separator, row.standard, w, h);
        EXPECT_EQ (h, row.expectedHeight) << row.separator << " " << row.standard;
    }

    EXPECT_EQ (bar.saveButton.getTooltip(), "Save current settings in a new preset");
    EXPECT_EQ (bar.deleteButton.getTooltip(), "Delete current preset. Factory presets cannot be deleted.");
    EXPECT_EQ (bar.previousButton.getTooltip(), "Select previous preset");
    EXPECT_EQ (bar.nextButton.getTooltip(), "Select next preset");
    EXPECT_EQ (bar.presetList.getTooltip(), "List of user and factory presets");

    // The buttons show icons only, never text.
    for (auto* button : { &bar.saveButton, &bar.deleteButton, &bar.previousButton, &bar.nextButton })
        EXPECT_TRUE (button->getButtonText().isEmpty());
}

TEST (PresetBar, IconsAreDrawnInTheColourOfTheirState)
{
    BarRig rig;
    rig.addUser ("Mine", 0.2f);
    rig.presets().currentPreset = "Mine";
    rig.bar().updateDeleteButton();

    // The number of pixels of one colour inside a button's area of the window.
    const auto countIn = [&rig] (juce::Button& button, juce::Colour colour)
    {
        // A fresh snapshot on each call, so the count reflects the drawing at that moment.
        const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
        // The button's area in editor coordinates, the snapshot's coordinates.
        const auto area = rig.editor->getLocalArea (&button, button.getLocalBounds());
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    ++n;

        return n;
    };

    // Pixels match only on exact colour. A translucent icon blended over the background therefore
    // does not count as idle.
    const auto idle = juce::Colour (0xFF5C5C5C);

    // Each of the four icons must show more than 20 idle pixels.
    for (auto* button : { &rig.bar().saveButton, &rig.bar().deleteButton, &rig.bar().previousButton, &rig.bar().nextButton })
        EXPECT_GT (countIn (*button, idle), 20) << button->getTitle();

    // Disabled, the bin turns translucent: no solid idle pixel is left.
    rig.presets().currentPreset = juce::String();
    rig.bar().updateDeleteButton();
    EXPECT_EQ (countIn (rig.bar().deleteButton, idle), 0);
}

TEST (PresetBar, TheDeletionQuestionIsDrawnOverADimmedWindow)
{
    BarRig rig;
    auto& overlay = rig.editor->presetDeletionOverlay;
    overlay.presetName = "Mine";
    // The "before" image is taken with the overlay hidden, for comparison pixel by pixel.
    const auto before = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);
    overlay.setVisible (true);
    const auto after = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds(), true, 1.0f);

    // The box's own colour where no text is, and half the brightness outside it.
    EXPECT_EQ (after.getPixelAt (290, 152), juce::Colour (0xFF2B2B2B));
    EXPECT_EQ (after.getPixelAt (284, 200), juce::Colours::black);

    // Both points lie outside the box: their red and green must be about half what they were,
    // within 2. Blue is not checked.
    for (const auto& p : { juce::Point<int> (100, 420), juce::Point<int> (800, 50) })
    {
        const auto a = before.getPixelAt (p.x, p.y), b = after.getPixelAt (p.x, p.y);
        EXPECT_NEAR (b.getRed(), a.getRed() / 2, 2) << p.toString();
        EXPECT_NEAR (b.getGreen(), a.getGreen() / 2, 2) << p.toString();
    }

    // White text inside the question's area.
    int white = 0;
    // Pure white pixels are counted only within the question's area.
    const auto text = overlay.questionArea();

    for (int y = text.getY(); y < text.getBottom(); ++y)
        for (int x = text.getX(); x < text.getRight(); ++x)
            if (after.getPixelAt (x, y) == juce::Colours::white)
                ++white;

    EXPECT_GT (white, 100);
}
