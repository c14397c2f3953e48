/*
 * Draws the help toggle as a question-mark path coloured by its state, with the glow image behind
 * it while pressed or on. Draws the logo button as the logo path in white or translucent white,
 * depending on hover. Both paths and the glow image are loaded once, in the constructor.
 */
#include "HelpModeToggleButtonLookAndFeel.h"

#include "EditorResources.h"
#include "SvgPath.h"

HelpModeToggleButtonLookAndFeel::HelpModeToggleButtonLookAndFeel()
    : helpIcon (*createPathFromSVG (EditorResources::helpmode_svg)),
      logoIcon (*createPathFromSVG (EditorResources::logo_svg))
{
    setColour (juce::Label::textColourId, juce::Colours::white);
    // If the resource does not load, the image is invalid and drawToggleButton skips the glow.
    coronaImage = juce::ImageCache::getFromMemory (EditorResources::corona_png, EditorResources::corona_pngSize);
}

HelpModeToggleButtonLookAndFeel::~HelpModeToggleButtonLookAndFeel() = default;

void HelpModeToggleButtonLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const auto w = bounds.getWidth(), h = bounds.getHeight();
    // The icon fills the middle two-thirds of the button in each direction.
    const auto icon = stretchedToFit (helpIcon, bounds.reduced (w / 6.0f, h / 6.0f));

    // A press looks the same as the on state, even before the toggle state changes.
    if (shouldDrawButtonAsDown || button.getToggleState())
    {
        g.setColour (generalColors.selectedButton);

        if (coronaImage.isValid())
            g.drawImage (coronaImage, bounds);

        g.fillPath (icon);
        return;
    }

    g.setColour (shouldDrawButtonAsHighlighted ? generalColors.mouseHoverButton : generalColors.idleButton);
    g.fillPath (icon);
}

void HelpModeToggleButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                            bool, bool)
{
    // Translucent white (alpha 0x4C) unless the mouse is over the logo button itself; child
    // components do not count for this check.
    g.setColour (button.isMouseOver (false) ? juce::Colours::white : juce::Colour (0x4CFFFFFF));
    g.fillPath (fittedInto (logoIcon, button.getLocalBounds().toFloat()));
}
