#pragma once

#include "HexGeometry.h"
#include "HexGridColorManager.h"
#include "LumoColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The editor's background: a grid of hexagon cells in the colours the colour
    manager gives it, a soft light gradient over the upper part of the window,
    the headings of the five control sections, the product lettering and the
    dB scale of the ducking threshold. */
class HexBackground : public juce::Component,
                      public LumoColors
{
public:
    HexBackground (size_t columns, size_t rows, float hexRadiusFactor, juce::Image letteringImage);
    ~HexBackground() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The cell geometry computed by the last `resized`. */
    const HexGeometry& geometry() const noexcept { return geo; }

    /** Where the lettering and the threshold scale are drawn at the current size. */
    juce::Rectangle<float> letteringArea() const;
    juce::Rectangle<float> thresholdScaleArea() const;

    /** Draws the threshold scale (with its halo) in its area; part of `paint`. */
    void paintThresholdScale (juce::Graphics&);

    const size_t columns, rows;
    const float hexRadiusFactor;
    const float xOffsetFactor = -1.0f / 9.0f;
    const float yOffsetFactor = -0.106f;
    lumo::ColorGrid colorGrid;
    juce::Image letteringImage;
    juce::Colour gradientColour;

private:
    HexGeometry geo;
    juce::Image thresholdImage;

    // The cells' hexagons and their pixel bounds, made when the size changes;
    // a paint fills only those that reach into the area being repainted.
    std::vector<juce::Path> cellPaths;
    std::vector<juce::Rectangle<int>> cellBounds;

    // The scaled images, kept while the window keeps its size.
    juce::Image scaledLettering, scaledThreshold;

    // The halos of the section headings and of the threshold scale, made once
    // per size; each heading's halo with its top left in the window.
    juce::Image thresholdHalo;
    std::vector<std::pair<juce::Point<int>, juce::Image>> headingHalos;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HexBackground)
};
