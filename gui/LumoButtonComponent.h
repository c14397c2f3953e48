#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

/** A labelled knob: the name above, the knob, and an editable value box
    below it. */
class LumoButtonComponent : public juce::Component
{
public:
    LumoButtonComponent (std::string name, std::string suffix);
    ~LumoButtonComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** The knob takes the mouse only on what it draws of itself: the knob's
        circle and the value box. The rest of its rectangle (the corners
        around the circle, the name above) lets the mouse through to whatever
        lies beneath, such as a neighbouring tile. */
    bool hitTest (int x, int y) override;

    /** The knob's circle in this component's coordinates, as its style draws it. */
    juce::Rectangle<float> knobCircle();

    juce::Slider slider;
    juce::Label label;

    float labelHeightFactor = 0.23f;
    float textBoxHeightFactor = 0.2f;
    float textBoxWidthFactor = 0.75f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoButtonComponent)
};
