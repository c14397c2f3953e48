#include "SymbolText.h"

namespace
{
    constexpr juce::juce_wchar infinity = 0x221E;

    // What the face draws of a text: the bounds of its outlines (an empty
    // glyph still has an advance, so the glyphs' boxes would not tell).
    juce::Rectangle<float> inkOf (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds();
    }
}

bool SymbolText::needsDrawnSymbol (const juce::Font& font, juce::juce_wchar character)
{
    return character == infinity && inkOf (font, juce::String::charToString (character)).isEmpty();
}

bool SymbolText::needsDrawnSymbols (const juce::Font& font, const juce::String& text)
{
    for (auto c : text)
        if (needsDrawnSymbol (font, c))
            return true;

    return false;
}

juce::Path SymbolText::symbolPath (const juce::Font& font, juce::juce_wchar character, float& advance)
{
    advance = 0.0f;

    if (character != infinity)
        return {};

    // The face's own measures: the x-height from "x", the stem from "l".
    const auto x = inkOf (font, "x");
    const auto l = inkOf (font, "l");
    const auto xHeight = x.isEmpty() ? font.getAscent() * 0.5f : x.getHeight();
    const auto stem = l.isEmpty() ? font.getHeight() * 0.08f : l.getWidth();
    const auto side = font.getHeight() * 0.06f;

    // Two round loops crossing at the centre, the outer edges of the stroke
    // on the x-height and on the baseline.
    const auto loopHeight = juce::jmax (stem, xHeight - stem);
    const auto width = 2.0f * loopHeight + 1.2f * stem;
    const auto halfWidth = width * 0.5f - stem * 0.5f;
    const auto centre = juce::Point<float> (side + width * 0.5f, -xHeight * 0.5f);

    juce::Path centreLine;
    constexpr int steps = 96;

    for (int i = 0; i <= steps; ++i)
    {
        // A lemniscate of Bernoulli, its loops opened up to round ones.
        const auto t = juce::MathConstants<float>::twoPi * (float) i / (float) steps;
        const auto s = std::sin (t), c = std::cos (t);
        const auto d = 1.0f + s * s;
        const juce::Point<float> p (centre.x + halfWidth * c / d, centre.y + loopHeight * 1.41421356f * s * c / d);

        if (i == 0)
            centreLine.startNewSubPath (p);
        else
            centreLine.lineTo (p);
    }

    centreLine.closeSubPath();

    juce::Path outline;
    juce::PathStrokeType (stem, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, centreLine);
    advance = width + 2.0f * side;
    return outline;
}

juce::Path SymbolText::linePath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                 juce::Justification justification, float minimumHorizontalScale)
{
    // The line as runs of the face's glyphs and drawn stand-ins, from x = 0.
    juce::GlyphArrangement glyphs;
    juce::Path outline;
    float x = 0.0f;
    juce::String run;

    const auto flushRun = [&]
    {
        if (run.isEmpty())
            return;

        glyphs.addLineOfText (font, run, x, 0.0f);
        x += font.getStringWidthFloat (run);
        run.clear();
    };

    for (auto c : text)
    {
        if (! needsDrawnSymbol (font, c))
        {
            run += juce::String::charToString (c);
            continue;
        }

        flushRun();
        float advance = 0.0f;
        auto symbol = symbolPath (font, c, advance);
        symbol.applyTransform (juce::AffineTransform::translation (x, 0.0f));
        outline.addPath (symbol);
        x += advance;
    }

    flushRun();
    glyphs.createPath (outline);

    const auto width = x;
    const auto scale = width > area.getWidth() && width > 0.0f
                           ? juce::jmax (minimumHorizontalScale, area.getWidth() / width)
                           : 1.0f;

    // Placed as the framework places a line: the text's height is the font's.
    const auto line = justification.appliedToRectangle (juce::Rectangle<float> (width * scale, font.getHeight()), area);
    outline.applyTransform (juce::AffineTransform::scale (scale, 1.0f).translated (line.getX(), line.getY() + font.getAscent()));
    return outline;
}

void SymbolText::drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                           juce::Justification justification, float minimumHorizontalScale)
{
    g.fillPath (linePath (text, font, area, justification, minimumHorizontalScale));
}
