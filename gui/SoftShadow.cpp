#include "SoftShadow.h"

namespace
{
    // Two passes: a wide, soft one and a close, darker one under the strokes'
    // edges, which gives a halo that is dark where it meets the mark and fades
    // out without a visible edge.
    void drawHalo (juce::Graphics& g, const juce::Path& shape, float radius)
    {
        juce::DropShadow (juce::Colours::black.withAlpha (0.75f), juce::roundToInt (radius * 2.0f), {}).drawForPath (g, shape);
        juce::DropShadow (juce::Colours::black.withAlpha (0.9f), juce::jmax (1, juce::roundToInt (radius * 0.8f)), {}).drawForPath (g, shape);
    }
}

void SoftShadow::drawForPath (juce::Graphics& g, const juce::Path& shape, float radius)
{
    drawHalo (g, shape, radius);
}

juce::Image SoftShadow::imageForPath (const juce::Path& shape, juce::Rectangle<int> area, float radius)
{
    if (area.isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    drawHalo (g, shape, radius);
    return image;
}

juce::Image SoftShadow::imageForImage (const juce::Image& source, float radius)
{
    if (! source.isValid())
        return {};

    const auto reach = reachOf (radius);
    juce::Image image (juce::Image::ARGB, source.getWidth() + 2 * reach, source.getHeight() + 2 * reach, true);
    juce::Graphics g (image);
    g.setOrigin (reach, reach);
    juce::DropShadow (juce::Colours::black.withAlpha (0.75f), juce::roundToInt (radius * 2.0f), {}).drawForImage (g, source);
    juce::DropShadow (juce::Colours::black.withAlpha (0.9f), juce::jmax (1, juce::roundToInt (radius * 0.8f)), {}).drawForImage (g, source);
    return image;
}
