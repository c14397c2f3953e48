/*
 * Builds one colour grid per algorithm and animates a change of algorithm as a wave across a
 * hexagon grid. makeGrid fills a grid with the palette's background colour, then paints each
 * control section's cells in that section's colour. triggerAlgorithmChange resets any running
 * wave, seeds the frontier with the chosen algorithm's tile cell and starts the timer. After a
 * short delay, each timer tick copies the target colours onto the frontier cells, restyles the
 * controls found on them in cellMap, and grows the frontier by one ring of unvisited neighbours.
 * The delay between rings lengthens until it reaches a cap, and currentGrid is pushed to the
 * background after every step.
 */
#include "HexGridColorManager.h"

#include "DuckingMeter.h"
#include "HexBackground.h"

namespace lumo
{
namespace
{
    struct Section
    {
        // A pointer to the AlgorithmColours member that colours this section, so the one table
        // serves all four palettes through `colours.*section.colour`.
        juce::Colour AlgorithmColours::* colour;
        std::vector<LumoPoint> cells;
    };

    // The cells behind each control section: headings in row 2, knobs below.
    const std::vector<Section>& sections()
    {
        // A function-local static, built once on the first call; each cell is written as { x, y }.
        static const std::vector<Section> table {
            { &AlgorithmColours::tone,    { { 4, 2 }, { 5, 2 }, { 4, 3 }, { 4, 4 } } },
            { &AlgorithmColours::shape,   { { 6, 2 }, { 5, 3 }, { 5, 4 } } },
            { &AlgorithmColours::damping, { { 7, 2 }, { 6, 3 }, { 6, 4 } } },
            { &AlgorithmColours::mod,     { { 8, 2 }, { 7, 3 }, { 7, 4 } } },
            { &AlgorithmColours::ducking, { { 9, 2 }, { 8, 3 }, { 8, 4 }, { 9, 3 }, { 9, 4 } } },
        };
        return table;
    }
}

// Members are initialised in declaration order, so columns and rows are set before makeGrid reads
// them, and grids is built before currentGrid copies grids[0].
HexGridColorManager::HexGridColorManager (size_t numColumns, size_t numRows, HexBackground& bg)
    : columns (numColumns), rows (numRows), background (&bg),
      grids { makeGrid (0), makeGrid (1), makeGrid (2), makeGrid (3) },
      currentGrid (grids[0])
{
}

HexGridColorManager::~HexGridColorManager()
{
    // The timer is stopped first so that no tick runs while members are being torn down.
    stopTimer();

    // Controls are held by shared_ptr and may outlive this object, while the knob styles they
    // point to are members here; clearing their look-and-feel keeps them from pointing at
    // destroyed styles.
    for (auto& [cell, component] : cellMap)
        if (component != nullptr)
            component->setLookAndFeel (nullptr);
}

ColorGrid HexGridColorManager::makeGrid (size_t algorithmIndex)
{
    const auto& colours = algorithmColors[algorithmIndex];
    // The black fill is only a start value; the next loop overwrites every cell.
    ColorGrid grid (columns, rows, algorithmIndex, juce::Colours::black);

    for (auto& row : grid.grid)
        std::fill (row.begin(), row.end(), colours.background);

    for (const auto& section : sections())
        for (auto cell : section.cells)
            if ((size_t) cell.x < columns && (size_t) cell.y < rows)
                grid.at (cell) = colours.*section.colour;

    return grid;
}

juce::LookAndFeel* HexGridColorManager::knobStyle (ReverbAlgorithm algorithm)
{
    return &knobStyles[reverbAlgorithm::indexOf (algorithm)];
}

void HexGridColorManager::showCurrentGrid()
{
    // The background gets a copy of the whole grid as it stands now, then repaints.
    background->colorGrid = currentGrid;
    background->repaint();
}

void HexGridColorManager::showGridImmediately (ReverbAlgorithm algorithm)
{
    currentGrid = grids[reverbAlgorithm::indexOf (algorithm)];
    showCurrentGrid();
}

void HexGridColorManager::triggerAlgorithmChange (ReverbAlgorithm algorithm)
{
    const auto index = reverbAlgorithm::indexOf (algorithm);

    // Clearing visited and the frontiers first lets a change made during a running wave restart
    // from the new tile; cells the old wave already coloured keep those colours until the new wave
    // reaches them.
    stopWave();
    targetAlgorithm = algorithm;
    // The window gradient switches at once rather than travelling with the wave.
    background->gradientColour = algorithmColors[index].gradient;
    startTimerHz (timerHz);
    // Seeded after stopWave has emptied the sets, so the first ring is this single tile cell.
    frontier.insert (tileCells[index]);
}

void HexGridColorManager::stopWave()
{
    stopTimer();
    delayTicks = initialDelayTicks;
    visited.clear();
    frontier.clear();
    nextFrontier.clear();
    stepTicks = initialStepTicks;
}

void HexGridColorManager::timerCallback()
{
    // Ticks to skip before the next ring. Traced from a trigger (delay 1, step 2) at 110 Hz: ring
    // 0 on tick 2, then gaps of 3, 4, 5, 7 and afterwards 9 ticks, about 82 ms per ring.
    if (delayTicks != 0)
    {
        --delayTicks;
        return;
    }

    auto& target = grids[reverbAlgorithm::indexOf (targetAlgorithm)];

    for (const auto p : frontier)
    {
        // A cell with no control, or with a null entry, only takes the new background colour.
        if (auto entry = cellMap.find (p); entry != cellMap.end() && entry->second != nullptr)
        {
            // The ducking meter is not a knob, so it takes the algorithm's shape colour as its bar
            // colour; every other control gets that algorithm's knob style.
            if (auto* meter = dynamic_cast<DuckingMeter*> (entry->second.get()))
            {
                meter->barColour = algorithmColors[reverbAlgorithm::indexOf (targetAlgorithm)].shape;
                meter->repaint();
            }
            else
            {
                entry->second->setLookAndFeel (knobStyle (targetAlgorithm));
            }
        }

        currentGrid.at (p) = target.at (p);

        // Offset layout with odd rows shifted right. For (4, 3), an odd row, the neighbours are
        // (4,2), (4,4), (5,3), (3,3), (5,4) and (5,2); an even row takes its diagonals at x - 1
        // instead.
        const bool oddRow = (p.y & 1) != 0;
        const LumoPoint neighbours[] {
            { p.x, p.y - 1 }, { p.x, p.y + 1 }, { p.x + 1, p.y }, { p.x - 1, p.y },
            oddRow ? LumoPoint { p.x + 1, p.y + 1 } : LumoPoint { p.x - 1, p.y - 1 },
            oddRow ? LumoPoint { p.x + 1, p.y - 1 } : LumoPoint { p.x - 1, p.y + 1 },
        };

        // Neighbours outside the grid are dropped here, so later grid.at calls stay in range.
        for (auto n : neighbours)
            if (n.x >= 0 && n.y >= 0 && (size_t) n.x < columns && (size_t) n.y < rows)
                nextFrontier.insert (n);

        visited.insert (p);
    }

    frontier.clear();

    // Removing visited cells stops the wave from flowing back over cells it has already passed, so
    // each cell is handled once per wave.
    for (const auto& p : visited)
        nextFrontier.erase (p);

    // An empty next frontier means no unvisited cell is reachable from the cells coloured so far.
    if (! nextFrontier.empty())
    {
        frontier = nextFrontier;
    }
    else
    {
        // The wave has covered the grid.
        currentGrid = target;
        // Copying the whole target also colours any cells the wave never reached; stopWave then
        // stops the timer.
        stopWave();
    }

    nextFrontier.clear();
    showCurrentGrid();

    delayTicks += stepTicks;
    // The step grows by about half each ring and is capped at 8: 2 becomes 3, then 4, 6, 9 (capped
    // to 8), and stays 8.
    stepTicks = juce::jmin ((int) ((float) stepTicks * 1.54f), 8);
}
} // namespace lumo
