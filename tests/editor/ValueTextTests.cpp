// Every text a value box can show is drawn: each parameter's texts at the ends
// and the centre of its range, for every algorithm and in the plate edition.

#include "EditorFixture.h"
#include "gui/SymbolText.h"

#include <set>

using lumo::test::EditorRig;
using lumo::test::valueBoxOf;

namespace
{
    /** Pixels of the label's own drawing with more than a quarter of full cover. */
    int inkIn (juce::Label& label)
    {
        const auto image = label.createComponentSnapshot (label.getLocalBounds(), false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int ink = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels.getPixelColour (x, y).getAlpha() > 64)
                    ++ink;

        return ink;
    }

    struct Window { const char* name; int algorithm; bool plateEdition; };
}

TEST (ValueBoxes, EveryValueTextAtTheEndsAndCentreOfEveryRangeIsDrawn)
{
    const Window windows[] { { "Hall", 0, false }, { "Room", 1, false }, { "Plate", 2, false }, { "Air", 3, false },
                             { "plate edition", -1, true } };
    std::set<juce::juce_wchar> characters;
    int texts = 0;
    bool sawInfinity = false;

    for (const auto& window : windows)
    {
        EditorRig rig (window.algorithm, juce::AudioProcessor::wrapperType_Undefined,
                       window.plateEdition ? Edition::plate() : Edition::full());
        ASSERT_NE (rig.editor, nullptr);

        for (const auto& placed : rig.surface().knobsWithCells())
        {
            auto& slider = placed.knob->slider;
            auto* box = valueBoxOf (slider);
            ASSERT_NE (box, nullptr) << placed.knob->getName();

            for (auto proportion : { 0.0, 0.5, 1.0 })
            {
                slider.setValue (slider.proportionOfLengthToValue (proportion), juce::sendNotificationSync);
                lumo::test::pumpMessages (1);
                const auto text = box->getText();
                SCOPED_TRACE (juce::String (window.name) + ", " + placed.knob->getName() + " at " + juce::String (proportion)
                              + ": \"" + text + "\"");

                ASSERT_FALSE (text.trim().isEmpty());
                EXPECT_GT (inkIn (*box), 0);
                ++texts;
                sawInfinity = sawInfinity || text.containsChar (0x221E);

                for (auto c : text)
                    if (! juce::CharacterFunctions::isWhitespace (c))
                        characters.insert (c);
            }
        }

        // Each character of any value text, alone in a box of this window, leaves ink:
        // a character the face lacks cannot hide beside others that it has.
        auto& box = *valueBoxOf (rig.surface().knob (KnobId::decay)->slider);

        for (auto c : characters)
        {
            box.setText (juce::String::charToString (c), juce::dontSendNotification);
            EXPECT_GT (inkIn (box), 0) << window.name << ": U+" << juce::String::toHexString ((int) c).toUpperCase();
        }

        rig.surface().knob (KnobId::decay)->slider.updateText();
    }

    EXPECT_EQ (texts, 5 * 13 * 3);
    EXPECT_TRUE (sawInfinity);
}

TEST (ValueBoxes, TheEndlessDecayIsDrawnInTheWeightAndHeightOfTheFace)
{
    EditorRig rig;  // an open window makes the product's faces the default ones
    const juce::Font font (24.0f);
    ASSERT_TRUE (SymbolText::needsDrawnSymbol (font, 0x221E));
    EXPECT_FALSE (SymbolText::needsDrawnSymbol (font, 'x'));

    float advance = 0.0f;
    const auto symbol = SymbolText::symbolPath (font, 0x221E, advance);
    const auto bounds = symbol.getBounds();

    juce::GlyphArrangement x;
    x.addLineOfText (font, "x", 0.0f, 0.0f);
    juce::Path xOutline;
    x.createPath (xOutline);
    const auto xBounds = xOutline.getBounds();

    // From the baseline up to the x-height, wider than high, inside its advance.
    EXPECT_NEAR (bounds.getBottom(), xBounds.getBottom(), 0.35f);
    EXPECT_NEAR (bounds.getY(), xBounds.getY(), 0.35f);
    EXPECT_GT (bounds.getWidth(), 1.6f * bounds.getHeight());
    EXPECT_GE (bounds.getX(), 0.0f);
    EXPECT_LE (bounds.getRight(), advance);

    // No drawn stand-in for characters the face has.
    EXPECT_TRUE (SymbolText::symbolPath (font, 'x', advance).isEmpty());
    EXPECT_EQ (advance, 0.0f);
}
