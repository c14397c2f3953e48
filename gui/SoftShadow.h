#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A soft dark halo behind light marks (lettering, the threshold scale), so
    that they read on the light cells of the Room, Plate and Air palettes as
    well as on the dark ones, where the halo does not show. */
namespace SoftShadow
{
    /** The halo's radius for lettering of a given height. */
    inline float radiusFor (float fontHeight) noexcept { return juce::jlimit (1.5f, 8.0f, 0.16f * fontHeight); }

    /** Draws the halo of `shape` (in the graphics' coordinates). */
    void drawForPath (juce::Graphics&, const juce::Path& shape, float radius);

    /** The halo of `shape` as an image of `area`'s size, for drawing at `area`'s
        top left; kept by callers that draw the same shape again and again. */
    juce::Image imageForPath (const juce::Path& shape, juce::Rectangle<int> area, float radius);

    /** How far a halo of `radius` reaches beyond its shape. */
    inline int reachOf (float radius) noexcept { return (int) std::ceil (radius * 2.0f) + 1; }

    /** The halo of an image's opaque parts, as an image larger by `reachOf
        (radius)` on every side, for drawing that much up and left of the image. */
    juce::Image imageForImage (const juce::Image&, float radius);
}
