// Size rules and the positions of the window's children.

#include "EditorFixture.h"

using lumo::test::EditorRig;

namespace
{
    using R = juce::Rectangle<int>;

    R boundsIn (juce::Component& ancestor, juce::Component& c)
    {
        return ancestor.getLocalArea (c.getParentComponent(), c.getBounds());
    }
}

TEST (EditorSize, OpensAtItsDefaultSizeAndKeepsTheAspectRatioWithinItsLimits)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    EXPECT_EQ (editor.getWidth(), 920);
    EXPECT_EQ (editor.getHeight(), 439);
    EXPECT_TRUE (editor.isResizable());

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 694);
    EXPECT_EQ (constrainer->getMinimumHeight(), 331);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1500);
    EXPECT_EQ (constrainer->getMaximumHeight(), 715);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 920.0 / 439.0, 1e-9);

    // What a host's resize request turns into; at the top the height limit
    // (715, truncated) holds the width at 1498 for the aspect ratio.
    struct Case { R requested; int expectedWidth, expectedHeight; };
    const Case cases[] {
        { { 0, 0, 3000, 3000 }, 1500, 715 },
        { { 0, 0, 100, 100 }, 694, 331 },
        { { 0, 0, 1200, 573 }, 1200, 573 },
    };

    for (const auto& c : cases)
    {
        auto bounds = c.requested;
        constrainer->checkBounds (bounds, editor.getBounds(), juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea,
                                  false, false, true, true);
        EXPECT_NEAR (bounds.getWidth(), c.expectedWidth, 2) << c.requested.toString();
        EXPECT_NEAR (bounds.getHeight(), c.expectedHeight, 1) << c.requested.toString();
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 920.0 / 439.0, 0.01) << c.requested.toString();
    }
}

TEST (EditorSize, AnAudioUnitHostGetsAFixedWindowWithoutAResizeCorner)
{
    EditorRig rig (-1, juce::AudioProcessor::wrapperType_AudioUnit);
    EXPECT_EQ (rig.editor->getWidth(), 920);
    EXPECT_EQ (rig.editor->getHeight(), 439);
    EXPECT_FALSE (rig.editor->isResizable());

    for (auto* child : rig.editor->getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr);
}

TEST (EditorLayout, PositionsAtTheDefaultSize)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& s = rig.surface();

    struct Case { const char* what; juce::Component* component; R expected; };
    const Case cases[] {
        { "tilt knob",          s.knob (KnobId::tilt).get(),            { 307, 131, 102, 89 } },
        { "input meter",        &s.inputMeter,               { 849, 223, 6, 150 } },
        { "ducking meter",      s.duckingMeter.get(),        { 869, 223, 18, 150 } },
        { "threshold slider",   &s.duckingThresholdSlider,   { 830, 210, 20, 176 } },
        { "Hall tile",          &rig.tile (0),               { 256, 381, 102, 118 } },
        { "Room tile",          &rig.tile (1),               { 358, 381, 102, 118 } },
        { "Plate tile",         &rig.tile (2),               { 460, 381, 102, 118 } },
        { "Air tile",           &rig.tile (3),               { 562, 381, 102, 118 } },
        { "help toggle",        &e.helpModeToggle,           { 9, 386, 44, 44 } },
        { "logo button",        &e.logoButton,               { 704, 417, 220, 18 } },
        { "Close button",       &e.infoOverlay->closeButton, { 398, 249, 98, 29 } },
        { "mix knob",           s.knob (KnobId::mix).get(),             { 0, 75, 149, 149 } },
        { "pre-delay knob",     s.knob (KnobId::preDelay).get(),        { 178, 72, 110, 110 } },
        { "decay knob",         s.knob (KnobId::decay).get(),           { 64, 184, 246, 246 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (boundsIn (e, *c.component), c.expected) << c.what;

    EXPECT_EQ (e.presetBarBounds(), R (15, 15, 368, 40));
    EXPECT_EQ (s.duckingThresholdSlider.getMouseDragSensitivity(), 149);

    for (auto* layer : std::initializer_list<juce::Component*> { &e.hexBackground, &s, e.algorithmSelector.get(), e.infoOverlay.get() })
        EXPECT_EQ (layer->getBounds(), R (0, 0, 920, 439));

    // The preset bar's place stays free for it: no control reaches into it.
    for (auto* child : s.getChildren())
    {
        if (child->isVisible() && child->getWidth() > 0)
        {
            EXPECT_FALSE (child->getBounds().intersects (e.presetBarBounds())) << child->getTitle();
        }
    }

    const auto& overlay = *e.infoOverlay;
    EXPECT_EQ (overlay.infoBox, juce::Rectangle<float> (284.0f, 146.0f, 352.0f, 147.0f));
    EXPECT_EQ (overlay.textArea(), R (319, 163, 281, 73));
    EXPECT_NEAR (overlay.logoArea().getX(), 542.1f, 0.1f);
    EXPECT_NEAR (overlay.logoArea().getY(), 164.4f, 0.1f);
    EXPECT_NEAR (overlay.logoArea().getWidth(), 70.4f, 0.1f);
    EXPECT_NEAR (overlay.logoArea().getHeight(), 81.2f, 0.1f);
}

// At any size the children follow the grid: every knob on its cell's box, the
// tiles on the hexagons of row 5, and the window-relative controls scaled.
TEST (EditorLayout, FollowsTheFormulasAtEverySize)
{
    EditorRig rig;
    auto& e = *rig.editor;

    for (const auto width : { 694, 800, 920, 1200, 1500 })
    {
        const auto height = (int) (width / (920.0 / 439.0));
        e.setSize (width, height);
        const auto w = (float) width, h = (float) height;

        // The grid, worked out here from its definition.
        const auto a = w / 18.0f, r = a / 0.8660254f, ox = -w / 9.0f, oy = -0.106f * h;
        auto cellBox = [&] (int c, int row)
        {
            return R (juce::roundToInt (ox + ((row & 1) ? a : 0.0f) + (float) c * 2.0f * a), juce::roundToInt (oy + (float) row * 1.5f * r),
                      juce::roundToInt (2.0f * a), juce::roundToInt (1.5f * r));
        };

        for (const auto& [knob, cell] : rig.surface().knobsWithCells())
        {
            if (knob != rig.surface().knob (KnobId::mix) && knob != rig.surface().knob (KnobId::decay) && knob != rig.surface().knob (KnobId::preDelay))
            {
                EXPECT_EQ (knob->getBounds(), cellBox (cell.x, cell.y)) << knob->getTitle() << " at " << width;
            }
        }

        EXPECT_EQ (rig.surface().knob (KnobId::decay)->getBounds(),
                   R (juce::roundToInt (0.07f * w), juce::roundToInt (0.42f * h), juce::roundToInt (0.56f * h), juce::roundToInt (0.56f * h)));

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (rig.tile (i).getBounds(),
                       R (juce::roundToInt (ox + a + (float) (3 + i) * 2.0f * a), juce::roundToInt (oy + 7.5f * r - 0.25f * r),
                          juce::roundToInt (2.0f * a), juce::roundToInt (2.0f * r))) << "tile " << i << " at " << width;

        EXPECT_EQ (e.helpModeToggle.getBounds(), R (juce::roundToInt (0.02f * h), juce::roundToInt (h - 0.12f * h),
                                                    juce::roundToInt (0.1f * h), juce::roundToInt (0.1f * h)));

        const auto m = (int) (w * 0.005f);
        EXPECT_EQ (e.logoButton.getBounds(), R (width - width * 24 / 100 + m, height - height / 24 - m, width * 24 / 100, height / 24));

        for (auto* layer : std::initializer_list<juce::Component*> { &e.hexBackground, &rig.surface(), e.algorithmSelector.get(), e.infoOverlay.get() })
            EXPECT_EQ (layer->getBounds(), R (0, 0, width, height));
    }
}

TEST (EditorLayout, KnobPartsFollowTheirFactors)
{
    // A knob component's label, knob and value box, for the usual factors and
    // for the decay knob's own.
    LumoButtonComponent knob ("Decay", "");
    knob.setBounds (0, 0, 102, 89);
    EXPECT_EQ (knob.label.getBounds(), R (0, 0, 102, 20));
    EXPECT_EQ (knob.slider.getTextBoxWidth(), 66);
    EXPECT_EQ (knob.slider.getTextBoxHeight(), 17);
    // K = (int) min (0.57 * 89, 102) = 50; S = max (66, 50) = 66.
    EXPECT_EQ (knob.slider.getBounds(), R (18, 20, 66, 67));

    knob.labelHeightFactor = 0.12f;
    knob.textBoxHeightFactor = 0.1f;
    knob.textBoxWidthFactor = 0.28f;
    knob.setBounds (0, 0, 246, 246);
    EXPECT_EQ (knob.label.getBounds(), R (0, 0, 246, 29));
    // K = (int) (0.78 * 246) = 191; S = max (68, 191) = 191.
    EXPECT_EQ (knob.slider.getBounds(), R (27, 29, 191, 24 + 191));
    EXPECT_FLOAT_EQ (knob.label.getFont().getHeight(), 29.0f * 0.85f);
    EXPECT_TRUE (knob.label.getFont().isBold());
}
