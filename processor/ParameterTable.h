#pragma once

#include "dsp/LumoVerb.h"

#include <functional>
#include <vector>

/** Every parameter of the plug-in, once: its ID, the host's range (with the
    skew that puts the knob's centre where it belongs), its default, the unit
    a display shows, which texts show and read it, whether it glides, which
    edition has it, and the engine setter it drives.

    The rows are in the host's order (the order of the parameter indices that
    saved projects and automation refer to). The parameter set, the routes to
    the engine and the glides are all made from this table. */
struct ParameterDefinition
{
    using Engine = LumoVerb;

    enum class Kind { number, algorithmChoice };

    /** Which pair of functions shows the value as text and reads it back. */
    enum class Text { plain, percent, tilt, character, rate, decay, size };

    const char* id;
    Kind kind;
    float start, end, interval, skew;
    float defaultValue;
    const char* unit;            // after the value text; empty where the text carries its own
    Text text;
    double glideSeconds;         // above 0: the value glides there, one step per audio block
    bool inPlateEdition;
    std::function<void (Engine&, float)> set;

    juce::NormalisableRange<float> range() const { return { start, end, interval, skew }; }
};

/** The rows, in the host's order. */
const std::vector<ParameterDefinition>& parameterTable();
