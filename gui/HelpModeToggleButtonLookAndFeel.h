#pragma once

#include "LumoColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws the help-mode toggle as a question-mark icon, with a glow while help
    mode is on, and the logo button as the maker's mark. */
class HelpModeToggleButtonLookAndFeel : public juce::LookAndFeel_V4,
                                        public LumoColors
{
public:
    HelpModeToggleButtonLookAndFeel();
    ~HelpModeToggleButtonLookAndFeel() override;

    /** The logo button. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The help toggle. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** No text on the logo button. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    juce::Image coronaImage;

private:
    // The icons are parsed once; the SVG text does not change.
    juce::Path helpIcon, logoIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpModeToggleButtonLookAndFeel)
};
