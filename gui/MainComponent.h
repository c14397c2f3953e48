#pragma once

#include "DuckingMeter.h"
#include "HexGridColorManager.h"
#include "LumoButtonComponent.h"
#include "LumoColors.h"
#include "SimpleHorizontalMeter.h"
#include "TooltipTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

class LumoVerbAudioProcessor;

/** The layer of the editor that holds every parameter control: thirteen
    labelled knobs, the ducking-threshold slider, the input and ducking meters
    and five invisible section labels that carry help texts. Most controls
    stand on cells of the hexagon background, and each is bound to its
    parameter. Polls the processor's meter values 24 times a second. */
class MainComponent : public juce::Component,
                      public juce::Timer,
                      public LumoColors,
                      public TooltipTexts
{
public:
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using Knob = std::shared_ptr<LumoButtonComponent>;

    MainComponent (LumoVerbAudioProcessor&, juce::AudioProcessorValueTreeState&, lumo::HexGridColorManager&);
    ~MainComponent() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void timerCallback() override;

    /** Sets `algorithm` and re-binds the knobs that depend on it. After a
        preset load (`fromPreset`) the damping-frequency knob takes the
        preset's value; otherwise it keeps its position on the new
        algorithm's parameter. */
    void setNewAlgorithm (int algorithmIndex, bool fromPreset);

    /** Re-binds the knobs that depend on the algorithm, without writing any
        parameter: for an `algorithm` value that came from elsewhere (host
        automation), which brings its own values. */
    void followAlgorithm (int algorithmIndex);

    /** Every knob with its cell, in construction order. */
    struct PlacedKnob { Knob knob; lumo::LumoPoint cell; };
    std::vector<PlacedKnob> knobsWithCells() const;

    LumoVerbAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::map<int, std::string> dampingFrequencyIds;

    juce::Label toneLabel, shapeLabel, dampingLabel, modLabel, duckingLabel;

    Knob mixKnob, decayKnob, dampingFrequencyKnob, preDelayKnob, dampingIntensityKnob, diffusionKnob, sizeKnob,
         modulationFrequencyKnob, modulationWidthKnob, lowCutKnob, highCutKnob, tiltKnob, duckingSpeedKnob;

    juce::Slider duckingThresholdSlider;

    std::unique_ptr<Attachment> mixAttachment, decayAttachment, dampingFrequencyAttachment, preDelayAttachment,
                                dampingIntensityAttachment, diffusionAttachment, sizeAttachment,
                                modulationFrequencyAttachment, modulationWidthAttachment, lowCutAttachment,
                                highCutAttachment, tiltAttachment, duckingSpeedAttachment, duckingThresholdAttachment;

    float meterFloorDb = -60.0f;
    SimpleHorizontalMeter inputMeter;
    std::shared_ptr<DuckingMeter> duckingMeter;
    lumo::HexGridColorManager& hexGridColorManager;
    int currentAlgorithmKey = 1;

    /** The plate edition's surface: the Plate's controls and colours only. */
    bool plateEdition() const;

private:
    /** The damping knob's position as carried from one algorithm to the next:
        the position, the parameter it was first read from with its value
        there, and the value last written by a carry. */
    struct CarriedDamping
    {
        bool valid = false;
        float position = 0.0f;
        juce::String originId;
        float originValue = 0.0f;
        juce::String lastWrittenId;
        float lastWrittenValue = 0.0f;
    };

    CarriedDamping carriedDamping;

    void attach (std::unique_ptr<Attachment>&, const Knob&, const juce::String& parameterId);
    void setKnobHelp (const Knob&, const std::string& key);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
