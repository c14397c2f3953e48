#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <unordered_map>

/** The help texts of the editor's controls, by key. Every component that sets
    tooltips inherits this and looks its texts up here; an unknown key gives
    (and adds) an empty text, and an empty tooltip shows nothing. */
class TooltipTexts
{
public:
    TooltipTexts();
    virtual ~TooltipTexts() = default;

    /** The text of `key` as a juce::String. */
    juce::String helpText (const std::string& key);

    std::unordered_map<std::string, std::string> texts;
};
