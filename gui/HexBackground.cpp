/*
 * Paints the editor's whole opaque background in one pass: coloured hexagon cells, a gradient over
 * the top two fifths, five section headings with dark halos, the lettering image and the threshold
 * scale with its halo. resized recomputes the grid geometry and cell paths and drops every cached
 * image. paint then remakes the scaled images and halos at the new size and draws only what meets
 * the clip. Other components read the grid through geometry(), so their layout depends on this
 * component having been resized.
 */
#include "HexBackground.h"

#include "EditorResources.h"
#include "SoftShadow.h"

HexBackground::HexBackground (size_t numColumns, size_t numRows, float radiusFactor, juce::Image lettering)
    : columns (numColumns), rows (numRows), hexRadiusFactor (radiusFactor),
      colorGrid (numColumns, numRows, 0, juce::Colours::black),
      letteringImage (std::move (lettering)),
      gradientColour (algorithmColors[0].gradient)
{
    // Being opaque lets JUCE skip painting what lies behind it, so paint must cover every pixel,
    // which its fillAll does.
    setOpaque (true);
    thresholdImage = juce::ImageCache::getFromMemory (EditorResources::Threshold_png, EditorResources::Threshold_pngSize);
}

HexBackground::~HexBackground() = default;

void HexBackground::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The inner radius is a fraction of the width. The negative offset factors start the grid left
    // of and above the window, so the edge cells are cut off.
    geo.innerRadius = hexRadiusFactor * w * 0.5f;
    geo.outerRadius = geo.innerRadius / 0.8660254f;
    geo.rowStep = 1.5f * geo.outerRadius;
    geo.columnStep = 2.0f * geo.innerRadius;
    geo.xOffset = w * xOffsetFactor;
    geo.yOffset = h * yOffsetFactor;

    // These images depend on the size, so they are dropped here and remade by the next paint.
    scaledLettering = {};
    scaledThreshold = {};
    thresholdHalo = {};
    headingHalos.clear();

    cellPaths.clear();
    cellBounds.clear();

    for (size_t r = 0; r < rows; ++r)
    {
        for (size_t c = 0; c < columns; ++c)
        {
            // Stored row by row, so cell (c, r) is at index r × columns + c, the index paint uses.
            cellPaths.push_back (geo.cellHexagon ((int) c, (int) r));
            cellBounds.push_back (cellPaths.back().getBounds().getSmallestIntegerContainer());
        }
    }
}

juce::Rectangle<float> HexBackground::letteringArea() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The image's own proportions: 319 : 1600 for the full edition's
    // lettering, 444 : 2027 for the plate edition's.
    const auto aspect = letteringImage.isValid() ? (float) letteringImage.getHeight() / (float) letteringImage.getWidth()
                                                 : 0.199375f;
    // The area is 45% of the width, right-aligned with a margin of 0.035h and placed 0.033h from
    // the top. At 800 × 600 with the default aspect: x = 419, y = 19.8, size 360 × 71.8.
    return { w - 0.45f * w - 0.035f * h, 0.033f * h, 0.45f * w, 0.45f * w * aspect };
}

juce::Rectangle<float> HexBackground::thresholdScaleArea() const
{
    // The scale spans the threshold slider's height, so that its dB marks line
    // up with the meters beside it, centred across cell (8, 3).
    const auto box = geo.roundedCellBox (8, 3);
    const auto meterHeight = HexGeometry::meterHeight (getHeight());
    // The scale is 1/0.85 times the meter's height. At a height of 564 the meter is 192.36 high,
    // and the scale is about 226.3 × 36.5.
    const auto height = meterHeight / 0.85f;
    const auto width = height * 0.16113745f;
    const auto centreY = geo.meterTop (getHeight()) + meterHeight * 0.5f;
    return { (float) (box.getX() + box.getWidth() / 2) - width * 0.5f, centreY - height * 0.5f, width, height };
}

namespace
{
    // An image scaled once into the pixel grid of `area` (kept in `cache`).
    void makeCachedScaled (const juce::Image& source, juce::Image& cache, juce::Rectangle<float> area)
    {
        // Builds only when the cache is empty, and resized empties it whenever the size changes.
        if (! cache.isNull())
            return;

        // The fractional part of the position is kept inside the cache, so drawing the cache at
        // the floored whole-pixel position matches a scaled draw at the area itself. The extra
        // pixel covers rounding. Example: x = 10.4 draws the image at 0.4 inside the cache and the
        // cache at 10.
        const auto fx = area.getX() - std::floor (area.getX()), fy = area.getY() - std::floor (area.getY());
        cache = juce::Image (juce::Image::ARGB, (int) std::ceil (area.getWidth() + fx) + 1, (int) std::ceil (area.getHeight() + fy) + 1, true);
        juce::Graphics cg (cache);
        cg.drawImage (source, { fx, fy, area.getWidth(), area.getHeight() });
    }

    // The image scaled once into the pixel grid of `area`, drawn there unscaled.
    void drawCachedScaled (juce::Graphics& g, const juce::Image& source, juce::Image& cache, juce::Rectangle<float> area)
    {
        makeCachedScaled (source, cache, area);
        g.drawImageAt (cache, (int) std::floor (area.getX()), (int) std::floor (area.getY()));
    }
}

void HexBackground::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto clip = g.getClipBounds();

    // The component is opaque: what the cells' anti-aliased edges leave shows
    // as thin dark seams between them.
    g.fillAll (juce::Colours::black);

    for (size_t r = 0; r < rows; ++r)
    {
        for (size_t c = 0; c < columns; ++c)
        {
            const auto index = r * columns + c;

            // Skips cells outside the repaint area, and all cells if resized has not yet run.
            if (index >= cellPaths.size() || ! cellBounds[index].intersects (clip))
                continue;

            // The colour grid may be smaller than the cell grid; cells it does not cover are
            // painted black.
            const auto inside = r < colorGrid.rows && c < colorGrid.columns;
            g.setColour (inside ? colorGrid.grid[r][c] : juce::Colours::black);
            g.fillPath (cellPaths[index]);
        }
    }

    // Below its end the gradient is transparent: only the rows above it change.
    g.setGradientFill (juce::ColourGradient (gradientColour, (float) (w / 2), 0.0f,
                                             juce::Colours::transparentBlack, (float) (w / 2), (float) (2 * h / 5), false));
    // Fills one row past 2h/5, but never more than the component's height.
    g.fillRect (0, 0, w, juce::jmin (h, 2 * h / 5 + 1));

    // Clamped so that a zero-height component still gets a valid font size.
    const juce::Font headingFont (juce::jlimit (0.1f, 10000.0f, 0.05f * (float) h), juce::Font::bold);
    const char* const headings[] { "Tone", "Shape", "Damping", "Mod", "Ducking" };

    // Built for all five headings at once at the first paint after each resize, regardless of the
    // clip, so the index used below always finds its halo.
    if (headingHalos.empty())
    {
        // Light lettering on the light cells of some palettes needs a dark halo to read.
        const auto radius = SoftShadow::radiusFor (headingFont.getHeight());
        const auto reach = SoftShadow::reachOf (radius);
        int column = 5;

        for (const auto* heading : headings)
        {
            const auto box = geo.roundedCellBox (column++, 2);
            juce::GlyphArrangement glyphs;
            glyphs.addCurtailedLineOfText (headingFont, heading, 0.0f, 0.0f, (float) box.getWidth(), true);
            glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) box.getX(), (float) box.getY(),
                                  (float) box.getWidth(), (float) box.getHeight(), juce::Justification::centred);
            juce::Path outline;
            glyphs.createPath (outline);
            const auto area = outline.getBounds().getSmallestIntegerContainer().expanded (reach);
            // The halo's top-left is the outline's pixel bounds grown by the shadow's reach.
            headingHalos.emplace_back (area.getPosition(), SoftShadow::imageForPath (outline, area, radius));
        }
    }

    g.setFont (headingFont);
    int column = 5;

    for (const auto* heading : headings)
    {
        const auto box = geo.roundedCellBox (column, 2);
        const auto& halo = headingHalos[(size_t) (column - 5)];
        // Incremented before the clip test, so the column stays in step with both the heading and
        // its halo index.
        ++column;

        if (! box.intersects (clip))
            continue;

        g.setColour (juce::Colours::black);
        g.drawImageAt (halo.second, halo.first.x, halo.first.y);
        g.setColour (generalColors.categoryLettering);
        g.drawText (heading, box, juce::Justification::centred, true);
    }

    g.setColour (juce::Colours::white);

    // Skipped when no lettering image was given.
    if (letteringImage.isValid() && letteringArea().getSmallestIntegerContainer().intersects (clip))
        drawCachedScaled (g, letteringImage, scaledLettering, letteringArea());

    // The area is widened by 8 pixels, so a repaint just beside the scale, where part of its halo
    // may lie, still draws it.
    if (thresholdScaleArea().getSmallestIntegerContainer().expanded (8).intersects (clip))
        paintThresholdScale (g);
}

void HexBackground::paintThresholdScale (juce::Graphics& g)
{
    if (! thresholdImage.isValid())
        return;

    const auto area = thresholdScaleArea();
    const auto radius = SoftShadow::radiusFor (0.03f * (float) getHeight());

    // The scaled cache must exist first, because the halo is made from it rather than from the
    // source image.
    makeCachedScaled (thresholdImage, scaledThreshold, area);

    // The scale's light marks read on light cells through a dark halo.
    if (thresholdHalo.isNull())
        thresholdHalo = SoftShadow::imageForImage (scaledThreshold, radius);

    const auto reach = SoftShadow::reachOf (radius);
    g.setColour (juce::Colours::black);
    // The halo is placed reach pixels up and left of the floored position where the cache is drawn
    // next.
    g.drawImageAt (thresholdHalo, (int) std::floor (area.getX()) - reach, (int) std::floor (area.getY()) - reach);
    // Drawn after the halo, so the marks sit on top of it.
    drawCachedScaled (g, thresholdImage, scaledThreshold, area);
}
