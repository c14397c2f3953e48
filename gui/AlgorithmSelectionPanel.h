#pragma once

#include "LumoColors.h"
#include "dsp/ReverbAlgorithm.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AlgorithmSelector;

/** One algorithm tile: a hexagon with the algorithm's name that rises while
    the mouse is over it or while it is selected, and tells its selector when
    it is clicked. An invisible button over the whole tile takes the clicks. */
class AlgorithmSelectionPanel : public juce::Component,
                                public LumoColors,
                                public juce::Timer,
                                public juce::Button::Listener
{
public:
    AlgorithmSelectionPanel (AlgorithmSelector&, ReverbAlgorithm);
    ~AlgorithmSelectionPanel() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    /** Sends the tile back toward its resting offset and clears its selection. */
    void sinkToRest();

    /** Marks the tile selected and raises it: at once, or `gradually` as the
        mouse raises it. */
    void select (bool gradually);

    /** The tile's hexagon at the current offset. */
    juce::Path tileHexagon() const;

    /** The tile's hexagon at a given offset (`restingOffset`, `raisedOffset`). */
    juce::Path tileHexagonAt (float offset) const;

    /** The tile takes the mouse only inside its hexagon, resting or raised
        (so that a tile rising under the pointer keeps it). */
    bool hitTest (int x, int y) override;

    /** The style of the tile's button: draws nothing, the tile paints itself. */
    struct HexLookAndFeel : public juce::LookAndFeel_V4
    {
        HexLookAndFeel() { setColour (juce::Label::textColourId, juce::Colours::white); }
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    };

    HexLookAndFeel hexLookAndFeel;
    AlgorithmSelector& selector;
    const ReverbAlgorithm algorithm;

    const float raisedOffset = 0.0f;
    const float restingOffset = 0.14f;
    float targetOffset = 0.14f, previousOffset = 0.14f, currentOffset = 0.14f;
    const int frameIntervalMs = 30;
    const int fadeDurationMs = 200;
    const float offsetStep = (raisedOffset - restingOffset) / ((float) fadeDurationMs * (float) frameIntervalMs / 1000.0f);

    juce::TextButton button;
    bool selected = false;
    const float tileScale = 0.93f;
    const float tileRadiusFactor = 1.1547005f;
    juce::String algorithmName;
    juce::Font nameFont;
    juce::Colour letteringColour, selectedLetteringColour, dormantColour;
    juce::Colour gradientStartColour, gradientEndColour;

private:
    void startAnimation();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgorithmSelectionPanel)
};
