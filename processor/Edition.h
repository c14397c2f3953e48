#pragma once

#include <juce_core/juce_core.h>

/** What sets one product apart from the other: both editions are built from
    the same processor and engine, configured by one of these. */
struct Edition
{
    juce::String name;              // the plug-in's name, as hosts show it
    juce::String presetFolderName;  // the product folder that holds its presets
    bool plateOnly = false;         // one algorithm (the Plate), no `algorithm` parameter

    static const Edition& full();
    static const Edition& plate();
};
