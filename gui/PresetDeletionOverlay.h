#pragma once

#include "LumoColors.h"
#include "LumoLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Covers the window with a dimmed layer and asks whether the named preset
    should be deleted, with OK and Cancel. Hidden until the preset bar shows
    it; hides itself on either answer. The preset bar listens to `okButton`. */
class PresetDeletionOverlay : public juce::Component,
                              public juce::Button::Listener,
                              public LumoColors
{
public:
    PresetDeletionOverlay();
    ~PresetDeletionOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** The question as it is shown, with the name between straight double quotes. */
    juce::String question() const;

    /** Where the question is written, inside `textBox`. */
    juce::Rectangle<int> questionArea() const;

    LumoLookAndFeel overlayLookAndFeel;
    juce::TextButton okButton { "OK" }, cancelButton { "Cancel" };

    /** The name in the question; written by the preset bar. */
    juce::String presetName;

    /** The question's box; set by `resized`. */
    juce::Rectangle<float> textBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDeletionOverlay)
};
