#include "MainComponent.h"

#include "HexBackground.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <iostream>

MainComponent::MainComponent (LumoVerbAudioProcessor& p, juce::AudioProcessorValueTreeState& tree, lumo::HexGridColorManager& manager)
    : processor (p), parameters (tree), hexGridColorManager (manager)
{
    dampingFrequencyIds = { { 1, "dampingFreq_hall" }, { 2, "dampingFreq_room_tl" },
                            { 3, "dampingFreq_plate" }, { 4, "dampingFreq_ambience" } };

    // Each knob shows its parameter's unit after the value, set when it is bound.
    auto make = [] (const char* name) { return std::make_shared<LumoButtonComponent> (name, std::string()); };
    mixKnob                 = make ("Mix");
    decayKnob               = make ("Decay");
    dampingFrequencyKnob    = make ("Frequency");
    preDelayKnob            = make ("PreDelay");
    dampingIntensityKnob    = make ("Intensity");
    diffusionKnob           = make ("Diffusion");
    sizeKnob                = make ("Size");
    modulationFrequencyKnob = make ("Rate");
    modulationWidthKnob     = make ("Depth");
    lowCutKnob              = make ("Low Cut");
    highCutKnob             = make ("High Cut");
    tiltKnob                = make ("Tilt");
    duckingSpeedKnob        = make ("Speed");

    meterFloorDb = -60.0f;
    inputMeter.level = meterFloorDb;
    duckingMeter = std::make_shared<DuckingMeter>();
    duckingMeter->wetMinimum = meterFloorDb;
    duckingMeter->wetMaximum = 0.0f;

    // The plate edition has no `algorithm` parameter: its surface is the Plate's for good.
    const auto* algorithm = parameters.getRawParameterValue ("algorithm");
    const auto index = plateEdition() ? 2 : (algorithm != nullptr ? (int) algorithm->load() : 0);

    if (index >= 0 && index <= 3)
    {
        setLookAndFeel (hexGridColorManager.knobStyle ((size_t) index));
        duckingMeter->barColour = algorithmColors[(size_t) index]["shape"];
    }
    else
    {
        std::cout << "Value is out of range." << std::endl;
    }

    startTimer (41);

    // The layer itself takes no mouse: between its controls the pointer
    // reaches the tiles at once, without a second move.
    setInterceptsMouseClicks (false, true);

    const std::pair<juce::Label*, const char*> sectionLabels[] {
        { &toneLabel, "Tone" }, { &shapeLabel, "Shape" }, { &dampingLabel, "Damping" }, { &modLabel, "Mod" }, { &duckingLabel, "Ducking" }
    };

    for (auto [label, title] : sectionLabels)
    {
        label->setTitle (title);
        addAndMakeVisible (*label);
    }

    toneLabel.setTooltip (helpText ("toneLabel"));
    shapeLabel.setTooltip (helpText ("shapeLabel"));
    dampingLabel.setTooltip (helpText ("dampingLabel"));
    modLabel.setTooltip (helpText ("modLabel"));
    duckingLabel.setTooltip (helpText ("duckingLabel"));

    decayKnob->labelHeightFactor = 0.12f;
    decayKnob->textBoxHeightFactor = 0.1f;
    decayKnob->textBoxWidthFactor = 0.28f;
    attach (decayAttachment, decayKnob, "decay");

    mixKnob->labelHeightFactor = 0.18f;
    mixKnob->textBoxHeightFactor = 0.15f;
    mixKnob->textBoxWidthFactor = 0.5f;
    attach (mixAttachment, mixKnob, "mix");

    attach (dampingFrequencyAttachment, dampingFrequencyKnob, plateEdition() ? "dampingFreq_plate" : "dampingFreq_hall");

    preDelayKnob->labelHeightFactor = 0.18f;
    preDelayKnob->textBoxHeightFactor = 0.15f;
    preDelayKnob->textBoxWidthFactor = 0.4f;
    attach (preDelayAttachment, preDelayKnob, "predelayMs");

    attach (dampingIntensityAttachment, dampingIntensityKnob, "dampingIntensity");
    attach (diffusionAttachment, diffusionKnob, "diffusion");
    attach (sizeAttachment, sizeKnob, "size");
    attach (modulationFrequencyAttachment, modulationFrequencyKnob, "modulationFrequency");
    attach (modulationWidthAttachment, modulationWidthKnob, "modulationWidth");
    attach (highCutAttachment, highCutKnob, "highCut");
    attach (lowCutAttachment, lowCutKnob, "lowCut");
    attach (tiltAttachment, tiltKnob, "tilt");
    attach (duckingSpeedAttachment, duckingSpeedKnob, "duckingSpeed");

    currentAlgorithmKey = index + 1;

    inputMeter.setTitle ("Input level");
    addAndMakeVisible (inputMeter);
    duckingMeter->setName ("duckingMeter");
    duckingMeter->setTitle ("Ducking meter");
    addAndMakeVisible (*duckingMeter);

    duckingThresholdSlider.setSliderStyle (juce::Slider::LinearVertical);
    duckingThresholdSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    duckingThresholdSlider.setSliderSnapsToMousePosition (false);
    duckingThresholdSlider.setName ("Threshold");
    duckingThresholdSlider.setTitle ("Threshold");
    addAndMakeVisible (duckingThresholdSlider);
    duckingThresholdAttachment = std::make_unique<Attachment> (parameters, "duckingAmount", duckingThresholdSlider);

    setKnobHelp (mixKnob, "mixKnob");
    setKnobHelp (decayKnob, "decayKnob");
    setKnobHelp (dampingFrequencyKnob, "dampingFrequencyKnob");
    setKnobHelp (preDelayKnob, "preDelayKnob");
    setKnobHelp (dampingIntensityKnob, "dampingIntensityKnob");
    setKnobHelp (diffusionKnob, "diffusionKnob");
    setKnobHelp (sizeKnob, "sizeKnobRooms");
    setKnobHelp (modulationFrequencyKnob, "modulationFrequencyKnob");
    setKnobHelp (modulationWidthKnob, "modulationWidthKnob");
    setKnobHelp (lowCutKnob, "lowCutKnob");
    setKnobHelp (highCutKnob, "highCutKnob");
    setKnobHelp (tiltKnob, "tiltKnob");
    setKnobHelp (duckingSpeedKnob, "duckingSpeedKnob");
    duckingThresholdSlider.setTooltip (helpText ("duckingThresholdSlider"));
    duckingMeter->setTooltip (helpText ("duckingMeter"));
}

MainComponent::~MainComponent()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void MainComponent::attach (std::unique_ptr<Attachment>& attachment, const Knob& knob, const juce::String& parameterId)
{
    if (knob->getParentComponent() != this)
        addAndMakeVisible (*knob);

    attachment.reset();
    knob->slider.setTextValueSuffix (processor.getParameterHandler().getUnit (parameterId.toStdString()));

    if (parameters.getParameter (parameterId) != nullptr)
        attachment = std::make_unique<Attachment> (parameters, parameterId, knob->slider);
}

bool MainComponent::plateEdition() const
{
    return processor.getEdition().plateOnly;
}

void MainComponent::setKnobHelp (const Knob& knob, const std::string& key)
{
    knob->slider.setTooltip (helpText (key));
}

std::vector<MainComponent::PlacedKnob> MainComponent::knobsWithCells() const
{
    return { { mixKnob, { 1, 2 } },                  { decayKnob, { 2, 3 } },
             { dampingFrequencyKnob, { 6, 3 } },     { preDelayKnob, { 2, 2 } },
             { dampingIntensityKnob, { 6, 4 } },     { diffusionKnob, { 5, 4 } },
             { sizeKnob, { 5, 3 } },                 { modulationFrequencyKnob, { 7, 4 } },
             { modulationWidthKnob, { 7, 3 } },      { lowCutKnob, { 4, 4 } },
             { highCutKnob, { 4, 3 } },              { tiltKnob, { 4, 2 } },
             { duckingSpeedKnob, { 8, 4 } } };
}

void MainComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto& geo = hexGridColorManager.background->geometry();
    const auto box = [&geo] (int c, int r) { return geo.roundedCellBox (c, r); };

    toneLabel.setBounds (box (5, 2));
    shapeLabel.setBounds (box (6, 2));
    dampingLabel.setBounds (box (7, 2));
    modLabel.setBounds (box (8, 2));
    duckingLabel.setBounds (box (9, 2));

    for (const auto& [knob, cell] : knobsWithCells())
    {
        if (knob == mixKnob)
            knob->setBounds (0, juce::roundToInt (0.17f * h), juce::roundToInt (0.34f * h), juce::roundToInt (0.34f * h));
        else if (knob == preDelayKnob)
            knob->setBounds (juce::roundToInt (0.193f * w), juce::roundToInt (0.165f * h), juce::roundToInt (0.25f * h), juce::roundToInt (0.25f * h));
        else if (knob == decayKnob)
            knob->setBounds (juce::roundToInt (0.07f * w), juce::roundToInt (0.42f * h), juce::roundToInt (0.56f * h),
                             juce::roundToInt ((plateEdition() ? 0.54f : 0.56f) * h)); // the plate window is lower
        else
            knob->setBounds (box (cell.x, cell.y));

        hexGridColorManager.cellMap.emplace (cell, knob);
    }

    const auto x = (float) juce::roundToInt (geo.xOffset + geo.innerRadius + 9.0f * geo.columnStep);
    const auto meterTop = geo.meterTop (getHeight());
    const auto mh = HexGeometry::meterHeight (getHeight());
    duckingMeter->setBounds (juce::roundToInt (x), juce::roundToInt (meterTop), juce::roundToInt (0.02f * w), juce::roundToInt (mh));
    hexGridColorManager.cellMap.emplace (lumo::LumoPoint { 9, 3 }, duckingMeter);

    const auto xm = x - 0.8f * 0.02f * w - 0.006f * w;
    inputMeter.setBounds (juce::roundToInt (xm), juce::roundToInt (meterTop), juce::roundToInt (0.006f * w), juce::roundToInt (mh));

    const auto hs = mh / 0.85f;
    duckingThresholdSlider.setBounds (juce::roundToInt (xm - 0.022f * w + 0.33f * 0.006f * w),
                                      juce::roundToInt (meterTop - (hs - mh) / 2.0f),
                                      juce::roundToInt (0.022f * w), juce::roundToInt (hs));
    duckingThresholdSlider.setMouseDragSensitivity (juce::jmax (1, (int) mh));
}

void MainComponent::timerCallback()
{
    const auto stereo = processor.isStereoInput();

    const auto input = stereo ? juce::jmax (processor.getInputLevelDb (0), processor.getInputLevelDb (1))
                              : processor.getInputLevelDb (0);
    const auto wet = stereo ? juce::jmax (processor.getWetLevelDb (0), processor.getWetLevelDb (1))
                            : processor.getWetLevelDb (0);
    const auto gain = processor.getDuckingGainDb (0);

    // A meter whose value has not moved (no audio, or a steady level) is not
    // painted again.
    if (input != inputMeter.level)
    {
        inputMeter.level = input;
        inputMeter.repaint();
    }

    if (wet != duckingMeter->wetLevel || gain != duckingMeter->duckingGain)
    {
        duckingMeter->wetLevel = wet;
        duckingMeter->duckingGain = gain;
        duckingMeter->repaint();
    }
}

void MainComponent::setNewAlgorithm (int algorithmIndex, bool fromPreset)
{
    if (auto* algorithm = parameters.getParameter ("algorithm"))
    {
        algorithm->beginChangeGesture();
        algorithm->setValueNotifyingHost ((float) algorithmIndex / 3.0f);
        algorithm->endChangeGesture();
    }

    const auto oldId = juce::String (dampingFrequencyIds[currentAlgorithmKey]);
    const auto newId = juce::String (dampingFrequencyIds[algorithmIndex + 1]);

    if (fromPreset)
    {
        followAlgorithm (algorithmIndex);
        return;
    }

    // Carry the knob's position over to the new algorithm's damping parameter.
    // Each parameter keeps to its 10 Hz steps, so a position read back from
    // a carried value would drift a step at a time; while the knob is not
    // moved, the position first carried is carried on, and the parameter it
    // came from gets its own value back.
    auto* oldParameter = parameters.getParameter (oldId);
    auto* newParameter = parameters.getParameter (newId);

    if (oldParameter != nullptr)
    {
        const auto oldValue = oldParameter->convertFrom0to1 (oldParameter->getValue());
        const auto untouched = carriedDamping.valid && carriedDamping.lastWrittenId == oldId
                               && oldValue == carriedDamping.lastWrittenValue;

        if (! untouched)
            carriedDamping = { true, oldParameter->getValue(), oldId, oldValue, {}, 0.0f };
    }

    followAlgorithm (algorithmIndex);

    if (newParameter != nullptr && carriedDamping.valid)
    {
        const auto value = newId == carriedDamping.originId ? carriedDamping.originValue
                                                            : newParameter->convertFrom0to1 (carriedDamping.position);
        newParameter->beginChangeGesture();
        newParameter->setValueNotifyingHost (newParameter->convertTo0to1 (value));
        newParameter->endChangeGesture();

        carriedDamping.lastWrittenId = newId;
        carriedDamping.lastWrittenValue = newParameter->convertFrom0to1 (newParameter->getValue());
    }
}

void MainComponent::followAlgorithm (int algorithmIndex)
{
    currentAlgorithmKey = algorithmIndex + 1;
    attach (dampingFrequencyAttachment, dampingFrequencyKnob, juce::String (dampingFrequencyIds[currentAlgorithmKey]));

    if (currentAlgorithmKey == 3)
    {
        setKnobHelp (sizeKnob, "sizeKnobPlate");
        diffusionKnob->label.setText ("Character", juce::dontSendNotification);
        diffusionKnob->slider.setTitle ("Character");
        setKnobHelp (diffusionKnob, "characterKnob");
        attach (diffusionAttachment, diffusionKnob, "character");
    }
    else
    {
        setKnobHelp (sizeKnob, "sizeKnobRooms");
        diffusionKnob->label.setText ("Diffusion", juce::dontSendNotification);
        diffusionKnob->slider.setTitle ("Diffusion");
        setKnobHelp (diffusionKnob, "diffusionKnob");
        attach (diffusionAttachment, diffusionKnob, "diffusion");
    }

    attach (decayAttachment, decayKnob, "decay");
    attach (sizeAttachment, sizeKnob, "size");
}
