#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

/** Drives a built LV2 plug-in through the raw LV2 interfaces, as a host such as
    Ardour does, for what a framework host does not show: the patch:Set
    messages the plug-in writes on its output port (which is how a host's
    controls learn the plug-in's values), its answer to a patch:Get, values
    that are not finite numbers arriving as patch:Set, and state restored
    through the state interface, damaged or not. */
namespace lv2check
{
    struct Finding
    {
        bool ok;
        std::string what;
    };

    /** `defaults` maps each parameter ID to the value the host must be told at
        the start (as the host sees it: the metadata's scale). */
    std::vector<Finding> checkPortMessages (const juce::File& bundle,
                                            const juce::String& uri,
                                            const std::map<std::string, double>& defaults);
}
