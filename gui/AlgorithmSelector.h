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

    /** Marks an algorithm's tile selected. */
    void select (ReverbAlgorithm, Selection);

    /** Called with the algorithm of a clicked tile. */
    std::function<void (ReverbAlgorithm)> onChoose;

    /** The tiles, in the order of ReverbAlgorithm: Hall, Room, Plate, Air. */
    std::array<AlgorithmSelectionPanel*, reverbAlgorithm::count> tiles() noexcept { return { &hallPanel, &roomPanel, &platePanel, &airPanel }; }

    AlgorithmSelectionPanel& tileOf (ReverbAlgorithm algorithm) noexcept { return *tiles()[reverbAlgorithm::indexOf (algorithm)]; }

    lumo::HexGridColorManager& hexGridColorManager;
    AlgorithmSelectionPanel hallPanel { *this, ReverbAlgorithm::hall }, roomPanel { *this, ReverbAlgorithm::room },
                            platePanel { *this, ReverbAlgorithm::plate }, airPanel { *this, ReverbAlgorithm::ambience };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgorithmSelector)
};
