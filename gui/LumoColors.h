#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The colours of one algorithm: its five control sections (from the darkest,
    `tone`, to the brightest, `ducking`, which is also its accent), the cells
    outside them, the knob bodies and the light gradient over the window. */
struct AlgorithmColours
{
    juce::Colour background, tone, shape, damping, mod, ducking, knobs, gradient;
};

/** The colours that do not depend on the algorithm. */
struct GeneralColours
{
    juce::Colour categoryLettering, backgroundAlgoSelDormant, white, disabledButton, idleButton, mouseHoverButton,
                 selectedButton, duckingMeterBackground, duckingBarColor, sliderCarColor, backgroundOverlay, textBoxColor;
};

/** The editor's palette: one set of colours per algorithm (0 Hall, 1 Room,
    2 Plate, 3 Air) and one set that does not depend on the algorithm. Every
    colour is a named member, so a misspelt name does not compile. Classes
    that paint inherit this for the short names; there is one palette. */
struct LumoColors
{
    static const std::array<AlgorithmColours, 4> algorithmColors;
    static const GeneralColours generalColors;
};
