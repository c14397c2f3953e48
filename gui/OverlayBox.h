#pragma once

#include "LumoColors.h"

#include <juce_graphics/juce_graphics.h>

/** What the editor's overlays (the information panel, the question before a
    preset is deleted) have in common: a dimmed veil over the whole window and
    a dark box with a thin black frame, ready for white lettering. */
inline void paintOverlayBox (juce::Graphics& g, juce::Rectangle<float> box)
{
    const auto& colours = LumoColors::generalColors;

    g.fillAll (colours.backgroundOverlay);

    g.setColour (colours.textBoxColor);
    g.fillRect (box);
    g.setColour (juce::Colours::black);
    g.drawRect (box, 1.0f);

    g.setColour (juce::Colours::white);
}
