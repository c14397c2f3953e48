/*
 * Draws the preset bar's buttons as SVG icons and reshapes its popup menu. `iconFor` picks each
 * button's icon by comparing it with the four registered pointers, and `iconArea` gives the inset
 * per button. `drawButtonBackground` parses the icon, fits it into that area and fills it in the
 * colour of the button's state. The menu's item sizes and category headings are adjusted
 * separately.
 */
#include "PanelButtonsLookAndFeel.h"

#include "EditorResources.h"
#include "SvgPath.h"

PanelButtonsLookAndFeel::PanelButtonsLookAndFeel() = default;
PanelButtonsLookAndFeel::~PanelButtonsLookAndFeel() = default;

const char* PanelButtonsLookAndFeel::iconFor (const juce::Button& button) const
{
    // Buttons are told apart by address only; while the pointers are still null, every button gets
    // the help icon.
    if (&button == saveButton)     return EditorResources::plusPres_svg;
    if (&button == deleteButton)   return EditorResources::delePres_svg;
    if (&button == previousButton) return EditorResources::prevPres_svg;
    if (&button == nextButton)     return EditorResources::nextPres_svg;
    return EditorResources::helpmode_svg;
}

juce::Rectangle<int> PanelButtonsLookAndFeel::iconArea (const juce::Button& button) const
{
    const auto w = button.getWidth(), h = button.getHeight();
    const auto bounds = button.getLocalBounds();

    // Clamped at zero, so a button smaller than twice the margin gets an empty area rather than a
    // negative size.
    const auto inset = [&bounds] (int margin)
    {
        return juce::Rectangle<int> (bounds.getX() + margin, bounds.getY() + margin,
                                     juce::jmax (0, bounds.getWidth() - 2 * margin),
                                     juce::jmax (0, bounds.getHeight() - 2 * margin));
    };

    if (&button == saveButton)
        return inset ((int) (0.2 * h));

    if (&button == deleteButton)
        return inset ((int) (0.29078013 * h));

    if (&button == previousButton || &button == nextButton)
    {
        // The vertical margin is 1.5 times the horizontal one; at h = 40, mx = 4 and my = 6, so a
        // 40 px square yields 32 by 28.
        const auto mx = (int) (0.12 * h), my = (3 * mx) / 2;
        return { mx, my, juce::jmax (0, w - 2 * mx), juce::jmax (0, h - 2 * my) };
    }

    return bounds;
}

void PanelButtonsLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The SVG is parsed on every paint; if parsing fails, nothing is drawn.
    const auto path = createPathFromSVG (iconFor (button));

    if (path == nullptr)
        return;

    const auto icon = fittedInto (*path, iconArea (button).toFloat());

    // Hover is tested first, so a button pressed under the pointer shows the hover colour.
    if (shouldDrawButtonAsHighlighted)
        g.setColour (generalColors.mouseHoverButton);
    else if (shouldDrawButtonAsDown)
        g.setColour (generalColors.selectedButton);
    else if (! button.isEnabled())
        g.setColour (generalColors.disabledButton);
    else
        g.setColour (generalColors.idleButton);

    g.fillPath (icon);
}

void PanelButtonsLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                         int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is a tenth of a row, e.g. 25 → 2 → 1 after scaling; with no standard height
        // it is 10 → 9.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
    }
    else
    {
        auto font = getPopupMenuFont();

        // The font is shrunk to fit a row: standard 25 caps it at 19.2, giving a height of 25, a
        // width of the text plus 50, and 22 after the final scaling.
        if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);

        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
        idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
    }

    // Applies to both branches.
    idealHeight = (int) ((float) idealHeight * 0.9f);
}

void PanelButtonsLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                          const juce::String& sectionName)
{
    // All-uppercase names are the framework's headings; the others are indented 20 px and sit on
    // the bottom of the upper 85 % of their row.
    if (sectionName == sectionName.toUpperCase())
    {
        LookAndFeel_V4::drawPopupMenuSectionHeader (g, area, sectionName);
        return;
    }

    g.setFont (getPopupMenuFont().withHeight (getPopupMenuFont().getHeight() * 0.9f));
    g.setColour (generalColors.categoryLettering);
    g.drawFittedText (sectionName, area.getX() + 20, area.getY(), area.getWidth() - 24, (int) ((float) area.getHeight() * 0.85f),
                      juce::Justification::bottomLeft, 1);
}
