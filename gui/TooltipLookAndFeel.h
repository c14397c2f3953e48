#pragma once

#include "LumoColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The help-mode tips in the window's own style: a dark box in the overlays'
    text-box colour with a frame and a side bar in the current algorithm's
    accent, the text in the product's face. */
class TooltipLookAndFeel : public juce::LookAndFeel_V4,
                           public LumoColors
{
public:
    TooltipLookAndFeel();
    ~TooltipLookAndFeel() override;

    /** The accent of the algorithm shown now; the frame's grey when unset. */
    std::function<juce::Colour()> accent;

    juce::Colour accentColour() const;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    static constexpr float fontHeight = 15.0f;
    static constexpr float maximumTextWidth = 380.0f;
    static constexpr int paddingX = 12, paddingY = 7;

private:
    juce::TextLayout layout (const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipLookAndFeel)
};
