/*
 * Builds and lays out the editor's control layer. The constructor binds each row of `knobTable` to
 * the parameter of the algorithm the processor runs. `resized` places the headings and knobs on
 * hexagon cells taken from the background's geometry and registers each knob with the colour
 * manager under its cell. The timer polls the processor's levels into the two meters.
 * `setNewAlgorithm` writes the `algorithm` parameter and carries the damping knob's position
 * across, while `followAlgorithm` only re-binds; both need `currentAlgorithm` to still name the
 * previously bound algorithm when they are entered.
 */
#include "MainComponent.h"

#include "HexBackground.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    // The section headings are drawn by the background; these invisible labels
    // on their cells carry the sections' help texts.
    struct Heading
    {
        // A pointer to member, so that one static table can name the labels of whichever instance
        // uses it; the constructor and `resized` resolve it with `this->*`.
        juce::Label MainComponent::* label;
        const char* title;
        HelpTopic help;
        // Column and row of the hexagon cell, passed to `roundedCellBox` in `resized`.
        lumo::LumoPoint cell;
    };

    // Built once, on the first call, and shared by the constructor and `resized`, so both walk the
    // same five headings in the same order.
    const std::array<Heading, 5>& headings()
    {
        static const std::array<Heading, 5> table { {
            { &MainComponent::toneLabel,    "Tone",    HelpTopic::toneLabel,    { 5, 2 } },
            { &MainComponent::shapeLabel,   "Shape",   HelpTopic::shapeLabel,   { 6, 2 } },
            { &MainComponent::dampingLabel, "Damping", HelpTopic::dampingLabel, { 7, 2 } },
            { &MainComponent::modLabel,     "Mod",     HelpTopic::modLabel,     { 8, 2 } },
            { &MainComponent::duckingLabel, "Ducking", HelpTopic::duckingLabel, { 9, 2 } },
        } };
        return table;
    }

    // The box's x is a fraction of the window's width, while its y, width and height are fractions
    // of the height, so the box keeps its shape as the window grows; e.g. {0.1, 0.2, 0.15, 0.15}
    // on an 800 by 420 window gives 80, 84, 63, 63. In the plate edition a positive
    // `plateEditionHeight` replaces the height.
    juce::Rectangle<int> boxOnWindow (const KnobDefinition::WindowBox& box, float w, float h, bool plateEdition)
    {
        const auto height = plateEdition && box.plateEditionHeight > 0.0f ? box.plateEditionHeight : box.height;
        return { juce::roundToInt (box.x * w), juce::roundToInt (box.y * h), juce::roundToInt (box.width * h), juce::roundToInt (height * h) };
    }
}

MainComponent::MainComponent (LumoVerbAudioProcessor& p, juce::AudioProcessorValueTreeState& tree, lumo::HexGridColorManager& manager)
    : processor (p), parameters (tree), hexGridColorManager (manager)
{
    // Both meters start at the floor, and the ducking meter's wet scale runs from the floor up to
    // 0 dB.
    meterFloorDb = -60.0f;
    inputMeter.level = meterFloorDb;
    duckingMeter = std::make_shared<DuckingMeter>();
    duckingMeter->wetMinimum = meterFloorDb;
    duckingMeter->wetMaximum = 0.0f;

    // Read once, so that the look and feel, the bar colour and every knob's binding all come from
    // the same algorithm.
    const auto shown = processorAlgorithm();
    setLookAndFeel (hexGridColorManager.knobStyle (shown));
    duckingMeter->barColour = algorithmColors[reverbAlgorithm::indexOf (shown)].shape;

    startTimer (41);

    // The layer itself takes no mouse: between its controls the pointer
    // reaches the tiles at once, without a second move.
    setInterceptsMouseClicks (false, true);

    for (const auto& heading : headings())
    {
        auto& label = this->*heading.label;
        label.setTitle (heading.title);
        label.setTooltip (helpText (heading.help));
        addAndMakeVisible (label);
    }

    // Each knob shows its parameter's unit after the value, set when it is bound.
    knobs.reserve (knobTable().size());

    for (const auto& row : knobTable())
    {
        // `knob (KnobId)` indexes `knobs` directly, so rows must arrive in `KnobId` order; a row
        // out of order fails here in debug builds.
        jassert (knobs.size() == (size_t) row.id);   // `knob (KnobId)` finds a knob by its row
        // The attachment starts empty; `bind` creates it just below.
        knobs.push_back ({ row, std::make_shared<LumoButtonComponent> (row.name, std::string()), nullptr });
        auto& k = knobs.back();
        k.component->labelHeightFactor = row.proportions.labelHeight;
        k.component->textBoxHeightFactor = row.proportions.textBoxHeight;
        k.component->textBoxWidthFactor = row.proportions.textBoxWidth;
        addAndMakeVisible (*k.component);
        bind (k, shown);
    }

    // Set only after binding: `setNewAlgorithm` reads it as the algorithm being left, to find the
    // damping parameter to carry from.
    currentAlgorithm = shown;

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
    // The threshold slider stays on `duckingAmount` whatever the algorithm, so it is attached once
    // and never re-bound.
    duckingThresholdAttachment = std::make_unique<Attachment> (parameters, "duckingAmount", duckingThresholdSlider);
    duckingThresholdSlider.setTooltip (helpText (HelpTopic::duckingThresholdSlider));
    duckingMeter->setTooltip (helpText (HelpTopic::duckingMeter));
}

MainComponent::~MainComponent()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void MainComponent::bind (BoundKnob& k, ReverbAlgorithm algorithm)
{
    const auto onPlate = algorithm == ReverbAlgorithm::plate;
    const auto& row = k.row;
    // Each row holds one parameter ID per algorithm, indexed by the algorithm's position.
    const auto* parameterId = row.parameterIds[reverbAlgorithm::indexOf (algorithm)];

    // On the plate a row may override its name and help; rows without `plateName` or `plateHelp`
    // keep the common ones.
    const auto* name = onPlate && row.plateName != nullptr ? row.plateName : row.name;
    k.component->label.setText (name, juce::dontSendNotification);
    k.component->slider.setTitle (name);
    k.component->slider.setTooltip (helpText (onPlate && row.plateHelp.has_value() ? *row.plateHelp : row.help));

    // The old attachment goes first, so the knob is never tied to two parameters; the new one is
    // created after the unit suffix is set.
    k.attachment.reset();
    k.component->slider.setTextValueSuffix (processor.getParameterHandler().getUnit (parameterId));

    // An ID that the tree does not know leaves the knob with no attachment, showing only its name,
    // help and unit.
    if (parameters.getParameter (parameterId) != nullptr)
        k.attachment = std::make_unique<Attachment> (parameters, parameterId, k.component->slider);
}

bool MainComponent::plateEdition() const
{
    return processor.getEdition().plateOnly;
}

ReverbAlgorithm MainComponent::processorAlgorithm() const
{
    // The plate edition answers without looking at `algorithm`.
    if (plateEdition())
        return ReverbAlgorithm::plate;

    const auto* algorithm = parameters.getRawParameterValue ("algorithm");
    // The stored value is snapped to the nearest algorithm; if the tree has no `algorithm`
    // parameter, the answer is hall.
    return algorithm != nullptr ? reverbAlgorithm::nearestTo (algorithm->load()) : ReverbAlgorithm::hall;
}

std::vector<MainComponent::PlacedKnob> MainComponent::knobsWithCells() const
{
    std::vector<PlacedKnob> placed;

    // Copies each knob's shared pointer with its cell, in table order.
    for (const auto& k : knobs)
        placed.push_back ({ k.component, k.row.cell });

    return placed;
}

void MainComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto& geo = hexGridColorManager.background->geometry();
    const auto box = [&geo] (int c, int r) { return geo.roundedCellBox (c, r); };

    for (const auto& heading : headings())
        (this->*heading.label).setBounds (box (heading.cell.x, heading.cell.y));

    for (const auto& k : knobs)
    {
        const auto cell = k.row.cell;
        // Rows flagged `onWindow` are placed by window fractions (`boxOnWindow`); every other row
        // fills its hexagon cell.
        k.component->setBounds (k.row.onWindow ? boxOnWindow (k.row.box, w, h, plateEdition()) : box (cell.x, cell.y));
        // The colour manager finds the knob by its cell; the registration is repeated on every
        // resize.
        hexGridColorManager.cellMap.emplace (cell, k.component);
    }

    // The ducking meter's left edge, rounded to a whole pixel so that the input meter and slider
    // placed from it line up.
    const auto x = (float) juce::roundToInt (geo.xOffset + geo.innerRadius + 9.0f * geo.columnStep);
    const auto meterTop = geo.meterTop (getHeight());
    const auto mh = HexGeometry::meterHeight (getHeight());
    duckingMeter->setBounds (juce::roundToInt (x), juce::roundToInt (meterTop), juce::roundToInt (0.02f * w), juce::roundToInt (mh));
    hexGridColorManager.cellMap.emplace (lumo::LumoPoint { 9, 3 }, duckingMeter);

    // The input meter, 0.006 w wide, stands left of the ducking meter with a gap of 0.8 of its
    // width (0.02 w); at w = 800 that puts it 12.8 + 4.8 = 17.6 px left of x.
    const auto xm = x - 0.8f * 0.02f * w - 0.006f * w;
    inputMeter.setBounds (juce::roundToInt (xm), juce::roundToInt (meterTop), juce::roundToInt (0.006f * w), juce::roundToInt (mh));

    // The meters take 85 % of the slider's height, and the slider is shifted up by half the
    // difference so both are centred on each other; e.g. mh = 170 gives hs = 200 and a top 15 px
    // above the meters. The slider sits left of the input meter and overlaps a third of its width.
    const auto hs = mh / 0.85f;
    duckingThresholdSlider.setBounds (juce::roundToInt (xm - 0.022f * w + 0.33f * 0.006f * w),
                                      juce::roundToInt (meterTop - (hs - mh) / 2.0f),
                                      juce::roundToInt (0.022f * w), juce::roundToInt (hs));
    // A drag of one meter height sweeps the whole threshold range; the minimum of one pixel keeps
    // the sensitivity positive on a tiny window.
    duckingThresholdSlider.setMouseDragSensitivity (juce::jmax (1, (int) mh));
}

void MainComponent::timerCallback()
{
    const auto stereo = processor.isStereoInput();

    // For a stereo input each meter shows the louder of the two channels; the ducking gain is
    // always read from channel 0.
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

void MainComponent::setNewAlgorithm (ReverbAlgorithm algorithm, bool fromPreset)
{
    // The write is wrapped in a gesture so the host records it as a single change; its echo comes
    // back through the editor's parameter follower.
    if (auto* choice = parameters.getParameter ("algorithm"))
    {
        choice->beginChangeGesture();
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) reverbAlgorithm::indexOf (algorithm)));
        choice->endChangeGesture();
    }

    // Both damping IDs are read before `followAlgorithm` overwrites `currentAlgorithm`; afterwards
    // the old ID could no longer be found.
    const auto& dampingIds = knobTable()[(size_t) KnobId::dampingFrequency].parameterIds;
    const auto oldId = juce::String (dampingIds[reverbAlgorithm::indexOf (currentAlgorithm)]);
    const auto newId = juce::String (dampingIds[reverbAlgorithm::indexOf (algorithm)]);

    // After a preset load, the preset's own damping value stands and nothing is carried.
    if (fromPreset)
    {
        followAlgorithm (algorithm);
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
        // The carry counts as untouched when the value last written still sits in the parameter
        // being left. Example: hall reads 4000 Hz and is carried to the plate, which snaps it to
        // 3990 Hz. If the user goes straight back, the plate is untouched, hall is the origin, and
        // it gets 4000 Hz back instead of a value read from 3990's position.
        const auto untouched = carriedDamping.valid && carriedDamping.lastWrittenId == oldId
                               && oldValue == carriedDamping.lastWrittenValue;

        if (! untouched)
            carriedDamping = { true, oldParameter->getValue(), oldId, oldValue, {}, 0.0f };
    }

    // Re-binding comes before the write, so the knob's new attachment picks up the carried value.
    followAlgorithm (algorithm);

    if (newParameter != nullptr && carriedDamping.valid)
    {
        // The parameter the carry started from gets its exact value back; any other parameter is
        // set from the carried position.
        const auto value = newId == carriedDamping.originId ? carriedDamping.originValue
                                                            : newParameter->convertFrom0to1 (carriedDamping.position);
        newParameter->beginChangeGesture();
        newParameter->setValueNotifyingHost (newParameter->convertTo0to1 (value));
        newParameter->endChangeGesture();

        carriedDamping.lastWrittenId = newId;
        // Read back after the write, in the parameter's own snapped units, so that the equality
        // test above matches exactly while the knob is left alone.
        carriedDamping.lastWrittenValue = newParameter->convertFrom0to1 (newParameter->getValue());
    }
}

void MainComponent::followAlgorithm (ReverbAlgorithm algorithm)
{
    currentAlgorithm = algorithm;

    // Only rows flagged `followsAlgorithm` change parameter; the others keep the binding the
    // constructor gave them.
    for (auto& k : knobs)
        if (k.row.followsAlgorithm)
            bind (k, algorithm);
}
