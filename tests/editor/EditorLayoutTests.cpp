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

namespace
{
    /** The window's controls with their bounds in the editor, in a fixed order. */
    std::vector<std::pair<std::string, R>> placedControls (EditorRig& rig)
    {
        auto& e = *rig.editor;
        auto& s = rig.surface();
        std::vector<std::pair<std::string, R>> placed;

        for (const auto& [knob, cell] : s.knobsWithCells())
            placed.push_back ({ knob->getName().toStdString() + " knob", boundsIn (e, *knob) });

        for (int i = 0; i < 4; ++i)
            placed.push_back ({ rig.tile (i).getTitle().toStdString() + " tile", boundsIn (e, rig.tile (i)) });

        for (auto [what, c] : { std::pair<const char*, juce::Component*> { "input meter", &s.inputMeter },
                                { "ducking meter", s.duckingMeter.get() }, { "threshold slider", &s.duckingThresholdSlider },
                                { "help toggle", &e.helpModeToggle }, { "logo button", &e.logoButton }, { "preset bar", &e.presetPanel } })
            placed.push_back ({ what, boundsIn (e, *c) });

        return placed;
    }

    const int otherWidths[] { 694, 800, 1200, 1500 };
}

// Every control keeps its place in proportion: at any size, where the
// default size has it, scaled by the window (within rounding).
TEST (EditorLayout, EveryControlScalesWithTheWindow)
{
    EditorRig rig;
    auto& e = *rig.editor;
    const auto atDefaultSize = placedControls (rig);

    for (const auto width : otherWidths)
    {
        const auto height = (int) (width / (920.0 / 439.0));
        e.setSize (width, height);
        const auto sx = width / 920.0, sy = height / 439.0;
        const auto now = placedControls (rig);
        ASSERT_EQ (now.size(), atDefaultSize.size());

        for (size_t i = 0; i < now.size(); ++i)
        {
            const auto& [what, was] = atDefaultSize[i];
            const auto is = now[i].second;
            SCOPED_TRACE (what + " at " + std::to_string (width) + ": " + is.toString().toStdString() + " from " + was.toString().toStdString());
            EXPECT_NEAR (is.getX(), was.getX() * sx, 2.0);
            EXPECT_NEAR (is.getY(), was.getY() * sy, 2.0);
            EXPECT_NEAR (is.getRight(), was.getRight() * sx, 2.0);
            EXPECT_NEAR (is.getBottom(), was.getBottom() * sy, 2.0);
        }

        for (auto* layer : std::initializer_list<juce::Component*> { &e.hexBackground, &rig.surface(), e.algorithmSelector.get(), e.infoOverlay.get() })
            EXPECT_EQ (layer->getBounds(), R (0, 0, width, height));
    }
}

// At every size: the controls lie inside the window (the tiles reach beyond
// its bottom edge by design), every knob is drawn on its own hexagon, the
// knobs and tiles do not overlap, and the tiles and meters keep their order.
TEST (EditorLayout, ControlsSitOnTheirCellsWithoutOverlappingAtEverySize)
{
    EditorRig rig;
    auto& e = *rig.editor;
    auto& s = rig.surface();

    for (const auto width : { 920, 694, 1500 })
    {
        const auto height = (int) (width / (920.0 / 439.0));
        e.setSize (width, height);
        const auto window = e.getLocalBounds();
        const auto& geo = e.hexBackground.geometry();
        SCOPED_TRACE ("at " + std::to_string (width));

        for (const auto& [what, bounds] : placedControls (rig))
        {
            if (what.find ("tile") != std::string::npos)
                EXPECT_TRUE (window.contains (bounds.withHeight (1))) << what;
            else if (what == "logo button")   // its box reaches half a percent past the right edge, as it always has
                EXPECT_TRUE (window.contains (bounds.withWidth (bounds.getWidth() - juce::roundToInt (0.005f * (float) width)))) << what;
            else
                EXPECT_TRUE (window.contains (bounds)) << what << " " << bounds.toString();
        }

        // Knobs: each circle apart from every other; those placed on a cell
        // drawn inside its hexagon and centred on it.
        std::vector<std::pair<juce::String, juce::Rectangle<float>>> circles;

        for (const auto& row : knobTable())
        {
            auto& knob = *s.knob (row.id);
            const auto circle = e.getLocalArea (&knob, knob.knobCircle());

            for (const auto& [other, otherCircle] : circles)
                EXPECT_GT (circle.getCentre().getDistanceFrom (otherCircle.getCentre()), (circle.getWidth() + otherCircle.getWidth()) / 2.0f)
                    << row.name << " overlaps " << other;

            circles.push_back ({ row.name, circle });

            if (row.onWindow)
                continue;

            const auto hexagon = geo.cellHexagon (row.cell.x, row.cell.y);
            const auto c = circle.getCentre();
            const auto r = circle.getWidth() / 2.0f;

            for (auto p : { c, c.translated (-r, 0.0f), c.translated (r, 0.0f), c.translated (0.0f, -r), c.translated (0.0f, r) })
                EXPECT_TRUE (hexagon.contains (p)) << row.name << " reaches out of its cell at " << p.toString();

            EXPECT_NEAR (c.x, hexagon.getBounds().getCentreX(), 1.0f) << row.name;
        }

        // Tiles: Hall, Room, Plate, Air from left to right on one line, each
        // centred on its cell of the bottom row, their hexagons apart.
        for (int i = 0; i < 4; ++i)
        {
            auto& tile = rig.tile (i);
            const auto hexagon = tile.tileHexagonAt (tile.restingOffset).getBounds().translated ((float) tile.getX(), (float) tile.getY());
            EXPECT_NEAR (hexagon.getCentreX(), geo.cellHexagon (3 + i, 5).getBounds().getCentreX(), 1.0f) << i;
            EXPECT_EQ (tile.getY(), rig.tile (0).getY()) << i;

            if (i > 0)
            {
                auto& left = rig.tile (i - 1);
                const auto leftHexagon = left.tileHexagonAt (left.restingOffset).getBounds().translated ((float) left.getX(), (float) left.getY());
                EXPECT_LT (leftHexagon.getRight(), hexagon.getX()) << i;
            }
        }

        // The threshold marker, the input meter and the ducking meter, left to
        // right without overlapping; the two meters level with each other.
        const auto marker = s.duckingThresholdSlider.getBounds(), input = s.inputMeter.getBounds(), ducking = s.duckingMeter->getBounds();
        EXPECT_LE (input.getRight(), ducking.getX());
        EXPECT_LT (marker.getX(), input.getX());
        EXPECT_EQ (input.getY(), ducking.getY());
        EXPECT_EQ (input.getHeight(), ducking.getHeight());
        // The marker travels the meters' height, centred on them.
        EXPECT_NEAR (marker.getCentreY(), input.getCentreY(), 1);
        EXPECT_GE (marker.getHeight(), input.getHeight());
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
