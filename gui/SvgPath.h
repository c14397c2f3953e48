#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The outline of an SVG document as one path. A null or empty text, or a
    document that is not SVG, gives an empty path. */
std::unique_ptr<juce::Path> createPathFromSVG (const char* svgText);

/** The path, moved and scaled so that its bounds fill `area` exactly
    (proportions not kept). An empty path or area leaves it as it is. */
juce::Path stretchedToFit (const juce::Path& path, juce::Rectangle<float> area);

/** The path, scaled to fit `area` with its proportions kept and centred in it.
    An empty path or area leaves it as it is. */
juce::Path fittedInto (const juce::Path& path, juce::Rectangle<float> area);
