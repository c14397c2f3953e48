/*
 * Styles the framework's tooltip windows. getTooltipBounds sizes the box from the same text layout
 * that drawTooltip then draws, so both must build it with the same font, width and padding to
 * agree. The constructor takes the fixed colours from generalColors. The accent is fetched anew at
 * every draw through the optional callback.
 */
#include "TooltipLookAndFeel.h"

TooltipLookAndFeel::TooltipLookAndFeel()
{
    setColour (juce::TooltipWindow::backgroundColourId, generalColors.textBoxColor);
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::TooltipWindow::outlineColourId, generalColors.mouseHoverButton);
}

TooltipLookAndFeel::~TooltipLookAndFeel() = default;

juce::Colour TooltipLookAndFeel::accentColour() const
{
    // Calling the callback on each draw lets the accent follow the current algorithm without
    // re-setting colours. An empty function falls back to the outline colour.
    return accent != nullptr ? accent() : findColour (juce::TooltipWindow::outlineColourId);
}

juce::TextLayout TooltipLookAndFeel::layout (const juce::String& text) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.append (text, juce::Font (fontHeight), findColour (juce::TooltipWindow::textColourId));

    juce::TextLayout tl;
    // Lines wrap at maximumTextWidth, with the words spread so that the lines come out of similar
    // length.
    tl.createLayoutWithBalancedLineLengths (s, maximumTextWidth);
    return tl;
}

juce::Rectangle<int> TooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    const auto tl = layout (tipText);
    // The size is rounded up before padding. For example, a 200.3×18 layout gives w = 201 + 24 =
    // 225 and h = 18 + 14 = 32.
    const auto w = (int) std::ceil (tl.getWidth()) + 2 * paddingX;
    const auto h = (int) std::ceil (tl.getHeight()) + 2 * paddingY;

    // The box sits 24 px right of the cursor, or 12 px left of it when the cursor is in the right
    // half. It sits 6 px below, or 6 px above in the lower half. constrainedWithin then pulls it
    // back inside parentArea.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void TooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    const auto accentNow = accentColour();
    constexpr float corner = 4.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, corner);

    // The accent: a bar down the left side and a thin frame.
    g.setColour (accentNow);
    // The bar is the leftmost 4 px, drawn over the fill. The frame is inset by half a pixel so its
    // 1 px stroke covers whole pixels.
    g.fillRoundedRectangle (bounds.withWidth (4.0f), 2.0f);
    g.drawRoundedRectangle (bounds.reduced (0.5f), corner, 1.0f);

    // The text area is shrunk by the same padding getTooltipBounds added, so the wrapped lines fit
    // the box exactly.
    layout (text).draw (g, bounds.reduced ((float) paddingX, (float) paddingY));
}
