#pragma once

#include <juce_graphics/juce_graphics.h>

/** The geometry of the hexagon grid for one window size: pointy-topped cells
    with inner radius a and outer radius R = a / 0.8660254, a column step of 2a,
    a row step of 1.5R, odd rows shifted right by a, and the grid's offset. */
struct HexGeometry
{
    float innerRadius = 0, outerRadius = 0, rowStep = 0, columnStep = 0, xOffset = 0, yOffset = 0;

    /** The layout box of cell (column, row), unrounded: 2a wide, 1.5R high. */
    juce::Rectangle<float> cellBox (int column, int row) const
    {
        return { xOffset + ((row & 1) != 0 ? innerRadius : 0.0f) + (float) column * columnStep,
                 yOffset + (float) row * rowStep, columnStep, rowStep };
    }

    /** The layout box, each value rounded to the nearest integer. */
    juce::Rectangle<int> roundedCellBox (int column, int row) const
    {
        const auto b = cellBox (column, row);
        return { juce::roundToInt (b.getX()), juce::roundToInt (b.getY()), juce::roundToInt (b.getWidth()), juce::roundToInt (b.getHeight()) };
    }

    /** The cell's hexagon; it reaches 0.25R above and below its box. */
    juce::Path cellHexagon (int column, int row) const
    {
        const auto b = cellBox (column, row);
        const auto x = b.getX(), y = b.getY(), a = innerRadius, r = outerRadius;
        juce::Path p;
        p.startNewSubPath (x, y + 0.25f * r);
        p.lineTo (x + a, y - 0.25f * r);
        p.lineTo (x + 2.0f * a, y + 0.25f * r);
        p.lineTo (x + 2.0f * a, y + 1.25f * r);
        p.lineTo (x + a, y + 1.75f * r);
        p.lineTo (x, y + 1.25f * r);
        p.closeSubPath();
        return p;
    }

    /** The ducking meter's top edge and height (cell (9, 3)); the input meter,
        the threshold slider and the threshold scale are placed from these. */
    float meterTop (int height) const    { return (float) juce::roundToInt (yOffset + 3.0f * rowStep) + 0.01f * (float) height; }
    static float meterHeight (int height) { return (float) (height * 198 / 564) - 0.01f * (float) height; }
};
