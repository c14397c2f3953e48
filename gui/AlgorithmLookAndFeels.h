#pragma once

#include "LumoLookAndFeel.h"

/** One knob style per algorithm; they differ in the knob body's colour, the
    palette's "knobs" colour of their algorithm, and in the accent of the
    value editor. */
template <int algorithmIndex>
class AlgorithmKnobLookAndFeel : public LumoLookAndFeel
{
public:
    /** The value editor's accent is the algorithm's brightest section colour. */
    AlgorithmKnobLookAndFeel() { setAccent (algorithmColors[(size_t) algorithmIndex].ducking); }

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override
    {
        drawRotarySliderWithColor (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider,
                                   algorithmColors[(size_t) algorithmIndex].knobs, juce::Colours::whitesmoke);
    }
};

class HallLookAndFeel  : public AlgorithmKnobLookAndFeel<0> {};
class RoomLookAndFeel  : public AlgorithmKnobLookAndFeel<1> {};
class PlateLookAndFeel : public AlgorithmKnobLookAndFeel<2> {};
class AirLookAndFeel   : public AlgorithmKnobLookAndFeel<3> {};
