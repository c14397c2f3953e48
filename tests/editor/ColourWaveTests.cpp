// The colour wave over the hexagon grid, driven tick by tick.

#include "EditorFixture.h"

#include <map>
#include <queue>

using lumo::LumoPoint;
using lumo::test::EditorRig;

namespace
{
    // The cells k neighbour steps away from `start` on the 10 x 6 grid, worked
    // out here by a breadth-first search over the hexagon neighbours.
    std::vector<std::set<LumoPoint>> ringsFrom (LumoPoint start)
    {
        // The map records each cell's shortest step count and also marks it as reached, so no cell
        // is queued twice; the start is ring 0.
        std::map<LumoPoint, int> distance { { start, 0 } };
        std::queue<LumoPoint> queue;
        queue.push (start);

        while (! queue.empty())
        {
            const auto p = queue.front();
            queue.pop();
            // Rows are offset, so the two diagonal neighbours sit to the right on odd rows and to
            // the left on even rows. From (3,5), which is odd, they are (4,4) and (4,6); (4,6)
            // falls outside the six rows, leaving (3,4), (4,5), (2,5) and (4,4) as ring 1.
            const bool odd = (p.y & 1) != 0;
            const LumoPoint next[] { { p.x, p.y - 1 }, { p.x, p.y + 1 }, { p.x + 1, p.y }, { p.x - 1, p.y },
                                     { odd ? p.x + 1 : p.x - 1, p.y + 1 }, { odd ? p.x + 1 : p.x - 1, p.y - 1 } };

            // Cells outside the 10 x 6 grid are dropped. Because the queue is first in, first out,
            // the first time a cell is reached is along a shortest path, so later paths to it are
            // ignored.
            for (auto n : next)
                if (n.x >= 0 && n.x < 10 && n.y >= 0 && n.y < 6 && distance.count (n) == 0)
                {
                    distance[n] = distance[p] + 1;
                    queue.push (n);
                }
        }

        std::vector<std::set<LumoPoint>> rings;

        // The map iterates in cell order, not in distance order, so the vector is grown on demand.
        // No ring stays empty, because every distance up to the largest one is reached on the way.
        for (const auto& [cell, k] : distance)
        {
            if ((int) rings.size() <= k)
                rings.resize ((size_t) k + 1);

            rings[(size_t) k].insert (cell);
        }

        return rings;
    }

    // The tick on which ring k is processed, with ring 0 being the tile's own cell. A wave with n
    // rings ends on entry n - 1: 9 rings end on tick 57, and 8 rings end on tick 48.
    const int ringTicks[] { 2, 5, 9, 14, 21, 30, 39, 48, 57, 66 };
}

TEST (ColourWave, RingsFromTheHallTileHaveTheirKnownSizes)
{
    std::vector<size_t> sizes;

    for (const auto& ring : ringsFrom ({ 3, 5 }))
        sizes.push_back (ring.size());

    // Ring sizes from (3,5) add up to 60, so every cell of the 10 x 6 grid is reached.
    EXPECT_EQ (sizes, (std::vector<size_t> { 1, 4, 7, 10, 12, 13, 7, 4, 2 }));
}

TEST (ColourWave, EachRingChangesOnItsTickAndTheWaveEndsOnTime)
{
    struct Case { int algorithm; int completionTick; };
    // Each case pairs an algorithm index with the tick on which its wave should finish.
    const Case cases[] { { 0, 57 }, { 1, 48 }, { 2, 57 }, { 3, 66 } };

    for (const auto& c : cases)
    {
        // Start from another algorithm, so that cells visibly change.
        EditorRig rig (c.algorithm == 1 ? 2 : 1);
        auto& manager = rig.manager();
        const auto rings = ringsFrom (manager.tileCells[c.algorithm]);
        // This checks the ring count from the breadth-first search against the expected completion
        // tick before any ticks are driven.
        ASSERT_EQ (ringTicks[rings.size() - 1], c.completionTick);

        auto* tilt = rig.surface().knob (KnobId::tilt).get();
        // These are the ring indices of cell (4,2), the cell the tilt check goes by, and of cell
        // (9,3), which is the ducking meter's cell. Both lambdas return -1 if the cell is never
        // reached.
        const auto tiltRing = [&] { for (size_t k = 0; k < rings.size(); ++k) if (rings[k].count ({ 4, 2 })) return (int) k; return -1; }();
        const auto meterRing = [&] { for (size_t k = 0; k < rings.size(); ++k) if (rings[k].count ({ 9, 3 })) return (int) k; return -1; }();
        const auto* target = manager.knobStyle (reverbAlgorithm::all[(size_t) c.algorithm]);
        const auto targetShape = manager.algorithmColors[(size_t) c.algorithm].shape;

        lumo::test::click (rig.editor->algorithmSelector->tiles()[(size_t) c.algorithm]->button);
        ASSERT_TRUE (manager.isTimerRunning());
        // The wave ticks every 9 ms.
        EXPECT_EQ (manager.getTimerInterval(), 9);
        // The background gradient switches at the click itself, without waiting for any ring.
        EXPECT_EQ (rig.editor->hexBackground.gradientColour, manager.algorithmColors[(size_t) c.algorithm].gradient);

        // From here the test drives the timer. On a slow machine the real
        // timer may have ticked once while the click was delivered.
        ASSERT_EQ (manager.frontier, (std::set<LumoPoint> { manager.tileCells[c.algorithm] }));
        // The delay counter counts down from its initial value, so the ticks already taken are the
        // difference between the two: 0 normally, 1 if the real timer slipped in.
        int tick = manager.initialDelayTicks - manager.delayTicks;
        ASSERT_TRUE (tick == 0 || tick == 1);

        // No messages are delivered below, so the real timer stays out of the way.
        while (manager.isTimerRunning() && tick < 200)
        {
            ++tick;
            // The visited set is copied so that ticks processing no ring can be shown to leave it
            // untouched.
            const auto visitedBefore = manager.visited;
            manager.timerCallback();

            // This gives the position of this tick in ringTicks. A tick not in the table yields
            // 10, which is never below a ring count of at most 10, so it falls to the idle branch.
            const auto k = (int) (std::find (std::begin (ringTicks), std::end (ringTicks), tick) - std::begin (ringTicks));

            if (k < (int) rings.size())
            {
                // This tick processes ring k: exactly its cells take the target colour now.
                for (const auto& cell : rings[(size_t) k])
                    EXPECT_EQ (rig.editor->hexBackground.colorGrid.at (cell), manager.grids[(size_t) c.algorithm].at (cell))
                        << "ring " << k << " tick " << tick;

                // After ring k has been processed, the frontier holds exactly ring k + 1. The last
                // ring has no successor to check.
                if (k + 1 < (int) rings.size())
                {
                    EXPECT_EQ (manager.frontier, rings[(size_t) k + 1]) << "tick " << tick;
                }
            }
            else
            {
                EXPECT_EQ (manager.visited, visitedBefore) << "nothing happens on tick " << tick;
            }

            // Knob style and meter colour change with their cell's ring, not before.
            EXPECT_EQ (&tilt->getLookAndFeel() == target, tick >= ringTicks[tiltRing]) << "tick " << tick;
            // The meter's bar colour becomes the target's shape colour only once the ring holding
            // (9,3) has been processed.
            EXPECT_EQ (rig.surface().duckingMeter->barColour == targetShape, tick >= ringTicks[meterRing]) << "tick " << tick;
        }

        // The loop stops when the manager stops its timer, so this checks that the wave ends on
        // the expected tick, not merely within the 200-tick cap.
        EXPECT_EQ (tick, c.completionTick) << "algorithm " << c.algorithm;
        EXPECT_EQ (rig.editor->hexBackground.colorGrid.grid, manager.grids[(size_t) c.algorithm].grid);
        EXPECT_TRUE (manager.visited.empty());
        EXPECT_TRUE (manager.frontier.empty());
        // The completing tick resets the counters and then counts on as every tick does.
        EXPECT_EQ (manager.delayTicks, 3);
        EXPECT_EQ (manager.stepTicks, 3);

        // Every knob and the meter have the new algorithm's style now.
        for (const auto& placed : rig.surface().knobsWithCells())
            EXPECT_EQ (&placed.knob->getLookAndFeel(), target) << placed.knob->getTitle();

        EXPECT_EQ (rig.surface().duckingMeter->barColour, targetShape);
        // The threshold slider is not on the wave's map; it keeps the surface's style.
        EXPECT_EQ (&rig.surface().duckingThresholdSlider.getLookAndFeel(), &rig.surface().getLookAndFeel());
    }
}

TEST (ColourWave, ANewTriggerAbandonsTheRunningWave)
{
    EditorRig rig;
    auto& manager = rig.manager();
    // A wave to ambience is started and left unfinished after ten ticks.
    manager.triggerAlgorithmChange (ReverbAlgorithm::ambience);

    for (int tick = 0; tick < 10; ++tick)
        manager.timerCallback();

    manager.triggerAlgorithmChange (ReverbAlgorithm::room);
    // The new trigger clears what the old wave had reached and restarts from the Room tile's cell
    // with fresh counters. It then runs the full 8-ring length of 48 ticks.
    EXPECT_EQ (manager.frontier, (std::set<LumoPoint> { { 4, 5 } }));
    EXPECT_TRUE (manager.visited.empty());
    EXPECT_EQ (manager.delayTicks, 1);
    EXPECT_EQ (manager.stepTicks, 2);
    EXPECT_EQ (lumo::test::finishColourWave (manager), 48);
    EXPECT_EQ (rig.editor->hexBackground.colorGrid.grid, manager.grids[1].grid);
}

TEST (ColourWave, TheGridsHoldTheSectionColours)
{
    EditorRig rig;
    auto& manager = rig.manager();

    struct Case { const char* key; juce::Colour AlgorithmColours::* colour; std::vector<LumoPoint> cells; };
    const Case cases[] {
        { "tone", &AlgorithmColours::tone, { { 4, 2 }, { 5, 2 }, { 4, 3 }, { 4, 4 } } },
        { "shape", &AlgorithmColours::shape, { { 6, 2 }, { 5, 3 }, { 5, 4 } } },
        { "damping", &AlgorithmColours::damping, { { 7, 2 }, { 6, 3 }, { 6, 4 } } },
        { "mod", &AlgorithmColours::mod, { { 8, 2 }, { 7, 3 }, { 7, 4 } } },
        { "ducking", &AlgorithmColours::ducking, { { 9, 2 }, { 8, 3 }, { 8, 4 }, { 9, 3 }, { 9, 4 } } },
        { "background", &AlgorithmColours::background, { { 0, 0 }, { 2, 3 }, { 3, 5 }, { 9, 5 } } },
    };

    // Every one of the four grids carries its own index as id, and uses that algorithm's section
    // colours on the listed cells.
    for (size_t algorithm = 0; algorithm < 4; ++algorithm)
    {
        EXPECT_EQ (manager.grids[algorithm].id, algorithm);

        for (const auto& c : cases)
            for (auto cell : c.cells)
                EXPECT_EQ (manager.grids[algorithm].at (cell), manager.algorithmColors[algorithm].*c.colour) << c.key;
    }

    // The wave's cell map holds 14 controls, and the cell (9,3) is the ducking meter.
    EXPECT_EQ (manager.cellMap.size(), 14u);
    EXPECT_NE (dynamic_cast<DuckingMeter*> (manager.cellMap.at ({ 9, 3 }).get()), nullptr);
}

TEST (ColourWave, AWaveOfTheAlgorithmShownChangesNothingVisible)
{
    // The rig opens on ambience, and the same algorithm is triggered again.
    EditorRig rig (3);
    auto& manager = rig.manager();
    const auto shown = rig.editor->hexBackground.colorGrid.grid;

    manager.triggerAlgorithmChange (ReverbAlgorithm::ambience);
    int ticks = 0;

    // The wave still runs its full course, but each ring repaints cells with the colour and knob
    // style they already have, so nothing visible changes along the way.
    while (manager.isTimerRunning() && ticks < 200)
    {
        manager.timerCallback();
        ++ticks;
        ASSERT_EQ (rig.editor->hexBackground.colorGrid.grid, shown) << "tick " << ticks;
        ASSERT_EQ (&rig.surface().knob (KnobId::tilt)->getLookAndFeel(), &manager.knobStyles[3]);
    }

    // 66 ticks is ambience's completion tick, which equals the last entry of ringTicks.
    EXPECT_EQ (ticks, 66);
}
