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

    juce::Slider slider;
    juce::Label label;

    float labelHeightFactor = 0.23f;
    float textBoxHeightFactor = 0.2f;
    float textBoxWidthFactor = 0.75f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoButtonComponent)
};
