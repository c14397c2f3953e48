// The plate edition's window: the hexagon window cut down to the Plate.

#include "EditorFixture.h"
#include "presets/PresetManager.h"

using lumo::test::EditorRig;
using lumo::test::click;

namespace
{
    using R = juce::Rectangle<int>;

    // The fixture's rig with the plate edition; every other argument keeps the rig's default, so
    // only the edition differs from the full-edition tests.
    struct PlateRig : EditorRig
    {
        PlateRig() : EditorRig (-1, juce::AudioProcessor::wrapperType_Undefined, Edition::plate()) {}
    };
}

TEST (PlateWindow, OpensAt920By420WithinItsOwnLimits)
{
    PlateRig rig;
    // The editor is null if the processor's editor is not a LumoVerbAudioProcessorEditor, so this
    // stops the test before the dereference below.
    ASSERT_NE (rig.editor, nullptr);
    auto& e = *rig.editor;

    EXPECT_EQ (e.getWidth(), 920);
    EXPECT_EQ (e.getHeight(), 420);
    EXPECT_TRUE (e.isResizable());

    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // Comparing as rectangles puts width and height in one failure message; both heights are their
    // widths at 920:420 with the fraction dropped (694 gives 316.8, so 316; 1500 gives 684.8, so
    // 684).
    EXPECT_EQ (R (0, 0, constrainer->getMinimumWidth(), constrainer->getMinimumHeight()), R (0, 0, 694, 316));
    EXPECT_EQ (R (0, 0, constrainer->getMaximumWidth(), constrainer->getMaximumHeight()), R (0, 0, 1500, 684));
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 920.0 / 420.0, 1e-9);

    EXPECT_EQ (e.presetPanel.getBounds(), R (15, 15, 368, 38));
    EXPECT_EQ (e.helpModeToggle.getBounds(), R (8, 370, 42, 42));
    EXPECT_EQ (rig.surface().knob (KnobId::decay)->getBounds(), R (64, 176, 235, 227));
    EXPECT_EQ (e.presetDeletionOverlay.getBounds(), R (0, 0, 920, 420));

    // The lettering box keeps the image's proportions: 414 / 90.68 and 2027 / 444 both come to
    // about 4.565.
    const auto lettering = e.hexBackground.letteringArea();
    EXPECT_NEAR (lettering.getX(), 491.3f, 0.05f);
    EXPECT_NEAR (lettering.getY(), 13.86f, 0.05f);
    EXPECT_NEAR (lettering.getWidth(), 414.0f, 0.01f);
    EXPECT_NEAR (lettering.getHeight(), 90.68f, 0.05f);
    EXPECT_EQ (e.hexBackground.letteringImage.getWidth(), 2027);
    EXPECT_EQ (e.hexBackground.letteringImage.getHeight(), 444);

    // It keeps its proportions when the host resizes it.
    e.setSize (1200, 548);
    // At height 548 the margins are 0.035 × 548 = 19.18, rounded to 19, and the height 0.09 × 548
    // = 49.32, rounded to 49; the width 368 × 1200 / 920 comes to exactly 480.
    EXPECT_EQ (e.presetPanel.getBounds(), R (juce::roundToInt (0.035f * 548), juce::roundToInt (0.035f * 548),
                                             480, juce::roundToInt (0.09f * 548)));
}

TEST (PlateWindow, HasNoTilesLogoOrInformationOverlay)
{
    PlateRig rig;
    auto& e = *rig.editor;

    // The plate edition makes none of these, and the logo button is never given a parent.
    EXPECT_EQ (e.algorithmSelector, nullptr);
    EXPECT_EQ (e.infoOverlay, nullptr);
    EXPECT_EQ (e.logoButton.getParentComponent(), nullptr);
    EXPECT_EQ (e.algorithmFollower, nullptr);

    // Back to front: background, surface, help toggle, preset bar, overlay (and the status line).
    EXPECT_EQ (e.getIndexOfChildComponent (&e.hexBackground), 0);
    // Child indices run back to front, so the surface sits directly above the background and the
    // deletion overlay above the preset bar.
    EXPECT_EQ (e.getIndexOfChildComponent (&e.mainComponent), 1);
    EXPECT_LT (e.getIndexOfChildComponent (&e.presetPanel), e.getIndexOfChildComponent (&e.presetDeletionOverlay));
    EXPECT_TRUE (e.presetPanel.isVisible());
    EXPECT_FALSE (e.presetDeletionOverlay.isVisible());
}

TEST (PlateWindow, EveryControlIsThePlates)
{
    PlateRig rig;
    auto& s = rig.surface();
    auto& manager = rig.manager();

    // Index 2 of the manager's per-algorithm tables is the Plate's, the same place the Plate tile
    // holds in the full edition.
    EXPECT_EQ (&s.getLookAndFeel(), &manager.knobStyles[2]);

    for (const auto& placed : s.knobsWithCells())
        EXPECT_EQ (&placed.knob->slider.getLookAndFeel(), &manager.knobStyles[2]) << placed.knob->label.getText();

    EXPECT_EQ (manager.algorithmColors[2].knobs, juce::Colour (0xffa99c7e));
    EXPECT_EQ (s.duckingMeter->barColour, juce::Colour (0xff69698a));
    EXPECT_EQ (rig.editor->hexBackground.colorGrid.grid, manager.grids[2].grid);
    EXPECT_EQ (rig.editor->hexBackground.gradientColour, manager.algorithmColors[2].gradient);
    // No colour wave runs, so the plate palette is shown from the start and never animates.
    EXPECT_FALSE (manager.isTimerRunning());
    EXPECT_EQ (s.currentAlgorithm, ReverbAlgorithm::plate);

    // The diffusion cell holds "Character", without a unit.
    EXPECT_EQ (s.knob (KnobId::diffusion)->label.getText(), "Character");
    EXPECT_TRUE (s.knob (KnobId::diffusion)->slider.getTextValueSuffix().isEmpty());
    EXPECT_EQ (s.knob (KnobId::diffusion)->slider.getTooltip(), s.helpText (HelpTopic::characterKnob));
    EXPECT_EQ (s.knob (KnobId::size)->slider.getTooltip(), s.helpText (HelpTopic::sizeKnobPlate));

    // Each knob moves its own parameter.
    struct Binding { MainComponent::Knob knob; const char* id; };
    for (const auto& b : { Binding { s.knob (KnobId::diffusion), "character" }, Binding { s.knob (KnobId::dampingFrequency), "dampingFreq_plate" },
                           Binding { s.knob (KnobId::decay), "decay" }, Binding { s.knob (KnobId::size), "size" } })
    {
        auto& slider = b.knob->slider;
        // The value at 30% of the slider's travel, sent synchronously so the parameter holds it
        // before the check; a normalised 0.3 means the slider and the parameter share their range
        // and skew.
        slider.setValue (slider.proportionOfLengthToValue (0.3), juce::sendNotificationSync);
        EXPECT_NEAR (rig.parameter (b.id).getValue(), 0.3f, 0.01f) << b.id;
    }
}

TEST (PlateWindow, APresetOfAnotherAlgorithmChangesValuesButNotTheWindow)
{
    // A preset the full edition saved with the Hall.
    const auto folder = juce::File::createTempFile ("lumoverb-full-presets");
    juce::File saved;
    {
        // The full-edition processor lives only in this block, so it is gone before the plate rig
        // opens.
        LumoVerbAudioProcessor full (Edition::full(), folder);
        auto& p = full.getValueTreeState();
        // A normalised 0.0 picks the first algorithm choice, the Hall.
        p.getParameter ("algorithm")->setValueNotifyingHost (0.0f);
        p.getParameter ("mix")->setValueNotifyingHost (0.77f);
        ASSERT_TRUE (full.getPresetManager().saveUserPreset ("From The Hall"));
        saved = folder.getChildFile ("User Presets/From The Hall.lumopreset");
        ASSERT_TRUE (saved.existsAsFile());
    }

    PlateRig rig;
    // The plate rig's folder gets the same "User Presets" subfolder and file name that the full
    // edition wrote, so its preset manager finds the copy there.
    ASSERT_TRUE (rig.presetFolder.getChildFile ("User Presets").createDirectory().wasOk());
    ASSERT_TRUE (saved.copyFileTo (rig.presetFolder.getChildFile ("User Presets/From The Hall.lumopreset")));
    folder.deleteRecursively();

    // Kept to show that loading the Hall preset leaves the plate's colour grid alone.
    const auto grid = rig.editor->hexBackground.colorGrid.grid;
    rig.editor->presetPanel.loadPresetList();
    // The list was reloaded just before, so the copied file is in it; the click goes through the
    // message queue, and the panel's own pending messages are delivered next.
    click (rig.editor->presetPanel.nextButton);
    rig.editor->presetPanel.dispatchPendingMessages();

    EXPECT_EQ (rig.processor->getPresetManager().currentPreset.toString(), "From The Hall");
    EXPECT_NEAR (rig.parameter ("mix").getValue(), 0.77f, 1e-4f);
    // The knob shows the plain value that the normalised 0.77 converts to.
    EXPECT_NEAR (rig.surface().knob (KnobId::mix)->slider.getValue(), rig.parameter ("mix").convertFrom0to1 (0.77f), 0.01);

    // The preset's algorithm value changes nothing in the window: grid, wave, label, style and
    // algorithm stay the Plate's.
    EXPECT_EQ (rig.editor->hexBackground.colorGrid.grid, grid);
    EXPECT_FALSE (rig.manager().isTimerRunning());
    EXPECT_EQ (rig.surface().knob (KnobId::diffusion)->label.getText(), "Character");
    EXPECT_EQ (&rig.surface().getLookAndFeel(), &rig.manager().knobStyles[2]);
    EXPECT_EQ (rig.surface().currentAlgorithm, ReverbAlgorithm::plate);
    EXPECT_TRUE (rig.editor->presetPanel.deleteButton.isEnabled());
}

TEST (PlateWindow, DrawsItsOwnLetteringAndPlateKnobs)
{
    PlateRig rig;
    auto& e = *rig.editor;
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);

    // The lettering is light on the dark grid: bright pixels fill part of its area.
    const auto area = e.hexBackground.letteringArea().toNearestInt();
    int bright = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.7f)
                ++bright;

    // More than one pixel in twenty must be bright; the rounded area of 414 × 91 needs more than
    // 1883.
    EXPECT_GT (bright, area.getWidth() * area.getHeight() / 20);

    // The decay knob's body in the Plate's knob colour.
    const auto knob = e.getLocalArea (&rig.surface(), rig.surface().knob (KnobId::decay)->getBounds());
    int knobColoured = 0;

    for (int y = knob.getY(); y < knob.getBottom(); ++y)
        for (int x = knob.getX(); x < knob.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            // A pixel counts when its three channel differences from the Plate knob colour checked
            // in EveryControlIsThePlates add up to less than 12.
            if (std::abs (c.getRed() - 0xa9) + std::abs (c.getGreen() - 0x9c) + std::abs (c.getBlue() - 0x7e) < 12)
                ++knobColoured;
        }

    // Out of the 235 × 227 box, more than 500 such pixels must be found.
    EXPECT_GT (knobColoured, 500);
}
