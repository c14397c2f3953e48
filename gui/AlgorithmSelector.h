#pragma once

#include "AlgorithmSelectionPanel.h"
#include "LumoColors.h"
#include "TooltipTexts.h"

#include <array>
#include <functional>

namespace lumo { class HexGridColorManager; }

/** A transparent layer over the whole window that holds the four algorithm
    tiles on cells 3 to 6 of the grid's bottom row. A click on a tile goes to
    `onChoose`; the editor decides what follows and marks the tile selected. */
class AlgorithmSelector : public juce::Component,
                          public LumoColors,
                          public TooltipTexts
{
public:
    explicit AlgorithmSelector (lumo::HexGridColorManager&);
    ~AlgorithmSelector() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** How a tile comes to be selected. */
    enum class Selection
    {
        raisedAtOnce,     // as the window opens: the other tiles stay as they are
        onlyOneAtOnce,    // the others sink, the tile is raised at once
        onlyOneGradually  // the others sink, the tile rises as the mouse raises it
    };

    /** Marks tile `index` (0 … 3) selected. */
    void select (int index, Selection);

    /** Called with the algorithm index of a clicked tile. */
    std::function<void (int)> onChoose;

    /** The tiles, Hall, Room, Plate, Air. */
    std::array<AlgorithmSelectionPanel*, 4> tiles() noexcept { return { &hallPanel, &roomPanel, &platePanel, &airPanel }; }

    lumo::HexGridColorManager& hexGridColorManager;
    AlgorithmSelectionPanel hallPanel { *this, 0 }, roomPanel { *this, 1 }, platePanel { *this, 2 }, airPanel { *this, 3 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgorithmSelector)
};
