#pragma once

#include "LumoLookAndFeel.h"

/** The knobs' style in one algorithm's colours: the knob body in its `knobs`
    colour, a whitesmoke pointer, and the value editor framed in its accent
    (its brightest section colour, `ducking`). */
class KnobLookAndFeel : public LumoLookAndFeel
{
public:
    explicit KnobLookAndFeel (const AlgorithmColours& palette) : bodyColour (palette.knobs) { setAccent (palette.ducking); }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override
    {
        drawRotarySliderWithColor (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider,
                                   bodyColour, juce::Colours::whitesmoke);
    }

    const juce::Colour bodyColour;
};
