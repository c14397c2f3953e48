#pragma once

#include "AlgorithmSelectionPanel.h"
#include "LumoColors.h"
#include "TooltipTexts.h"

#include <array>

/** A transparent layer over the whole window that holds the four algorithm
    tiles on cells 3 to 6 of the grid's bottom row. */
class AlgorithmSelector : public juce::Component,
                          public LumoColors,
                          public TooltipTexts
{
public:
    AlgorithmSelector (lumo::HexGridColorManager&, MainComponent&);
    ~AlgorithmSelector() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Marks tile `index` selected and raises it at once; other tiles stay as they are. */
    void selectAlgoPanel (int index);

    /** The tiles, Hall, Room, Plate, Air. */
    std::array<AlgorithmSelectionPanel*, 4> tiles() noexcept { return { &hallPanel, &roomPanel, &platePanel, &airPanel }; }

    lumo::HexGridColorManager& hexGridColorManager;
    AlgorithmSelectionPanel hallPanel, roomPanel, platePanel, airPanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgorithmSelector)
};
