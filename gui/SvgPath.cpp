/*
 * Turns SVG text into a single outline path and reshapes paths to fill or fit a rectangle. Each
 * function works on a copy and hands it back unchanged when the path's bounds or the target area
 * is degenerate.
 */
#include "SvgPath.h"

std::unique_ptr<juce::Path> createPathFromSVG (const char* svgText)
{
    auto path = std::make_unique<juce::Path>();
    // A null pointer becomes an empty string, so the one emptiness check below covers both cases.
    const auto text = svgText != nullptr ? juce::String::fromUTF8 (svgText) : juce::String();

    if (text.isEmpty())
        return path;

    // A failure at either parsing step leaves the path empty; the returned pointer itself is never
    // null.
    if (auto xml = juce::parseXML (text))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            *path = drawable->getOutlineAsPath();

    return path;
}

juce::Path stretchedToFit (const juce::Path& path, juce::Rectangle<float> area)
{
    auto result = path;
    const auto bounds = path.getBounds();

    // The scale divides by the bounds' width and height, so a flat path such as a horizontal line
    // (height 0) is passed back untouched. For example, bounds (10, 20, 5×2) into area (0, 0,
    // 50×10) shift by (-10, -20) and scale by 10 and 5.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f && ! area.isEmpty())
        result.applyTransform (juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                   .scaled (area.getWidth() / bounds.getWidth(), area.getHeight() / bounds.getHeight())
                                   .translated (area.getX(), area.getY()));

    return result;
}

juce::Path fittedInto (const juce::Path& path, juce::Rectangle<float> area)
{
    auto result = path;
    const auto bounds = path.getBounds();

    // Passing true keeps proportions: a 10×5 path in a 40×40 area scales by 4 to 40×20 and is
    // centred, leaving 10 px above and below.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f && ! area.isEmpty())
        result.applyTransform (path.getTransformToScaleToFit (area, true, juce::Justification::centred));

    return result;
}
