#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps two full-window layers reachable for the mouse: whichever layer the
    mouse enters on a spot where it has no child of its own goes behind the
    other, so that the other layer's child at that spot gets the mouse. It
    listens to both layers and all their children. */
class MouseOverComponent : public juce::Component
{
public:
    MouseOverComponent (juce::Component& first, juce::Component& second);
    ~MouseOverComponent() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

private:
    juce::Component* first;
    juce::Component* second;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MouseOverComponent)
};
