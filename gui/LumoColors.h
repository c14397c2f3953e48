#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string>
#include <unordered_map>

/** The editor's palette: one set of named colours per algorithm (0 Hall,
    1 Room, 2 Plate, 3 Air) and one set that does not depend on the algorithm.

    Look-ups use operator[], so an unknown name yields transparent black and is
    added to the map. Classes that paint inherit this and carry their own copy. */
class LumoColors
{
public:
    using ColourMap = std::unordered_map<std::string, juce::Colour>;

    LumoColors();
    virtual ~LumoColors() = default;

    std::array<ColourMap, 4> algorithmColors;
    ColourMap generalColors;
};
