// The pointer as a user moves it: one move onto a control shows its hover
// state and, in help mode, its tip; a control takes the pointer only inside
// the shape it draws.

#include "EditorFixture.h"

#include <X11/Xlib.h>

using lumo::test::EditorRig;
using lumo::test::click;

namespace
{
    /** The editor in a window of its own, moved by pointer events as the
        windowing system delivers them: one event per move, as a jump of the
        pointer (or `xdotool mousemove`) gives. */
    struct PointerRig : EditorRig
    {
        PointerRig()
        {
            // As a host shows it: in a window of the host's.
            window.setOpaque (true);
            window.setBounds (40, 40, editor->getWidth(), editor->getHeight());
            window.addToDesktop (0);
            window.addAndMakeVisible (editor.get());
            window.setVisible (true);
            lumo::test::pumpMessages (50);

            // The active application, as a click into its window makes it
            // (tips show only in the application in front).
            window.toFront (true);
            lumo::test::pumpMessages (50);
        }

        ~PointerRig()
        {
            moveTo ({ -1, -1 });
            window.removeChildComponent (editor.get());
            window.removeFromDesktop();

            if (pointerDisplay != nullptr)
                XCloseDisplay (pointerDisplay);
        }

        juce::Component window;

        /** One pointer move to a point of the editor: the pointer jumps there
            (as `xdotool mousemove` makes it) and the window gets the one
            motion event that the windowing system sends for it. */
        void moveTo (juce::Point<int> local)
        {
            const auto p = editor->localPointToGlobal (local);

            if (pointerDisplay != nullptr)
            {
                XWarpPointer (pointerDisplay, None, DefaultRootWindow (pointerDisplay), 0, 0, 0, 0, p.x, p.y);
                XSync (pointerDisplay, False);
            }

            lumo::test::pumpMessages (25);
        }

        // A client of its own, as `xdotool` is.
        ::Display* pointerDisplay = XOpenDisplay (nullptr);

        std::string describeUnder()
        {
            auto* c = underPointer();
            return c == nullptr ? std::string ("none")
                                : "'" + c->getName().toStdString() + "' at " + c->getScreenBounds().toString().toStdString();
        }

        juce::Component* underPointer()
        {
            return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        }

        juce::Point<int> inEditor (juce::Component& c, juce::Point<float> local)
        {
            return editor->getLocalPoint (&c, local).roundToInt();
        }

        /** The centre of a knob's circle, in the editor. */
        juce::Point<int> knobCentre (LumoButtonComponent& knob) { return inEditor (knob, knob.knobCircle().getCentre()); }

        /** A point well inside the part of a tile's resting hexagon that the
            window shows (the tiles reach beyond its bottom edge), in the editor. */
        juce::Point<int> tileCentre (AlgorithmSelectionPanel& tile)
        {
            const auto hexagon = tile.tileHexagonAt (tile.restingOffset).getBounds();
            const auto shown = tile.getLocalArea (editor.get(), editor->getLocalBounds()).toFloat().getIntersection (hexagon);
            return inEditor (tile, shown.getCentre());
        }
    };

    bool isOrIsInside (juce::Component* c, juce::Component& owner)
    {
        return c != nullptr && (c == &owner || owner.isParentOf (c));
    }
}

TEST (Pointer, OneMoveReachesEveryKnobTileAndTheThresholdMarker)
{
    PointerRig rig;
    auto& s = rig.surface();

    // Back and forth between the two layers' controls, one move each.
    for (int round = 0; round < 2; ++round)
    {
        for (int t = 0; t < 4; ++t)
        {
            auto& tile = rig.tile (t);
            const auto before = tile.targetOffset;
            rig.moveTo (rig.tileCentre (tile));
            EXPECT_TRUE (isOrIsInside (rig.underPointer(), tile)) << "tile " << t << ", round " << round << ": " << rig.describeUnder();

            if (! tile.selected)
            {
                EXPECT_EQ (tile.targetOffset, tile.raisedOffset) << "tile " << t << " rises (from " << before << ")";
                EXPECT_TRUE (tile.isTimerRunning());
            }

            auto& knob = *s.knobsWithCells()[(size_t) (t * 3 + round)].knob;
            rig.moveTo (rig.knobCentre (knob));
            EXPECT_TRUE (isOrIsInside (rig.underPointer(), knob.slider)) << knob.getName().toStdString() << ": " << rig.describeUnder();
            EXPECT_TRUE (knob.slider.isMouseOver (true)) << knob.getName().toStdString();
            EXPECT_EQ (tile.targetOffset, tile.selected ? tile.raisedOffset : tile.restingOffset) << "tile " << t << " sinks";

            rig.moveTo (rig.inEditor (s.duckingThresholdSlider, s.duckingThresholdSlider.getLocalBounds().getCentre().toFloat()));
            EXPECT_EQ (rig.underPointer(), &s.duckingThresholdSlider);
            EXPECT_TRUE (s.duckingThresholdSlider.isMouseOver (false)) << "the marker is drawn highlighted";
        }
    }
}

TEST (Pointer, ControlsTakeThePointerOnlyInsideTheirDrawnShapes)
{
    PointerRig rig;
    auto& s = rig.surface();

    // The decay knob's rectangle reaches over the Hall tile: there the tile has the pointer.
    auto& hall = rig.tile (0);
    const auto decay = s.knob (KnobId::decay)->getBoundsInParent();
    const auto hallHexagon = hall.tileHexagonAt (hall.restingOffset);
    int shared = 0;

    for (int y = decay.getY(); y < decay.getBottom(); y += 3)
    {
        for (int x = decay.getX(); x < decay.getRight(); x += 3)
        {
            const auto inTile = hall.getLocalPoint (rig.editor.get(), juce::Point<int> (x, y)).toFloat() + juce::Point<float> (0.5f, 0.5f);

            if (! hallHexagon.contains (inTile) || ! hall.getLocalBounds().contains (inTile.toInt()))
                continue;

            ++shared;
            rig.moveTo ({ x, y });
            EXPECT_TRUE (isOrIsInside (rig.underPointer(), hall)) << x << ", " << y;
        }
    }

    EXPECT_GT (shared, 20) << "the decay knob's rectangle overlaps the Hall tile";

    // Each knob: its circle is the knob's; its rectangle's corners are not.
    for (const auto& placed : s.knobsWithCells())
    {
        auto& knob = *placed.knob;
        const auto circle = knob.knobCircle();
        rig.moveTo (rig.knobCentre (knob));
        EXPECT_TRUE (isOrIsInside (rig.underPointer(), knob)) << knob.getName().toStdString();

        for (auto corner : { circle.getTopLeft(), circle.getTopRight() })
        {
            const auto p = rig.inEditor (knob, corner + (circle.getCentre() - corner) * 0.1f);
            rig.moveTo (p);
            EXPECT_FALSE (isOrIsInside (rig.underPointer(), knob)) << knob.getName().toStdString() << " at " << p.toString();
        }
    }

    // Each tile: inside its hexagon it is the tile's; in its rectangle's top corners not.
    for (int t = 0; t < 4; ++t)
    {
        auto& tile = rig.tile (t);
        rig.moveTo (rig.tileCentre (tile));
        EXPECT_TRUE (isOrIsInside (rig.underPointer(), tile)) << t;

        for (auto corner : { juce::Point<float> (1.0f, 1.0f), juce::Point<float> ((float) tile.getWidth() - 2.0f, 1.0f) })
        {
            rig.moveTo (rig.inEditor (tile, corner));
            EXPECT_FALSE (isOrIsInside (rig.underPointer(), tile)) << t;
        }
    }
}

TEST (Pointer, InHelpModeOneMoveShowsTheTipOfTheControlUnderThePointer)
{
    PointerRig rig;
    auto& e = *rig.editor;
    auto& s = rig.surface();
    click (e.helpModeToggle);
    ASSERT_NE (e.tooltipWindow, nullptr);

    struct Target { const char* name; juce::Component* control; juce::Point<int> at; };
    const Target targets[] {
        { "Room tile", &rig.tile (1).button, rig.tileCentre (rig.tile (1)) },
        { "tilt knob", &s.knob (KnobId::tilt)->slider, rig.knobCentre (*s.knob (KnobId::tilt)) },
        { "Air tile", &rig.tile (3).button, rig.tileCentre (rig.tile (3)) },
        { "decay knob", &s.knob (KnobId::decay)->slider, rig.knobCentre (*s.knob (KnobId::decay)) },
        { "Hall tile", &rig.tile (0).button, rig.tileCentre (rig.tile (0)) },
    };

    for (const auto& target : targets)
    {
        rig.moveTo (target.at);
        auto* under = rig.underPointer();
        ASSERT_NE (under, nullptr) << target.name;
        EXPECT_TRUE (isOrIsInside (under, *target.control)) << target.name;

        const auto expected = dynamic_cast<juce::TooltipClient*> (target.control)->getTooltip();
        ASSERT_TRUE (expected.isNotEmpty()) << target.name;
        EXPECT_EQ (e.tooltipWindow->getTipFor (*under), expected) << target.name;

        // The tip appears without a further move.
        bool shown = false;

        for (int i = 0; i < 150 && ! shown; ++i)
        {
            lumo::test::pumpMessages (10);
            shown = e.tooltipWindow->isVisible();
        }

        EXPECT_TRUE (shown) << target.name;
    }
}
