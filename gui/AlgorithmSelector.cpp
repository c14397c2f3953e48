#include "AlgorithmSelector.h"

#include "HexBackground.h"
#include "HexGridColorManager.h"

AlgorithmSelector::AlgorithmSelector (lumo::HexGridColorManager& manager)
    : hexGridColorManager (manager)
{
    static const char* const names[] { "Hall", "Room", "Plate", "Air" };
    static const HelpTopic helpTopics[] { HelpTopic::hallPanel, HelpTopic::roomPanel, HelpTopic::platePanel, HelpTopic::airPanel };
    size_t i = 0;

    // The layer itself takes no mouse: beside its tiles the pointer reaches
    // the control surface beneath at once, without a second move.
    setInterceptsMouseClicks (false, true);

    for (auto* tile : tiles())
    {
        tile->algorithmName = names[i];
        tile->gradientStartColour = algorithmColors[i].ducking;
        tile->gradientEndColour = algorithmColors[i].tone;
        tile->button.setTooltip (helpText (helpTopics[i]));
        tile->button.setTitle (names[i]);
        tile->setTitle (names[i]);
        addAndMakeVisible (*tile);
        ++i;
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
        tile->setBounds (juce::roundToInt (geo.xOffset + a + (float) (3 + i) * 2.0f * a),
                         juce::roundToInt (geo.yOffset + 5.0f * 1.5f * r - 0.25f * r),
                         juce::roundToInt (2.0f * a), juce::roundToInt (2.0f * r));
        ++i;
    }
}

void AlgorithmSelector::select (int index, Selection selection)
{
    if (index < 0 || index > 3)
        return;

    if (selection != Selection::raisedAtOnce)
        for (auto* tile : tiles())
            tile->sinkToRest();

    tiles()[(size_t) index]->select (selection == Selection::onlyOneGradually);
}
