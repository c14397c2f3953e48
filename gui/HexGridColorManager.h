#pragma once

#include "KnobLookAndFeel.h"
#include "LumoColors.h"
#include "dsp/ReverbAlgorithm.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class HexBackground;

namespace lumo
{
/** A cell of the hexagon grid: column x, row y (row 0 at the top; odd rows are
    shifted right by half a cell). */
struct LumoPoint
{
    int x = 0, y = 0;

    bool operator== (const LumoPoint& other) const noexcept { return x == other.x && y == other.y; }
    bool operator!= (const LumoPoint& other) const noexcept { return ! (*this == other); }
    bool operator< (const LumoPoint& other) const noexcept  { return x != other.x ? x < other.x : y < other.y; }
};

struct LumoPointHash
{
    size_t operator() (const LumoPoint& p) const noexcept { return (size_t) (p.x ^ p.y); }
};

/** The colours of all cells of a grid; the colour of cell (x, y) is grid[y][x]. */
struct ColorGrid
{
    ColorGrid (size_t numColumns, size_t numRows, size_t gridId, juce::Colour colour)
        : grid (numRows, std::vector<juce::Colour> (numColumns, colour)), columns (numColumns), rows (numRows), id (gridId) {}

    juce::Colour& at (LumoPoint p)             { return grid[(size_t) p.y][(size_t) p.x]; }
    juce::Colour at (LumoPoint p) const        { return grid[(size_t) p.y][(size_t) p.x]; }

    std::vector<std::vector<juce::Colour>> grid;
    size_t columns, rows, id;
};

/** Spreads a new algorithm's colours over the hexagon grid as a wave: from the
    cell of the selected algorithm's tile, one ring of neighbouring cells per
    step, slowing down as it goes. Where the wave passes, the background cell
    takes the new colour, a knob on that cell the new knob style and the
    ducking meter the new bar colour.

    Owns the four algorithms' colour grids, the grid shown now, the map from
    cells to the controls on them and the four knob styles. */
class HexGridColorManager : public juce::Timer,
                            public LumoColors
{
public:
    HexGridColorManager (size_t columns, size_t rows, HexBackground& background);
    ~HexGridColorManager() override;

    /** Starts the wave of an algorithm from its tile's cell. */
    void triggerAlgorithmChange (ReverbAlgorithm);

    /** Shows an algorithm's grid at once, without a wave. */
    void showGridImmediately (ReverbAlgorithm);

    void timerCallback() override;

    /** The knob style of an algorithm. */
    juce::LookAndFeel* knobStyle (ReverbAlgorithm);

    const size_t columns, rows;
    HexBackground* background;
    std::array<ColorGrid, 4> grids;
    const int timerHz = 110;
    const int initialDelayTicks = 1;
    int delayTicks = 1;
    const int initialStepTicks = 2;
    int stepTicks = 2;
    ColorGrid currentGrid;
    ReverbAlgorithm targetAlgorithm = ReverbAlgorithm::hall;
    std::set<LumoPoint> visited, frontier, nextFrontier;
    const LumoPoint tileCells[reverbAlgorithm::count] { { 3, 5 }, { 4, 5 }, { 5, 5 }, { 6, 5 } };
    std::unordered_map<LumoPoint, std::shared_ptr<juce::Component>, LumoPointHash> cellMap;

    /** The knob style of each algorithm, Hall, Room, Plate, Air. */
    std::array<KnobLookAndFeel, 4> knobStyles { { KnobLookAndFeel (algorithmColors[0]), KnobLookAndFeel (algorithmColors[1]),
                                                  KnobLookAndFeel (algorithmColors[2]), KnobLookAndFeel (algorithmColors[3]) } };

private:
    ColorGrid makeGrid (size_t algorithmIndex);
    void showCurrentGrid();

    /** Stops a wave where it is, ready for the next one to start. */
    void stopWave();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HexGridColorManager)
};
} // namespace lumo
