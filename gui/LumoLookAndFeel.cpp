/*
 * Supplies the editor's drawing style. It draws labels as outlined text over a cached soft halo,
 * frames slider value editors in an accent colour, and draws knobs as a filled body with a cached,
 * rescaled shine image and a rotated pointer. Linear sliders are drawn as a single triangular
 * marker with no track. Subclasses such as the knob styles call setAccent and
 * drawRotarySliderWithColor to recolour the same drawing.
 */
#include "LumoLookAndFeel.h"

#include "EditorResources.h"
#include "SoftShadow.h"
#include "SymbolText.h"

LumoLookAndFeel::LumoLookAndFeel()
{
    setColour (juce::Label::textColourId, juce::Colours::white);
    // A fully transparent outline, so the default text-box frame is invisible.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::red.withAlpha ((juce::uint8) 0));
    setColour (juce::TextButton::buttonColourId, generalColors.idleButton);

    // The value editor's text; its box, frame, selection and caret follow the accent.
    setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    // Sets the highlight and caret colours as well as the accent; subclasses call it again with
    // their own colour.
    setAccent (generalColors.mouseHoverButton);

    // Loaded once per style object; knobs are drawn without a shine if the image is not valid.
    knobShine = juce::ImageCache::getFromMemory (EditorResources::KnobShine_png, EditorResources::KnobShine_pngSize);
}

LumoLookAndFeel::~LumoLookAndFeel() = default;

juce::Font LumoLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label whose parent is a slider is its value box, so its font follows the box height: 20 px
    // gives 15 px.
    if (dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr && label.getHeight() > 0)
        return label.getFont().withHeight ((float) label.getHeight() * 0.75f);

    return LookAndFeel_V4::getLabelFont (label);
}

void LumoLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While editing, the default drawing is used so the text editor shows normally.
    if (label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto font = getLabelFont (label);
    const auto text = label.getText();
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto justification = label.getJustificationType();
    const auto minimumScale = label.getMinimumHorizontalScale();

    // The text as an outline: the face's glyphs, and drawn stand-ins for the
    // characters it lacks, laid out as the framework lays out a label.
    juce::Path outline;

    if (SymbolText::needsDrawnSymbols (font, text))
    {
        outline = SymbolText::linePath (text, font, area.toFloat(), justification, minimumScale);
    }
    else
    {
        juce::GlyphArrangement glyphs;
        // Allows as many lines as whole font heights fit, at least one; a 40 px area with a 15 px
        // font allows 2.
        glyphs.addFittedText (font, text, (float) area.getX(), (float) area.getY(), (float) area.getWidth(), (float) area.getHeight(),
                              justification, juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), minimumScale);
        glyphs.createPath (outline);
    }

    // White text on the light cells of some palettes reads through a soft dark halo.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    // The key holds everything that changes the halo image; alpha is applied when drawing, so it
    // is not part of the key.
    const auto key = text + "|" + juce::String (font.getHeight()) + "|" + font.getTypefaceStyle() + "|"
                   + area.toString() + "|" + juce::String (justification.getFlags());

    auto halo = labelHalos.find (key);

    if (halo == labelHalos.end())
    {
        // At 128 entries the whole cache is dropped rather than evicting single entries.
        if (labelHalos.size() >= 128)
            labelHalos.clear();

        const auto radius = SoftShadow::radiusFor (font.getHeight());
        // Expanded by the blur's reach so the halo is not cut off at the text's bounds.
        const auto haloArea = outline.getBounds().getSmallestIntegerContainer().expanded (SoftShadow::reachOf (radius));
        halo = labelHalos.emplace (key, std::make_pair (haloArea.getPosition(), SoftShadow::imageForPath (outline, haloArea, radius))).first;
    }

    g.setOpacity (alpha);
    // The halo is drawn before the text so that the text sits on top of it.
    g.drawImageAt (halo->second.second, halo->second.first.x, halo->second.first.y);

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.fillPath (outline);

    g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    // A frame in the label's outline colour around the whole label.
    g.drawRect (label.getLocalBounds());
}

void LumoLookAndFeel::setAccent (juce::Colour colour)
{
    // Kept for drawTextEditorOutline, which draws the value editor's frame in it.
    accent = colour;
    setColour (juce::Slider::textBoxHighlightColourId, colour.withAlpha (0.45f));
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    setColour (juce::CaretComponent::caretColourId, colour.brighter (0.3f));
}

bool LumoLookAndFeel::isValueEditor (juce::TextEditor& editor)
{
    // A slider's value editor is created inside its label, so a Label parent marks it.
    return dynamic_cast<juce::Label*> (editor.getParentComponent()) != nullptr;
}

void LumoLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! isValueEditor (editor))
    {
        LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
        return;
    }

    g.setColour (generalColors.textBoxColor);
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 3.0f);
}

void LumoLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! isValueEditor (editor))
    {
        LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);
        return;
    }

    g.setColour (accent);
    // Inset by half the 1.5 px stroke, so the frame stays inside the editor's bounds.
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat().reduced (0.75f), 3.0f, 1.5f);
}

LumoLookAndFeel::KnobGeometry LumoLookAndFeel::knobGeometry (int x, int y, int width, int height)
{
    KnobGeometry k;
    const auto halfW = width / 2;
    // For 100 × 80: radius min(40, 50) × 0.95 = 38 and outline 0.76; the body starts at 12.38 with
    // a diameter of 75.24, the pointer is 34.2 long and 3.04 thick, and the pivot is (x + 50, 38).
    k.radius = (float) juce::jmin (height / 2, halfW) * 0.95f;
    k.outlineWidth = 0.02f * k.radius;

    // The body is placed from the slider's own left edge; x is not added.
    const auto left = (float) width * 0.5f - k.radius;
    const auto top = (float) y;
    const auto lw = k.outlineWidth;
    k.body = { left + lw / 2.0f, top + lw / 2.0f, 2.0f * k.radius - lw, 2.0f * k.radius - lw };
    k.shine = { (int) left, (int) top, (int) (2.0f * k.radius), (int) (2.0f * k.radius) };
    k.pointerLength = 0.9f * k.radius;
    k.pointerThickness = 4.0f * lw;
    k.pivot = { (float) (x + halfW), k.radius };
    return k;
}

// Keyed by diameter; at 16 sizes the cache is cleared, so a burst of resizes cannot grow it
// without bound.
const juce::Image& LumoLookAndFeel::shineForSize (int diameter)
{
    // Scaling the shine is the dearest part of a knob; the scaled copies are
    // kept while the knobs keep their sizes (a resize brings new ones).
    auto found = scaledShines.find (diameter);

    if (found != scaledShines.end())
        return found->second;

    if (scaledShines.size() >= 16)
        scaledShines.clear();

    // Only the top-left 212 × 212 region of the source image is scaled.
    return scaledShines[diameter] = knobShine.getClippedImage ({ 0, 0, 212, 212 })
                                        .rescaled (diameter, diameter, juce::Graphics::mediumResamplingQuality);
}

void LumoLookAndFeel::drawRotarySliderWithColor (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                                 juce::Slider&, juce::Colour knobColour, juce::Colour pointerColour)
{
    const auto k = knobGeometry (x, y, width, height);

    g.setColour (knobColour);
    g.fillEllipse (k.body);

    g.setColour (juce::Colours::white);

    if (knobShine.isValid() && k.shine.getWidth() > 0)
    {
        // A square area uses the cached scaled copy; any other shape is scaled on every draw.
        if (k.shine.getWidth() == k.shine.getHeight())
            g.drawImageAt (shineForSize (k.shine.getWidth()), k.shine.getX(), k.shine.getY());
        else
            g.drawImage (knobShine, k.shine.getX(), k.shine.getY(), k.shine.getWidth(), k.shine.getHeight(), 0, 0, 212, 212);
    }

    g.setColour (pointerColour);
    // The rim is drawn over the shine, in the pointer's colour.
    g.drawEllipse (k.body, k.outlineWidth);

    const auto t = k.pointerThickness;
    const auto cx = k.pivot.x;
    // Interpolates between the rotary limits; sliderPos 0.5 gives the angle halfway between them.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    // A bar from 2 px below the top, square at its outer end and rounded at the inner one.
    juce::Path pointer;
    // The plain rectangle covers the upper half of the rounded one, squaring the corners at the
    // outer end and leaving the inner end rounded.
    pointer.addRectangle (cx - t / 2.0f, 2.0f, t, k.pointerLength / 2.0f);
    pointer.addRoundedRectangle (cx - t / 2.0f, 2.0f, t, k.pointerLength, 3.0f, 3.0f, true, true, true, true);
    // Turns the bar about the pivot, so the bar points at the value.
    pointer.applyTransform (juce::AffineTransform::rotation (angle, cx, k.pivot.y));
    g.fillPath (pointer);
}

void LumoLookAndFeel::drawLinearSlider (juce::Graphics& g, int, int y, int width, int height,
                                        float sliderPos, float, float maxSliderPos,
                                        juce::Slider::SliderStyle, juce::Slider& slider)
{
    // h spans the full height including the y margin at both ends; o is 7.5% of h and is the
    // marker's half-height.
    const auto h = (float) (height + 2 * y);
    const auto o = 0.15f * h * 0.5f;
    const auto lenDst = juce::jmax (h - o, o) - o;
    const auto lenSrc = juce::jmax (maxSliderPos, (float) y) - (float) y;
    // Maps sliderPos from [y, maxSliderPos] onto [o, h − o]. With y 5, height 190 and maxSliderPos
    // 195: h 200, o 15, and sliderPos 100 gives 15 + 95 × 170 / 190 = 100.
    const auto p = o + (lenSrc > 0.0f ? (sliderPos - (float) y) * lenDst / lenSrc : 0.0f);

    juce::Path marker;
    // A triangle whose tip is at the right edge at p, with its base on the left edge from p − o to
    // p + o.
    marker.startNewSubPath ((float) width, p);
    marker.lineTo (0.0f, p + o);
    marker.lineTo (0.0f, p - o);
    marker.lineTo ((float) width, p);
    marker.closeSubPath();

    auto colour = generalColors.sliderCarColor;

    // The marker brightens while the mouse is over the slider.
    if (slider.isMouseOver (false))
        colour = colour.brighter (0.4f);

    g.setColour (colour);
    g.fillPath (marker);
}

// Left empty so linear sliders show only the marker, with no track.
void LumoLookAndFeel::drawLinearSliderBackground (juce::Graphics&, int, int, int, int, float, float, float,
                                                  juce::Slider::SliderStyle, juce::Slider&)
{
}
