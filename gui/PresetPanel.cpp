/*
 * Implements the preset list box and the preset bar. `PresetList` opens its own copy of the menu
 * so that choosing the selected item again can be reported. `PresetPanel` fills the list with user
 * presets and then factory presets; each item ID is its index in `listedNames` plus one. Every
 * load goes through the manager and is followed by a marker refresh, a delete-button refresh and a
 * change message. A 4 Hz timer keeps the " *" marker current. Saving runs through an asynchronous
 * file dialog, and deleting runs through the overlay, whose OK button is routed back here.
 */
#include "PresetPanel.h"

#include "presets/PresetManager.h"

#include <iostream>

namespace Gui
{
    void PresetList::showPopup()
    {
        // As the framework's box opens its menu, with a callback of its own.
        auto menu = *getRootMenu();
        const auto selectedId = getSelectedId();

        // Ticks are set on the copy only; the iterator also walks submenus, and headings and
        // separators (ID 0) are skipped.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (auto& item = it.getItem(); item.itemID != 0)
                item.isTicked = item.itemID == selectedId;

        // If the box has a text label, the look-and-feel's options place the menu against it;
        // otherwise the box itself is the target.
        juce::Label* textBox = nullptr;

        for (auto* child : getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child))
                textBox = l;

        auto& lf = getLookAndFeel();
        menu.setLookAndFeel (&lf);
        const auto options = textBox != nullptr ? lf.getOptionsForComboBoxPopupMenu (*this, *textBox)
                                                : juce::PopupMenu::Options().withTargetComponent (this);

        // The menu answers later, so the callback checks that the box still exists.
        menu.showMenuAsync (options, [safeThis = juce::Component::SafePointer<PresetList> (this)] (int result)
        {
            if (safeThis != nullptr)
                safeThis->chooseFromMenu (result);
        });
    }

    void PresetList::chooseFromMenu (int itemId)
    {
        hidePopup();

        // A result of 0 means the menu was dismissed without a choice.
        if (itemId == 0)
            return;

        // Choosing the current item again reloads it through `onReselect`. For example, this
        // reverts a preset that shows " *".
        if (itemId == getSelectedId())
        {
            if (onReselect != nullptr)
                onReselect();
        }
        else
        {
            // A new selection triggers `comboBoxChanged`, which loads the preset.
            setSelectedId (itemId);
        }
    }

    PresetPanel::PresetPanel (Service::PresetManager& manager, PresetDeletionOverlay& overlay)
        : presetManager (manager), deletionOverlay (&overlay)
    {
        buttonsLookAndFeel.setColour (juce::ComboBox::backgroundColourId, buttonsLookAndFeel.generalColors.disabledButton);
        buttonsLookAndFeel.setColour (juce::ComboBox::arrowColourId, buttonsLookAndFeel.generalColors.mouseHoverButton);
        // The outline is fully transparent.
        buttonsLookAndFeel.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00FF0000));
        buttonsLookAndFeel.setColour (juce::PopupMenu::backgroundColourId,
                                      buttonsLookAndFeel.generalColors.idleButton.darker (0.4f));

        buttonsLookAndFeel.saveButton = &saveButton;
        buttonsLookAndFeel.deleteButton = &deleteButton;
        buttonsLookAndFeel.previousButton = &previousButton;
        buttonsLookAndFeel.nextButton = &nextButton;
        setLookAndFeel (&buttonsLookAndFeel);

        configureButton (saveButton, HelpTopic::savePreset);
        configureButton (deleteButton, HelpTopic::deletePreset);
        configureButton (previousButton, HelpTopic::previousPreset);
        configureButton (nextButton, HelpTopic::nextPreset);

        // Names for screen readers; the buttons themselves show icons only.
        saveButton.setTitle ("Save preset");
        deleteButton.setTitle ("Delete preset");
        previousButton.setTitle ("Previous preset");
        nextButton.setTitle ("Next preset");
        presetList.setTitle ("Presets");

        presetList.setTextWhenNothingSelected ("None");
        presetList.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (presetList);
        presetList.addListener (this);
        presetList.setTooltip (helpText (HelpTopic::presetList));
        // Reloads the selected preset's file, which undoes any edits to the parameters.
        presetList.onReselect = [this] { loadByName (nameOfItem (presetList.getSelectedId())); };

        // OK on the overlay arrives in `buttonClicked` and leads to `deleteConfirmedPreset`; the
        // overlay hides itself on its own.
        deletionOverlay->okButton.addListener (this);

        loadPresetList();
        presetList.setAlwaysOnTop (true);
        updateDeleteButton();

        // The editor adopts the overlay afterwards, so that it can cover the window.
        addChildComponent (*deletionOverlay);

        // Drives `timerCallback`, which runs `updateModifiedMarker`.
        startTimerHz (4);
    }

    PresetPanel::~PresetPanel()
    {
        // Stops the timer first so that no marker update runs during teardown.
        stopTimer();

        for (auto* button : { &saveButton, &deleteButton, &previousButton, &nextButton })
            button->removeListener (this);

        presetList.removeListener (this);
        deletionOverlay->okButton.removeListener (this);
        // Clears the look-and-feel pointer before `buttonsLookAndFeel` is destroyed.
        setLookAndFeel (nullptr);
    }

    void PresetPanel::configureButton (juce::Button& button, HelpTopic help)
    {
        button.setTooltip (helpText (help));
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (button);
        button.addListener (this);
    }

    juce::String PresetPanel::currentName() const
    {
        const auto name = presetManager.currentPreset.toString();

       #if JUCE_MAC
        // The file system there hands names back decomposed; the list holds them composed.
        return name.convertToPrecomposedUnicode();
       #else
        return name;
       #endif
    }

    void PresetPanel::loadPresetList()
    {
        // Clearing sends no notification, so no load is triggered. The new items carry no marker,
        // so `markedItemId` starts over.
        presetList.clear (juce::dontSendNotification);
        listedNames.clear();
        markedItemId = 0;

        presetList.addSectionHeading ("USER PRESETS");

        for (const auto& name : presetManager.getUserPresetNamesAndCategories().names)
        {
            listedNames.add (name);
            // IDs start at 1 because 0 means "nothing selected": the first user preset is 1, the
            // second is 2, and so on.
            presetList.addItem (name, listedNames.size());
        }

        presetList.addSeparator();
        presetList.addSectionHeading ("FACTORY PRESETS");

        // A sub-heading for each category; the manager lists them grouped and sorted.
        const auto factory = presetManager.getFactoryPresetNamesAndCategories();
        juce::String category;
        bool first = true;

        for (const auto& name : factory.names)
        {
            const auto found = factory.categories.find (name);
            // A name without a category gets an empty one, which adds no heading.
            const auto nameCategory = found != factory.categories.end() ? found->second : juce::String();

            // `first` forces the check on the first name even though `category` starts out empty.
            if (first || nameCategory != category)
            {
                category = nameCategory;
                first = false;

                if (category.isNotEmpty())
                    presetList.addSectionHeading (category);
            }

            listedNames.add (name);
            presetList.addItem (name, listedNames.size());
        }

        // If the current preset is not listed, nothing is selected and the box shows "None".
        const auto index = listedNames.indexOf (currentName());

        if (index >= 0)
            presetList.setSelectedId (index + 1, juce::dontSendNotification);

        updateModifiedMarker();
    }

    juce::String PresetPanel::nameOfItem (int itemId) const
    {
        // ID 0 maps to index -1, for which the array returns an empty string.
        return listedNames[itemId - 1];
    }

    void PresetPanel::updateModifiedMarker()
    {
        const auto selected = presetList.getSelectedId();
        // `wanted` is the selected item only when it names the current preset and the manager
        // reports changes; otherwise it is 0.
        const auto wanted = selected != 0 && nameOfItem (selected) == currentName() && presetManager.isCurrentPresetModified()
                                ? selected : 0;

        // On most ticks nothing changes, and no text is rewritten.
        if (wanted == markedItemId)
            return;

        // The old item gets its plain name back before the new one is marked. For example, with 3
        // marked and 5 selected and modified, item 3 loses " *" and item 5 gains it.
        if (markedItemId != 0)
            presetList.changeItemText (markedItemId, nameOfItem (markedItemId));

        if (wanted != 0)
            presetList.changeItemText (wanted, nameOfItem (wanted) + modifiedMarker);

        markedItemId = wanted;

        // The box shows the selected item's new text (and keeps it selected).
        if (selected != 0)
            presetList.setSelectedId (selected, juce::dontSendNotification);
    }

    void PresetPanel::updateDeleteButton()
    {
        // The delete button is on only when the current name is among the user presets.
        deleteButton.setEnabled (presetManager.getUserPresetNamesAndCategories().names.contains (currentName()));
    }

    void PresetPanel::resized()
    {
        // For example, at W = 500 and H = 30: s = 9, b = 18, m = 5. Previous spans 0–18, next
        // spans 27–45, and the list spans 54–430 at y = 3, 24 high. Save spans 435–465 and delete
        // spans 455–485.
        const auto W = (float) getWidth(), H = (float) getHeight();
        const auto s = 0.018f * W, b = 0.6f * H, m = 0.01f * W;

        previousButton.setBounds (0, 0, juce::roundToInt (b), juce::roundToInt (H));
        nextButton.setBounds (juce::roundToInt (s + b), 0, juce::roundToInt (b), juce::roundToInt (H));

        const auto listX = 2.0f * (s + b), listWidth = W - 2.0f * s - 2.0f * m - 2.0f * b - 2.0f * H;
        presetList.setBounds (juce::roundToInt (listX), juce::roundToInt ((H - 0.8f * H) * 0.5f),
                              juce::roundToInt (listWidth), juce::roundToInt (0.8f * H));

        const auto x3 = listX + listWidth + m;
        saveButton.setBounds (juce::roundToInt (x3), 0, juce::roundToInt (H), juce::roundToInt (H));
        deleteButton.setBounds (juce::roundToInt (x3 + H - 2.0f * m), 0, juce::roundToInt (H), juce::roundToInt (H));

        // Only until the editor lays the overlay over the whole window.
        deletionOverlay->setBounds (0, 0, juce::roundToInt (W), juce::roundToInt (H));
    }

    void PresetPanel::comboBoxChanged (juce::ComboBox* box)
    {
        // Only the preset list is listened to, but the guard keeps any other box from causing a
        // load.
        if (box != &presetList)
            return;

        loadByName (nameOfItem (presetList.getSelectedId()));
    }

    void PresetPanel::loadByName (const juce::String& name)
    {
        // Each action first clears any earlier failure message.
        statusLine.dismiss();
        presetManager.loadPreset (name);
        updateModifiedMarker();
        updateDeleteButton();
        // Tells listeners that a preset was loaded, so they can follow it.
        sendChangeMessage();
    }

    void PresetPanel::step (int direction)
    {
        const auto all = presetManager.getAllPresetNamesAndCategories().names;
        const auto count = all.size();
        // With no presets, `target` stays -1, so ID 0 is selected below and nothing shows as
        // chosen.
        int target = -1;

        if (count > 0)
        {
            // With 5 presets: from index 0, previous goes to 4; from 4, next goes to 0. If the
            // current name is missing (-1), previous goes to 4 and next goes to 0.
            auto i = all.indexOf (presetManager.currentPreset.toString());

            if (direction < 0)
            {
                if (i < 1)
                    i = count;

                target = i - 1;
            }
            else
            {
                target = i < count - 1 ? i + 1 : 0;
            }

            presetManager.loadPreset (all[target]);
        }

        // The list holds the same names in the same order: item ID = index + 1.
        presetList.setSelectedId (target + 1, juce::dontSendNotification);
        updateModifiedMarker();
        updateDeleteButton();
        sendChangeMessage();
    }

    void PresetPanel::buttonClicked (juce::Button* button)
    {
        if (button == &saveButton)
        {
            statusLine.dismiss();
            const auto folder = presetManager.getDefaultDirectory().getChildFile (Service::PresetManager::userPresetsFolderName);

            // A dialog given a folder that does not exist opens in its parent
            // and offers the folder's name as the file name; made now, it opens
            // inside with an empty name. A folder that cannot be made is
            // reported by the save itself.
            folder.createDirectory();
            // The chooser is kept as a member so it lives until its asynchronous dialog returns;
            // the next save replaces it. Only files with the preset extension are offered.
            fileChooser = std::make_unique<juce::FileChooser> ("Save preset as...", folder,
                                                               "*." + Service::PresetManager::extension, nativeSaveDialog);

            // The dialog answers later, so the callback checks that the bar still exists.
            fileChooser->launchAsync (juce::FileBrowserComponent::saveMode,
                                      [safeThis = juce::Component::SafePointer<PresetPanel> (this)] (const juce::FileChooser& chooser)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->saveChosenFile (chooser.getResult());
                                      });
        }

        if (button == &deleteButton)
        {
            statusLine.dismiss();
            // The name is fixed when the question is shown, so OK deletes this name even if
            // another preset is loaded in the meantime.
            presetToDelete = currentName();
            deletionOverlay->presetName = presetToDelete;
            deletionOverlay->setVisible (true);
            // Brings the overlay in front of its siblings without taking keyboard focus.
            deletionOverlay->toFront (false);
        }

        if (button == &previousButton)
        {
            statusLine.dismiss();
            step (-1);
        }

        if (button == &nextButton)
        {
            statusLine.dismiss();
            step (1);
        }

        if (button == &deletionOverlay->okButton)
            deleteConfirmedPreset();
    }

    void PresetPanel::saveChosenFile (const juce::File& chosen)
    {
        // A cancelled dialog yields an empty name, so nothing is saved, but the list is still
        // refreshed.
        const auto name = chosen.getFileNameWithoutExtension();

        if (name.isNotEmpty() && ! presetManager.saveUserPreset (name))
            statusLine.show ("Could not save \"" + name + "\" in the User Presets folder.",
                             presetManager.getDefaultDirectory().getChildFile (Service::PresetManager::userPresetsFolderName).getFullPathName());

        // Refreshes the list so that a newly written file appears in it.
        loadPresetList();
        updateDeleteButton();
    }

    void PresetPanel::deleteConfirmedPreset()
    {
        // Factory presets and an empty name are refused here before the manager is asked.
        if (! presetManager.getUserPresetNamesAndCategories().names.contains (presetToDelete))
        {
            std::cout << "Unable to delete factory preset." << std::endl;
            return;
        }

        // A failed deletion is reported without a folder path.
        if (presetToDelete.isNotEmpty() && ! presetManager.deleteUserPreset (presetToDelete))
            statusLine.show ("Could not delete \"" + presetToDelete + "\".", {});

        loadPresetList();
        // The button stays off until the next load or refresh re-evaluates it.
        deleteButton.setEnabled (false);
    }
}
