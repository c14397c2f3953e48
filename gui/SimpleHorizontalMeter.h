#pragma once

#include "LumoColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The input level meter: a bar that grows from the bottom over `minimum` …
    `maximum` dB. The owner sets `level` and repaints. */
class SimpleHorizontalMeter : public juce::Component,
                              private LumoColors
{
public:
    SimpleHorizontalMeter();
    ~SimpleHorizontalMeter() override;

    void paint (juce::Graphics&) override;

    /** The bar's height in pixels for the current level. */
    float barHeight() const;

    float level = -60.0f;
    float minimum = -60.0f, maximum = 0.0f;

private:
    juce::Colour barColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleHorizontalMeter)
};
