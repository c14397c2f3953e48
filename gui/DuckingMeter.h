#pragma once

#include "LumoColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The ducking meter: the wet level grows from the bottom in the algorithm's
    colour, the gain reduction of the ducking grows from the top (full at
    -60 dB), and the wet bar fits in the space the ducking bar leaves. */
class DuckingMeter : public juce::Component,
                     public LumoColors,
                     public juce::SettableTooltipClient
{
public:
    DuckingMeter();
    ~DuckingMeter() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    /** Heights in pixels of the ducking bar (from the top) and the wet bar (from the bottom). */
    float duckingBarHeight() const;
    float wetBarHeight() const;

    float wetLevel = 0.0f;
    float duckingGain = 0.0f;
    float wetMinimum = -60.0f, wetMaximum = 0.0f;
    float duckingStart = 0.0f, duckingEnd = -60.0f;
    juce::Colour barColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuckingMeter)
};
