#pragma once

#include <juce_core/juce_core.h>

/** The controls, sections and buttons of the editor that explain themselves in help mode. */
enum class HelpTopic
{
    helpModeButton,
    hallPanel,
    roomPanel,
    platePanel,
    airPanel,
    mixKnob,
    decayKnob,
    preDelayKnob,
    toneLabel,
    tiltKnob,
    highCutKnob,
    lowCutKnob,
    shapeLabel,
    sizeKnobRooms,
    sizeKnobPlate,
    diffusionKnob,
    characterKnob,
    dampingLabel,
    dampingFrequencyKnob,
    dampingIntensityKnob,
    modLabel,
    modulationFrequencyKnob,
    modulationWidthKnob,
    duckingLabel,
    duckingThresholdSlider,
    duckingMeter,
    duckingSpeedKnob,
    presetList,
    savePreset,
    deletePreset,
    previousPreset,
    nextPreset
};

/** The help texts of the editor, by topic. A topic is an enumerator, so a
    misspelt one does not compile, and every topic has its text (the compiler
    warns of a topic left out of `helpText`). Components that set tooltips
    inherit this for the short name. */
struct TooltipTexts
{
    static juce::String helpText (HelpTopic);
};
