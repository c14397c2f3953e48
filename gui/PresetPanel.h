#pragma once

#include "PanelButtonsLookAndFeel.h"
#include "PresetDeletionOverlay.h"
#include "StatusLine.h"
#include "TooltipTexts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Service { class PresetManager; }

namespace Gui
{
    /** The preset list box. A choice in its menu of the item already selected
        is reported through `onReselect` (a plain box ignores it), so that the
        current preset can be chosen again to revert changes. */
    class PresetList : public juce::ComboBox
    {
    public:
        PresetList() : juce::ComboBox (juce::String()) {}

        void showPopup() override;

        /** What a choice in the open menu does; 0 is no choice. */
        void chooseFromMenu (int itemId);

        std::function<void()> onReselect;
    };

    /** The preset bar: previous, next, the list of user and factory presets,
        save and delete. Every action goes through the preset manager; the bar
        keeps no preset state but the name offered for deletion. After each
        load through previous, next or the list it sends a change message.

        The deletion overlay and the status line are the editor's children
        (they cover or leave the bar's area); the bar only drives them. */
    class PresetPanel : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ComboBox::Listener,
                        public TooltipTexts,
                        public juce::ChangeBroadcaster,
                        private juce::Timer
    {
    public:
        PresetPanel (Service::PresetManager&, PresetDeletionOverlay&);
        ~PresetPanel() override;

        void paint (juce::Graphics&) override {}
        void resized() override;
        void buttonClicked (juce::Button*) override;
        void comboBoxChanged (juce::ComboBox*) override;

        /** Refills the list from the preset folders and selects the current preset. */
        void loadPresetList();

        /** Sets up one icon button: tooltip, cursor, listener. */
        void configureButton (juce::Button&, HelpTopic);

        /** Finishes a save: what the save dialog calls with the file the user
            chose (an empty file when cancelled). Only the name counts; the
            preset goes into "User Presets" whatever folder or extension was
            chosen. A failed write is reported in the status line and leaves
            the current preset as it was. */
        void saveChosenFile (const juce::File& chosen);

        /** Deletes `presetToDelete` if it is a user preset (what the overlay's OK does). */
        void deleteConfirmedPreset();

        /** Enables the delete button exactly when the current preset is a user preset. */
        void updateDeleteButton();

        /** Marks the current preset's entry with " *" while the parameters
            differ from its file (the bar checks four times a second). */
        void updateModifiedMarker();

        /** The preset name of a list item (its text may carry the marker). */
        juce::String nameOfItem (int itemId) const;

        /** The marker after the name of a preset whose settings have changed. */
        static constexpr const char* modifiedMarker = " *";

        Service::PresetManager& presetManager;
        juce::TextButton saveButton, deleteButton, previousButton, nextButton;
        PresetList presetList;
        juce::StringArray listedNames;   // by item ID - 1
        std::unique_ptr<juce::FileChooser> fileChooser;
        juce::String presetToDelete;

        /** The platform's own save dialog where there is one; the framework's
            otherwise (and in tests, which inspect it). */
        bool nativeSaveDialog = true;
        PresetDeletionOverlay* deletionOverlay;
        PanelButtonsLookAndFeel buttonsLookAndFeel;

        /** Tells the user when a save or a deletion failed; the editor shows it
            just below the bar. */
        StatusLine statusLine;

    private:
        juce::String currentName() const;
        void step (int direction);
        void loadByName (const juce::String& name);
        void timerCallback() override { updateModifiedMarker(); }

        int markedItemId = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
    };
}
