/*
 * Builds the four tiles in ReverbAlgorithm order and gives each its name, gradient colours and
 * tooltip. It then places the tiles over four cells of the background's hexagon grid and passes
 * selection requests on to them. Layout reads the geometry from the background's latest resized.
 */
#include "AlgorithmSelector.h"

#include "HexBackground.h"
#include "HexGridColorManager.h"
#include "processor/AlgorithmFacts.h"

AlgorithmSelector::AlgorithmSelector (lumo::HexGridColorManager& manager)
    : hexGridColorManager (manager)
{
    // Indexed by each algorithm's index, in the same order as the tiles.
    static const HelpTopic helpTopics[] { HelpTopic::hallPanel, HelpTopic::roomPanel, HelpTopic::platePanel, HelpTopic::airPanel };

    // The layer itself takes no mouse: beside its tiles the pointer reaches
    // the control surface beneath at once, without a second move.
    setInterceptsMouseClicks (false, true);

    for (const auto algorithm : reverbAlgorithm::all)
    {
        const auto i = reverbAlgorithm::indexOf (algorithm);
        const auto* name = AlgorithmFacts::of (algorithm).choiceName;
        auto& tile = tileOf (algorithm);
        tile.algorithmName = name;
        tile.gradientStartColour = algorithmColors[i].ducking;
        tile.gradientEndColour = algorithmColors[i].tone;
        tile.button.setTooltip (helpText (helpTopics[i]));
        tile.button.setTitle (name);
        tile.setTitle (name);
        addAndMakeVisible (tile);
    }
}

AlgorithmSelector::~AlgorithmSelector() = default;

void AlgorithmSelector::resized()
{
    const auto& geo = hexGridColorManager.background->geometry();
    const auto a = geo.innerRadius, r = geo.outerRadius;
    int i = 0;

    for (auto* tile : tiles())
    {
        // Each tile covers the full hexagon of cell (3 + i, 5), 2a wide and 2R high. Row 5 is odd,
        // which is why a is added, and the hexagon reaches 0.25R above its layout box, which is
        // why 0.25R is subtracted.
        tile->setBounds (juce::roundToInt (geo.xOffset + a + (float) (3 + i) * 2.0f * a),
                         juce::roundToInt (geo.yOffset + 5.0f * 1.5f * r - 0.25f * r),
                         juce::roundToInt (2.0f * a), juce::roundToInt (2.0f * r));
        ++i;
    }
}

void AlgorithmSelector::select (ReverbAlgorithm algorithm, Selection selection)
{
    // The chosen tile sinks as well; the select call below then raises it again.
    if (selection != Selection::raisedAtOnce)
        for (auto* tile : tiles())
            tile->sinkToRest();

    tileOf (algorithm).select (selection == Selection::onlyOneGradually);
}
