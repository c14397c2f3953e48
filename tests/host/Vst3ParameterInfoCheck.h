#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** Reads the parameter information a VST3 host sees (title, step count and
    flags) straight from a built VST3 bundle's edit controller, which the
    framework's hosting classes do not show. */
namespace vst3check
{
    struct ParameterFlags
    {
        std::string title;
        int stepCount = 0;
        bool isList = false;
        bool canAutomate = false;
        bool isBypass = false;
    };

    /** Every parameter the controller lists, in order; empty if the bundle
        cannot be loaded. */
    std::vector<ParameterFlags> readParameterFlags (const juce::File& bundle);
}
