// Light marks on the light cells of the Room, Plate and Air palettes read:
// every heading, knob label and value text, the threshold scale and the input
// meter keep a contrast of at least 3 : 1 against what surrounds their strokes.

#include "EditorFixture.h"

#include <cmath>
#include <functional>

using lumo::test::EditorRig;

namespace
{
    // Relative luminance as the web's contrast rules define it.
    double luminance (juce::Colour c)
    {
        auto channel = [] (juce::uint8 v)
        {
            const auto s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };

        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    }

    /** The contrast between the lightest and the darkest pixel of an area. */
    double contrastIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        area = area.getIntersection (image.getBounds());
        double lightest = 0.0, darkest = 1.0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto l = luminance (image.getPixelAt (x, y));
                lightest = juce::jmax (lightest, l);
                darkest = juce::jmin (darkest, l);
            }
        }

        return (lightest + 0.05) / (darkest + 0.05);
    }

    /** Where a line of text in `font` sits in `box` when centred. */
    juce::Rectangle<int> textArea (juce::Rectangle<int> box, const juce::Font& font, const juce::String& text)
    {
        const auto width = juce::jmin ((float) box.getWidth(), font.getStringWidthFloat (text));
        return box.withSizeKeepingCentre (juce::roundToInt (width), juce::roundToInt (font.getHeight() * 0.8f));
    }

    constexpr double minimumContrast = 3.0;
}

TEST (Legibility, LightMarksReadOnEveryPalette)
{
    for (int algorithm = 0; algorithm < 4; ++algorithm)
    {
        EditorRig rig (algorithm);
        auto& e = *rig.editor;
        auto& s = rig.surface();
        s.stopTimer();
        s.inputMeter.level = 0.0f;  // a loud input: the bar fills its meter
        s.duckingMeter->wetLevel = -20.0f;
        s.duckingMeter->duckingGain = 0.0f;

        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        const auto name = std::string ("algorithm ") + std::to_string (algorithm);

        // The section headings, "Tone" to "Ducking".
        const juce::Font headingFont (0.05f * (float) e.getHeight(), juce::Font::bold);
        int column = 5;

        for (const auto* heading : { "Tone", "Shape", "Damping", "Mod", "Ducking" })
        {
            const auto area = textArea (e.hexBackground.geometry().roundedCellBox (column++, 2), headingFont, heading);
            EXPECT_GE (contrastIn (image, area), minimumContrast) << name << ", heading " << heading;
        }

        // Every knob's name and value.
        for (const auto& placed : s.knobsWithCells())
        {
            auto& knob = *placed.knob;
            const auto labelBox = e.getLocalArea (&knob, knob.label.getBounds());
            EXPECT_GE (contrastIn (image, textArea (labelBox, knob.label.getFont(), knob.label.getText())), minimumContrast)
                << name << ", label " << knob.label.getText();

            for (auto* child : knob.slider.getChildren())
            {
                if (auto* box = dynamic_cast<juce::Label*> (child))
                {
                    const auto font = box->getLookAndFeel().getLabelFont (*box);
                    const auto area = textArea (e.getLocalArea (box, box->getLocalBounds()), font, box->getText());
                    EXPECT_GE (contrastIn (image, area), minimumContrast) << name << ", value " << box->getText();
                }
            }
        }

        // The threshold scale and the input meter filled by its bar, each on its cell's colour alone
        // (in the window, the dark seams between cells would count as contrast).
        const auto cell = rig.manager().algorithmColors[(size_t) algorithm].ducking;
        const auto onCell = [&] (juce::Rectangle<int> area, std::function<void (juce::Graphics&)> paint)
        {
            juce::Image flat (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
            juce::Graphics g (flat);
            g.fillAll (cell);
            paint (g);
            return contrastIn (flat, area);
        };

        const auto scale = e.hexBackground.thresholdScaleArea().getSmallestIntegerContainer();
        EXPECT_GE (onCell (scale, [&] (juce::Graphics& g) { e.hexBackground.paintThresholdScale (g); }), minimumContrast)
            << name << ", threshold scale";

        const auto meter = s.inputMeter.getBounds();
        EXPECT_GE (onCell (meter, [&] (juce::Graphics& g)
                           {
                               g.setOrigin (meter.getPosition());
                               s.inputMeter.paintEntireComponent (g, false);
                           }),
                   minimumContrast)
            << name << ", input meter";
    }
}
