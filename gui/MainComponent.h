#pragma once

#include "DuckingMeter.h"
#include "HexGridColorManager.h"
#include "KnobTable.h"
#include "LumoButtonComponent.h"
#include "LumoColors.h"
#include "SimpleHorizontalMeter.h"
#include "TooltipTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class LumoVerbAudioProcessor;

/** The layer of the editor that holds every parameter control: the labelled
    knobs of `knobTable`, the ducking-threshold slider, the input and ducking
    meters and five invisible section labels that carry help texts. Most
    controls stand on cells of the hexagon background, and each is bound to its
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
    void setNewAlgorithm (ReverbAlgorithm, bool fromPreset);

    /** Re-binds the knobs that depend on the algorithm, without writing any
        parameter: for an `algorithm` value that came from elsewhere (host
        automation), which brings its own values. */
    void followAlgorithm (ReverbAlgorithm);

    /** The knob of a row of `knobTable`. */
    const Knob& knob (KnobId id) const { return knobs[(size_t) id].component; }

    /** Every knob with its cell, in the order of `knobTable`. */
    struct PlacedKnob { Knob knob; lumo::LumoPoint cell; };
    std::vector<PlacedKnob> knobsWithCells() const;

    LumoVerbAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;

    juce::Label toneLabel, shapeLabel, dampingLabel, modLabel, duckingLabel;

    juce::Slider duckingThresholdSlider;

    std::unique_ptr<Attachment> duckingThresholdAttachment;

    float meterFloorDb = -60.0f;
    SimpleHorizontalMeter inputMeter;
    std::shared_ptr<DuckingMeter> duckingMeter;
    lumo::HexGridColorManager& hexGridColorManager;
    ReverbAlgorithm currentAlgorithm = ReverbAlgorithm::hall;   // whose knobs are bound

    /** The plate edition's surface: the Plate's controls and colours only. */
    bool plateEdition() const;

    /** The algorithm the processor runs (the Plate in the plate edition, which has no `algorithm`). */
    ReverbAlgorithm processorAlgorithm() const;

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

    /** A knob of the table with its binding. */
    struct BoundKnob
    {
        const KnobDefinition& row;
        Knob component;
        std::unique_ptr<Attachment> attachment;
    };

    std::vector<BoundKnob> knobs;

    /** Gives the knob its name, help text and parameter for an algorithm. */
    void bind (BoundKnob&, ReverbAlgorithm);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
