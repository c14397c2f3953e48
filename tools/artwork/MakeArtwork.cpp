// lumoverb-make-artwork: draws the editor's images and icons.
//
//   lumoverb-make-artwork <resources folder> [--preview <contact sheet.png>]
//
// Reads the bundled fonts from <resources folder>/fonts and writes the PNG
// images and SVG icons into <resources folder>/artwork. Everything is drawn
// with JUCE's software renderer, so the output is the same on every machine
// with the same JUCE; the files are committed and embedded by the build.

#include "tools/PngFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
const juce::Colour white = juce::Colours::white;

juce::Typeface::Ptr boldFace, regularFace;

juce::Font boldFont (float height)    { return juce::Font (boldFace).withHeight (height); }
juce::Font regularFont (float height) { return juce::Font (regularFace).withHeight (height); }

bool writePng (const juce::Image& image, const juce::File& file)
{
    if (! writePngFile (image, file))
        return false;

    std::cout << file.getFileName() << ": " << image.getWidth() << " x " << image.getHeight() << std::endl;
    return true;
}

// The outline of a text run, laid out from `x` on the baseline `y`, with extra
// space between the letters.
juce::Path textPath (const juce::String& text, const juce::Font& font, float x, float baseline, float tracking = 0.0f)
{
    juce::Path result;

    for (auto c : text)
    {
        const auto letter = juce::String::charToString (c);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, letter, x, baseline);
        juce::Path p;
        glyphs.createPath (p);
        result.addPath (p);
        x += font.getStringWidthFloat (letter) + tracking;
    }

    return result;
}

float textWidth (const juce::String& text, const juce::Font& font, float tracking = 0.0f)
{
    return font.getStringWidthFloat (text) + tracking * (float) juce::jmax (0, text.length() - 1);
}

// A path of SVG path data, from JUCE's path elements.
juce::String toSvgPathData (const juce::Path& path)
{
    juce::String d;
    auto n = [] (float v) { return juce::String (v, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); };

    for (juce::Path::Iterator it (path); it.next();)
    {
        using E = juce::Path::Iterator;

        switch (it.elementType)
        {
            case E::startNewSubPath: d << "M" << n (it.x1) << " " << n (it.y1); break;
            case E::lineTo:          d << "L" << n (it.x1) << " " << n (it.y1); break;
            case E::quadraticTo:     d << "Q" << n (it.x1) << " " << n (it.y1) << " " << n (it.x2) << " " << n (it.y2); break;
            case E::cubicTo:         d << "C" << n (it.x1) << " " << n (it.y1) << " " << n (it.x2) << " " << n (it.y2) << " " << n (it.x3) << " " << n (it.y3); break;
            case E::closePath:       d << "Z"; break;
            default: break;
        }
    }

    return d;
}

bool writeSvg (const juce::Path& path, float width, float height, const juce::String& title, const juce::File& file)
{
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
        << "  <title>" << title << "</title>\n"
        << "  <path fill=\"#ffffff\" d=\"" << toSvgPathData (path) << "\"/>\n"
        << "</svg>\n";

    if (! file.replaceWithText (svg, false, false, "\n"))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return false;
    }

    std::cout << file.getFileName() << ": " << svg.getNumBytesAsUTF8() << " bytes" << std::endl;
    return true;
}

juce::Path stroked (const juce::Path& p, float thickness,
                    juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved,
                    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded)
{
    juce::Path out;
    juce::PathStrokeType (thickness, joint, cap).createStrokedPath (out, p);
    return out;
}

// A pointy-topped hexagon centred on (cx, cy) with outer radius r.
juce::Path hexagon (float cx, float cy, float r)
{
    juce::Path p;

    for (int i = 0; i < 6; ++i)
    {
        const auto angle = juce::MathConstants<float>::pi / 3.0f * (float) i;
        const auto pt = juce::Point<float> (cx + r * std::sin (angle), cy - r * std::cos (angle));

        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }

    p.closeSubPath();
    return p;
}

// The maker's mark inside a box of width w (height w / 0.866): a hexagon ring
// around a monogram "M" whose middle stroke dips like a sound wave.
juce::Path makersMark (float x, float y, float w)
{
    const auto r = w / 0.8660254f * 0.5f;
    const auto cx = x + w * 0.5f, cy = y + r;
    const auto ring = 0.11f * w;

    juce::Path mark = stroked (hexagon (cx, cy, r - ring * 0.5f), ring, juce::PathStrokeType::mitered);

    juce::Path m;
    const auto left = cx - 0.27f * w, right = cx + 0.27f * w;
    const auto top = cy - 0.22f * w, bottom = cy + 0.25f * w;
    m.startNewSubPath (left, bottom);
    m.lineTo (left, top);
    m.quadraticTo (cx - 0.12f * w, top, cx, cy + 0.06f * w);
    m.quadraticTo (cx + 0.12f * w, top, right, top);
    m.lineTo (right, bottom);
    mark.addPath (stroked (m, 0.1f * w, juce::PathStrokeType::curved, juce::PathStrokeType::square));
    return mark;
}

//==============================================================================
// PNG images

// The light on a knob: drawn over the knob's colour, it gives the body a soft
// domed look. The knob uses the square (0, 0, 212, 212) of the image.
juce::Image knobShine()
{
    juce::Image image (juce::Image::ARGB, 215, 215, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> body (0.0f, 0.0f, 212.0f, 212.0f);
    const auto c = body.getCentre();

    juce::Path circle;
    circle.addEllipse (body.reduced (0.5f));
    g.reduceClipRegion (circle);

    // Shade towards the rim, heavier at the bottom.
    juce::ColourGradient rim (juce::Colours::transparentBlack, c.x, c.y - 12.0f, juce::Colours::black.withAlpha (0.42f), c.x, c.y + 106.0f, true);
    rim.addColour (0.62, juce::Colours::transparentBlack);
    rim.addColour (0.86, juce::Colours::black.withAlpha (0.16f));
    g.setGradientFill (rim);
    g.fillEllipse (body);

    // The main light, up and to the left.
    juce::ColourGradient light (white.withAlpha (0.46f), 78.0f, 62.0f, white.withAlpha (0.0f), 78.0f + 118.0f, 62.0f, true);
    light.addColour (0.35, white.withAlpha (0.2f));
    light.addColour (0.7, white.withAlpha (0.05f));
    g.setGradientFill (light);
    g.fillEllipse (body);

    // A thin reflection along the upper rim.
    juce::Path arc;
    arc.addCentredArc (c.x, c.y, 97.0f, 97.0f, 0.0f, -1.35f, 0.55f, true);
    juce::ColourGradient edge (white.withAlpha (0.0f), 20.0f, 140.0f, white.withAlpha (0.0f), 180.0f, 60.0f, false);
    edge.addColour (0.4, white.withAlpha (0.55f));
    g.setGradientFill (edge);
    g.strokePath (arc, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // A faint counter-light at the bottom right.
    juce::ColourGradient bounce (white.withAlpha (0.12f), 150.0f, 172.0f, white.withAlpha (0.0f), 150.0f + 46.0f, 172.0f, true);
    g.setGradientFill (bounce);
    g.fillEllipse (body);
    return image;
}

// The glow behind the help icon while help mode is on.
juce::Image corona()
{
    juce::Image image (juce::Image::ARGB, 237, 237, true);
    juce::Graphics g (image);
    const auto c = image.getBounds().toFloat().getCentre();

    juce::ColourGradient glow (juce::Colour (0xfffff8e8).withAlpha (0.62f), c.x, c.y, juce::Colour (0xffffe6c0).withAlpha (0.0f), c.x + 118.0f, c.y, true);
    glow.addColour (0.28, juce::Colour (0xfffff4dc).withAlpha (0.5f));
    glow.addColour (0.52, juce::Colour (0xffffeccc).withAlpha (0.2f));
    glow.addColour (0.8, juce::Colour (0xffffe6c0).withAlpha (0.05f));
    g.setGradientFill (glow);
    g.fillEllipse (image.getBounds().toFloat());

    // Twelve soft rays.
    for (int i = 0; i < 12; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
        juce::Path ray;
        ray.addTriangle (c.x - 5.0f, c.y, c.x + 5.0f, c.y, c.x, c.y - 112.0f);
        ray.applyTransform (juce::AffineTransform::rotation (angle, c.x, c.y));
        juce::ColourGradient fade (white.withAlpha (0.22f), c.x, c.y, white.withAlpha (0.0f), c.x + 112.0f, c.y, true);
        g.setGradientFill (fade);
        g.fillPath (ray);
    }

    return image;
}

// The dB scale beside the ducking threshold slider. The image covers the
// slider's height, whose marker travels over the middle 85 %: the meters'
// 0 dB lies at 7.5 % and their -60 dB at 92.5 % of the height.
juce::Image thresholdScale()
{
    juce::Image image (juce::Image::ARGB, 68, 422, true);
    juce::Graphics g (image);
    const auto top = 422.0f * 0.075f, bottom = 422.0f * 0.925f;
    const auto tickRight = 66.0f;

    g.setColour (white.withAlpha (0.35f));
    g.fillRect (juce::Rectangle<float> (tickRight - 1.5f, top, 1.5f, bottom - top));

    for (int db = 0; db >= -60; db -= 3)
    {
        const auto y = top + (bottom - top) * (float) -db / 60.0f;
        const bool labelled = db % 12 == 0;
        const bool major = db % 6 == 0;
        const auto length = labelled ? 16.0f : (major ? 11.0f : 6.0f);

        g.setColour (white.withAlpha (labelled ? 0.85f : 0.5f));
        g.fillRect (juce::Rectangle<float> (tickRight - length, y - 1.25f, length, 2.5f));

        if (labelled)
        {
            g.setFont (boldFont (21.0f));
            g.setColour (white.withAlpha (0.8f));
            g.drawText (juce::String (db), juce::Rectangle<float> (0.0f, y - 11.0f, tickRight - 20.0f, 22.0f),
                        juce::Justification::centredRight, false);
        }
    }

    return image;
}

// The product lettering: "Lumo" in the bold face, "Verb" in the regular
// face, set right-aligned so that it ends at the window's right margin, with
// a row of small hexagons under it.
juce::Image lettering (int width, int height, const juce::String& edition)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    const auto h = (float) height;
    const auto size = edition.isEmpty() ? h * 0.86f : h * 0.66f;
    const auto tracking = size * 0.02f;
    const auto bold = boldFont (size), regular = regularFont (size);
    const auto wLumo = textWidth ("Lumo", bold, tracking), wVerb = textWidth ("Verb", regular, tracking);
    const auto right = (float) width - h * 0.04f;
    const auto baseline = size * 0.8f;
    const auto x0 = right - wLumo - tracking - wVerb;

    g.setColour (white);
    g.fillPath (textPath ("Lumo", bold, x0, baseline, tracking));
    g.setColour (white.withAlpha (0.82f));
    g.fillPath (textPath ("Verb", regular, x0 + wLumo + tracking, baseline, tracking));

    if (edition.isNotEmpty())
    {
        // The edition's name below, spaced out, ending where "Verb" ends.
        const auto small = boldFont (h * 0.22f);
        const auto spacing = h * 0.07f;
        const auto w = textWidth (edition, small, spacing);
        g.setColour (white.withAlpha (0.9f));
        g.fillPath (textPath (edition, small, right - w, h * 0.94f, spacing));

        // A rule from the lettering's start to the name.
        g.setColour (white.withAlpha (0.35f));
        g.fillRect (juce::Rectangle<float> (x0 + size * 0.05f, h * 0.84f, right - w - h * 0.1f - x0 - size * 0.05f, h * 0.018f));
    }

    return image;
}

juce::Image smallLogo()
{
    juce::Image image (juce::Image::ARGB, 286, 330, true);
    juce::Graphics g (image);
    g.setColour (white);
    g.fillPath (makersMark (0.0f, 0.0f, 286.0f));
    return image;
}

//==============================================================================
// SVG icons. Each is one filled outline, as the editor fills the path it reads.

juce::Path helpIcon()
{
    // A ring with a question mark set in the bold face.
    juce::Path icon = stroked ([] { juce::Path p; p.addEllipse (6.0f, 6.0f, 88.0f, 88.0f); return p; }(), 8.0f);
    const auto font = boldFont (74.0f);
    const auto w = font.getStringWidthFloat ("?");
    icon.addPath (textPath ("?", font, 50.0f - w * 0.5f, 76.0f));
    return icon;
}

juce::Path logoIcon (float& width)
{
    // The mark, then the maker's name spaced out in capitals.
    const auto height = 100.0f;
    const auto markWidth = height * 0.8660254f;
    juce::Path logo = makersMark (0.0f, 0.0f, markWidth);

    const auto font = boldFont (62.0f);
    const auto tracking = 12.0f;
    const juce::String name ("MIRREN EFFECTS");
    const auto x = markWidth + 34.0f;
    logo.addPath (textPath (name, font, x, 72.0f, tracking));
    width = x + textWidth (name, font, tracking) + 2.0f;
    return logo;
}

juce::Path plusIcon()
{
    juce::Path p;
    p.startNewSubPath (50.0f, 14.0f);
    p.lineTo (50.0f, 86.0f);
    p.startNewSubPath (14.0f, 50.0f);
    p.lineTo (86.0f, 50.0f);
    return stroked (p, 15.0f);
}

juce::Path binIcon()
{
    // Lid with its handle, and a tapering body with three slots.
    juce::Path icon;
    icon.addRoundedRectangle (10.0f, 18.0f, 80.0f, 10.0f, 4.0f);

    juce::Path handle;
    handle.startNewSubPath (36.0f, 20.0f);
    handle.lineTo (36.0f, 9.0f);
    handle.lineTo (64.0f, 9.0f);
    handle.lineTo (64.0f, 20.0f);
    icon.addPath (stroked (handle, 8.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    juce::Path body;
    body.startNewSubPath (19.0f, 36.0f);
    body.lineTo (25.0f, 93.0f);
    body.lineTo (75.0f, 93.0f);
    body.lineTo (81.0f, 36.0f);
    body.closeSubPath();
    icon.addPath (stroked (body, 8.0f, juce::PathStrokeType::curved));

    for (auto x : { 38.0f, 50.0f, 62.0f })
    {
        juce::Path slot;
        slot.startNewSubPath (x, 47.0f);
        slot.lineTo (x, 81.0f);
        icon.addPath (stroked (slot, 6.5f));
    }

    return icon;
}

juce::Path chevronIcon (bool pointsRight)
{
    juce::Path p;

    if (pointsRight)
    {
        p.startNewSubPath (18.0f, 8.0f);
        p.lineTo (46.0f, 50.0f);
        p.lineTo (18.0f, 92.0f);
    }
    else
    {
        p.startNewSubPath (42.0f, 8.0f);
        p.lineTo (14.0f, 50.0f);
        p.lineTo (42.0f, 92.0f);
    }

    return stroked (p, 13.0f);
}
// A contact sheet of everything written, over the editor's dark and purple
// tones, to look at the artwork as the window will show it.
bool writePreview (const juce::File& folder, const juce::File& target)
{
    juce::Image sheet (juce::Image::RGB, 1400, 900, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff0f0f0f));
    g.setColour (juce::Colour (0xff490455));
    g.fillRect (0, 0, 700, 900);

    auto image = [&] (const char* name) { return juce::ImageFileFormat::loadFrom (folder.getChildFile (name)); };
    auto icon = [&] (const char* name, juce::Rectangle<float> area)
    {
        if (auto xml = juce::parseXML (folder.getChildFile (name)))
            if (auto drawable = juce::Drawable::createFromSVG (*xml))
            {
                auto path = drawable->getOutlineAsPath();
                path.applyTransform (path.getTransformToScaleToFit (area, true));
                g.setColour (juce::Colours::white);
                g.fillPath (path);
            }
    };

    g.setColour (juce::Colour (0xff5a5a5a));
    g.fillEllipse (20.0f, 20.0f, 212.0f, 212.0f);
    g.setColour (juce::Colour (0xffa99c7e));
    g.fillEllipse (250.0f, 20.0f, 212.0f, 212.0f);
    g.setColour (juce::Colours::white);
    g.drawImage (image ("KnobShine.png"), 20, 20, 212, 212, 0, 0, 212, 212);
    g.drawImage (image ("KnobShine.png"), 250, 20, 212, 212, 0, 0, 212, 212);
    g.drawImageAt (image ("corona.png"), 470, 10);
    icon ("helpmode.svg", { 530.0f, 70.0f, 118.0f, 118.0f });
    g.drawImageAt (image ("Threshold.png"), 20, 260);
    g.drawImageAt (image ("smallLogo.png"), 120, 260);
    g.drawImage (image ("LumoVerb.png"), { 720.0f, 20.0f, 660.0f, 131.6f });
    g.drawImage (image ("lumoverbPlateLogo.png"), { 720.0f, 170.0f, 660.0f, 144.6f });
    icon ("logo.svg", { 720.0f, 340.0f, 660.0f, 60.0f });
    icon ("logo.svg", { 1100.0f, 420.0f, 220.0f, 18.0f });
    icon ("prevPres.svg", { 720.0f, 480.0f, 60.0f, 100.0f });
    icon ("nextPres.svg", { 800.0f, 480.0f, 60.0f, 100.0f });
    icon ("plusPres.svg", { 900.0f, 480.0f, 100.0f, 100.0f });
    icon ("delePres.svg", { 1030.0f, 480.0f, 100.0f, 100.0f });
    icon ("prevPres.svg", { 720.0f, 620.0f, 14.0f, 24.0f });
    icon ("nextPres.svg", { 745.0f, 620.0f, 14.0f, 24.0f });
    icon ("plusPres.svg", { 780.0f, 620.0f, 24.0f, 24.0f });
    icon ("delePres.svg", { 815.0f, 620.0f, 24.0f, 24.0f });
    icon ("helpmode.svg", { 850.0f, 620.0f, 30.0f, 30.0f });
    return writePng (sheet, target);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--preview"))
    {
        std::cerr << "usage: lumoverb-make-artwork <resources folder> [--preview <contact sheet.png>]" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto fonts = resources.getChildFile ("fonts");
    const auto out = resources.getChildFile ("artwork");
    out.createDirectory();

    juce::MemoryBlock bold, regular;

    if (! fonts.getChildFile ("LeagueSpartan-Bold.otf").loadFileAsData (bold)
        || ! fonts.getChildFile ("LeagueSpartan-Regular.otf").loadFileAsData (regular))
    {
        std::cerr << "cannot read the fonts in " << fonts.getFullPathName() << std::endl;
        return 1;
    }

    boldFace = juce::Typeface::createSystemTypefaceFor (bold.getData(), bold.getSize());
    regularFace = juce::Typeface::createSystemTypefaceFor (regular.getData(), regular.getSize());

    float logoWidth = 0.0f;
    const auto logo = logoIcon (logoWidth);

    const bool ok = writePng (knobShine(), out.getChildFile ("KnobShine.png"))
                 && writePng (corona(), out.getChildFile ("corona.png"))
                 && writePng (thresholdScale(), out.getChildFile ("Threshold.png"))
                 && writePng (lettering (1600, 319, {}), out.getChildFile ("LumoVerb.png"))
                 && writePng (lettering (2027, 444, "PLATE"), out.getChildFile ("lumoverbPlateLogo.png"))
                 && writePng (smallLogo(), out.getChildFile ("smallLogo.png"))
                 && writeSvg (helpIcon(), 100.0f, 100.0f, "Help", out.getChildFile ("helpmode.svg"))
                 && writeSvg (logo, logoWidth, 100.0f, "Mirren Effects", out.getChildFile ("logo.svg"))
                 && writeSvg (plusIcon(), 100.0f, 100.0f, "Save", out.getChildFile ("plusPres.svg"))
                 && writeSvg (binIcon(), 100.0f, 100.0f, "Delete", out.getChildFile ("delePres.svg"))
                 && writeSvg (chevronIcon (true), 60.0f, 100.0f, "Next", out.getChildFile ("nextPres.svg"))
                 && writeSvg (chevronIcon (false), 60.0f, 100.0f, "Previous", out.getChildFile ("prevPres.svg"));

    const bool previewOk = argc != 4
                        || writePreview (out, juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    boldFace = nullptr;
    regularFace = nullptr;
    return ok && previewOk ? 0 : 1;
}
