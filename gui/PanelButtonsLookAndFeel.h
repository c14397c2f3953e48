#pragma once

#include "LumoColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The preset bar's style: its four buttons drawn as icons (no background,
    no text), the list box without a visible outline, and the list's menu with
    rows a little lower than usual. */
class PanelButtonsLookAndFeel : public juce::LookAndFeel_V4,
                                public LumoColors
{
public:
    PanelButtonsLookAndFeel();
    ~PanelButtonsLookAndFeel() override;

    /** Fills the icon of the bar's button in the colour of its state:
        hovered, pressed, disabled or idle. Any other button gets the help icon. */
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Nine tenths of the usual row height; separators a tenth of it. */
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    /** The list's two headings ("USER PRESETS", "FACTORY PRESETS") as the
        framework draws them; the factory categories below them as lighter,
        indented sub-headings. */
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& sectionName) override;

    /** Where the icon of `button` is drawn, in its local coordinates. */
    juce::Rectangle<int> iconArea (const juce::Button& button) const;

    // The bar's buttons; the bar sets them. The icons are told apart by these.
    juce::Button* saveButton = nullptr;
    juce::Button* deleteButton = nullptr;
    juce::Button* previousButton = nullptr;
    juce::Button* nextButton = nullptr;

private:
    const char* iconFor (const juce::Button&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelButtonsLookAndFeel)
};
