// The window's own widgets drawn in its own style: the value editor a click
// opens and the help tips, dark, in the product's face and the current
// algorithm's accent.

#include "EditorFixture.h"

using lumo::test::EditorRig;
using lumo::test::valueBoxOf;
using lumo::test::click;

namespace
{
    // Compares only the red, green and blue channels, each within `tolerance` on the 0..255 scale,
    // and ignores alpha, so callers that care about coverage test the alpha themselves. With a
    // tolerance of 6, a channel of 0x31 matches 0x2B but 0x32 does not.
    bool near (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
            && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
    }

    // Turns a colour into its display string with the alpha included, for the failure messages of
    // both tests.
    std::string describe (juce::Colour c) { return c.toDisplayString (true).toStdString(); }

    // The dark fill expected both inside the value editor and in the margin of a help tip; both
    // tests accept it within 6 per channel.
    const juce::Colour boxColour (0xFF2B2B2B);
}

// Opens a value editor on three knobs for each of the four algorithms and samples single pixels of
// its snapshot: the frame on three edges, one pixel just inside it, the text colour and the
// typeface.
TEST (WindowStyle, TheValueEditorIsADarkBoxFramedInTheAlgorithmsAccentInTheProductFace)
{
    // A fresh rig for each algorithm, so the accent compared is the one of the algorithm the
    // window opened with.
    for (int algorithm = 0; algorithm < 4; ++algorithm)
    {
        EditorRig rig (algorithm);
        // The accent is the `ducking` colour of that algorithm's entry in the surface's palette;
        // the index is cast because the palette is indexed by size_t.
        const auto accent = rig.surface().algorithmColors[(size_t) algorithm].ducking;

        for (auto* knob : { rig.surface().knob (KnobId::mix).get(), rig.surface().knob (KnobId::decay).get(), rig.surface().knob (KnobId::tilt).get() })
        {
            auto* box = valueBoxOf (knob->slider);
            ASSERT_NE (box, nullptr);
            // Only after showEditor is there a text editor; getCurrentTextEditor returns null
            // before it, which the next assertion guards.
            box->showEditor();
            auto* editor = box->getCurrentTextEditor();
            ASSERT_NE (editor, nullptr);
            SCOPED_TRACE ("algorithm " + std::to_string (algorithm) + ", " + knob->getName().toStdString());

            // The snapshot is in the editor's own coordinates, so (0, 0) is its top-left corner
            // and the edge pixels below fall on its frame.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), false);
            const auto w = image.getWidth(), h = image.getHeight();
            // Minimum sizes keep the sampled points apart: x = 3 must land inside the frame yet
            // left of the centred text, and h / 2 must differ from the top row.
            ASSERT_GT (w, 10);
            ASSERT_GT (h, 6);

            // The frame is the accent; inside the frame, beside the centred text, the dark box.
            for (auto p : { juce::Point<int> (w / 2, 0), juce::Point<int> (0, h / 2), juce::Point<int> (w - 1, h / 2) })
            {
                // Top centre, left centre and right centre. The tolerance of 60 leaves room for a
                // frame drawn with antialiasing; an alpha above 150 rules out a faint or missing
                // frame that happens to be near in colour.
                const auto pixel = image.getPixelAt (p.x, p.y);
                EXPECT_TRUE (near (pixel, accent, 60) && pixel.getAlpha() > 150) << describe (pixel) << " at " << p.toString();
            }

            // Three pixels in from the left edge, at mid-height: past the frame, before the text,
            // so it must be the opaque dark fill.
            const auto inside = image.getPixelAt (3, h / 2);
            EXPECT_TRUE (near (inside, boxColour, 6) && inside.getAlpha() == 255) << describe (inside);

            EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), juce::Colours::white);
            // The face is checked by the typeface's name, which the failure message prints.
            EXPECT_TRUE (editor->getFont().getTypefacePtr()->getName().contains ("League Spartan"))
                << editor->getFont().getTypefacePtr()->getName();

            // Closing with true discards whatever the editor holds, so the knob's value is left
            // for the next knob and algorithm.
            box->hideEditor (true);
        }
    }
}

// Turns on help mode once, then for each algorithm selects it by its tile, shows the decay knob's
// help tip and samples its border and margin against that algorithm's accent and the dark box
// colour.
TEST (WindowStyle, HelpTipsAreDarkBoxesInTheCurrentAlgorithmsAccent)
{
    EditorRig rig (0);
    auto& e = *rig.editor;
    // Help mode is what creates the tooltip window; without the click the pointer stays null and
    // the assertion stops the test.
    click (e.helpModeToggle);
    ASSERT_NE (e.tooltipWindow, nullptr);

    // Visits each algorithm once; the first click reselects algorithm 0, which the rig opened
    // with.
    for (int algorithm : { 0, 1, 3, 2 })
    {
        // The accent is read after the click, from the palette entry of the algorithm just
        // selected.
        click (rig.tile (algorithm).button);
        const auto accent = rig.surface().algorithmColors[(size_t) algorithm].ducking;
        SCOPED_TRACE ("algorithm " + std::to_string (algorithm));

        // The point is in the editor's coordinates and converted to screen coordinates, as
        // displayTip expects a global position.
        e.tooltipWindow->displayTip (e.localPointToGlobal (juce::Point<int> (200, 150)), e.helpText (HelpTopic::decayKnob));
        ASSERT_TRUE (e.tooltipWindow->isVisible());

        const auto image = e.tooltipWindow->createComponentSnapshot (e.tooltipWindow->getLocalBounds(), false);
        const auto w = image.getWidth(), h = image.getHeight();
        ASSERT_GT (w, 40);
        ASSERT_GT (h, 20);

        // One pixel in from the left edge, held to a tolerance of 8, much tighter than the 60 of
        // the top edge sampled next.
        const auto side = image.getPixelAt (1, h / 2);
        EXPECT_TRUE (near (side, accent, 8)) << describe (side);
        const auto top = image.getPixelAt (w / 2, 0);
        EXPECT_TRUE (near (top, accent, 60)) << describe (top);
        // Five pixels in from the right edge, at mid-height: inside the box, away from both frame
        // and text.
        const auto margin = image.getPixelAt (w - 5, h / 2);
        EXPECT_TRUE (near (margin, boxColour, 6)) << describe (margin);

        // The tip is hidden and the manager's colour wave brought to its end before the next tile
        // click, so the next iteration starts from settled colours.
        e.tooltipWindow->hideTip();
        lumo::test::finishColourWave (rig.manager());
    }
}
