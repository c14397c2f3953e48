#include "PluginEditor.h"

#include "EditorResources.h"
#include "processor/PluginProcessor.h"

LumoVerbAudioProcessorEditor::CustomFontLookAndFeel::CustomFontLookAndFeel()
    : regularTypeface (juce::Typeface::createSystemTypefaceFor (EditorResources::LeagueSpartanRegular_otf,
                                                                (size_t) EditorResources::LeagueSpartanRegular_otfSize)),
      boldTypeface (juce::Typeface::createSystemTypefaceFor (EditorResources::LeagueSpartanBold_otf,
                                                             (size_t) EditorResources::LeagueSpartanBold_otfSize))
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);

    // Fonts resolved before now would keep the system's faces.
    juce::Typeface::clearTypefaceCache();
}

LumoVerbAudioProcessorEditor::CustomFontLookAndFeel::~CustomFontLookAndFeel()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr LumoVerbAudioProcessorEditor::CustomFontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    const auto style = juce::StringArray::fromTokens (font.getTypefaceStyle(), " ", {});

    if (style.contains ("Bold", true))
        return juce::Font (boldTypeface).getTypefacePtr();

    return juce::Font (regularTypeface).getTypefacePtr();
}

//==============================================================================
LumoVerbAudioProcessorEditor::LumoVerbAudioProcessorEditor (LumoVerbAudioProcessor& p,
                                                            juce::AudioProcessorValueTreeState& tree,
                                                            Service::PresetManager&)
    : AudioProcessorEditor (p),
      processor (p),
      hexGridColorManager (10, 6, hexBackground),
      hexBackground (10, 6, hexRadiusFactor,
                     juce::ImageCache::getFromMemory (EditorResources::LumoVerb_png, EditorResources::LumoVerb_pngSize)),
      mainComponent (p, tree, hexGridColorManager),
      algorithmSelector (hexGridColorManager, mainComponent),
      mouseOverComponent (mainComponent, algorithmSelector),
      parameters (tree)
{
    const auto index = currentAlgorithmIndex();

    if (index >= 0 && index <= 3)
    {
        hexBackground.gradientColour = hexGridColorManager.algorithmColors[(size_t) index]["gradient"];
        hexGridColorManager.showGridImmediately ((size_t) index);
    }

    algorithmSelector.selectAlgoPanel (index);
    mainComponent.setNewAlgorithm (index, false);

    addAndMakeVisible (hexBackground);
    addAndMakeVisible (mouseOverComponent);
    addAndMakeVisible (mainComponent);
    addAndMakeVisible (algorithmSelector);
    addAndMakeVisible (helpModeToggle);

    mainComponent.addMouseListener (&mouseOverComponent, true);
    algorithmSelector.addMouseListener (&mouseOverComponent, true);

    helpModeToggle.addListener (this);
    helpModeToggle.setClickingTogglesState (true);
    helpModeToggle.setLookAndFeel (&helpModeLookAndFeel);
    helpModeToggle.setTooltip (helpText ("helpModeButton"));
    helpModeToggle.setTitle ("Help mode");

    logoButton.setLookAndFeel (&helpModeLookAndFeel);
    logoButton.setTitle ("About LumoVerb");
    addAndMakeVisible (logoButton);
    logoButton.addListener (this);

    infoOverlay = std::make_unique<InfoOverlay>();
    infoOverlay->wrapperType = (int) processor.wrapperType;
    addChildComponent (*infoOverlay);

    presetBarEvents.addChangeListener (this);

    if (auto* algorithm = parameters.getParameter ("algorithm"))
        algorithmFollower = std::make_unique<juce::ParameterAttachment> (*algorithm, [this] (float value)
        {
            algorithmChangedElsewhere (juce::roundToInt (value));
        });

    const auto ratio = defaultWidth / defaultHeight;
    setResizeLimits ((int) minimumWidth, (int) (minimumWidth / ratio), (int) maximumWidth, (int) (maximumWidth / ratio));

    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio (ratio);

    setSize ((int) defaultWidth, (int) defaultHeight);

    const auto fixedSize = processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit
                        || processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3;
    setResizable (! fixedSize, ! fixedSize);
}

LumoVerbAudioProcessorEditor::~LumoVerbAudioProcessorEditor()
{
    algorithmFollower.reset();
    setLookAndFeel (nullptr);
    helpModeToggle.setLookAndFeel (nullptr);
    logoButton.setLookAndFeel (nullptr);
    helpModeToggle.removeListener (this);
    mainComponent.removeMouseListener (&mouseOverComponent);
    algorithmSelector.removeMouseListener (&mouseOverComponent);
    logoButton.removeListener (this);
    presetBarEvents.removeAllChangeListeners();
    infoOverlay.reset();
    tooltipWindow.reset();
}

int LumoVerbAudioProcessorEditor::currentAlgorithmIndex() const
{
    const auto* algorithm = parameters.getRawParameterValue ("algorithm");
    return algorithm != nullptr ? (int) algorithm->load() : 0;
}

void LumoVerbAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

juce::Rectangle<int> LumoVerbAudioProcessorEditor::presetBarBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    return { juce::roundToInt (0.035f * h), juce::roundToInt (0.035f * h), juce::roundToInt (0.4f * w), juce::roundToInt (0.09f * h) };
}

void LumoVerbAudioProcessorEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto wf = (float) w, hf = (float) h;

    hexBackground.setBounds (0, 0, w, h);
    mainComponent.setBounds (0, 0, w, h);
    algorithmSelector.setBounds (0, 0, w, h);

    helpModeToggle.setBounds (juce::roundToInt (0.02f * hf), juce::roundToInt (hf - 0.1f * hf - 0.02f * hf),
                              juce::roundToInt (0.1f * hf), juce::roundToInt (0.1f * hf));

    const auto m = (int) (wf * 0.005f);
    logoButton.setBounds (w - w * 24 / 100 + m, h - h / 24 - m, w * 24 / 100, h / 24);

    // Over the four tiles' cells, so that the mouse reaching a tile is seen.
    const auto& geo = hexBackground.geometry();
    const auto a = geo.innerRadius, rowStep = geo.rowStep;
    const juce::Point<int> from (juce::roundToInt (3.0f * 2.0f * a + geo.xOffset + a), juce::roundToInt (5.0f * rowStep + geo.yOffset));
    const juce::Point<int> to (juce::roundToInt (6.0f * 2.0f * a + geo.xOffset + a) + juce::roundToInt (2.0f * a),
                               juce::roundToInt (5.0f * rowStep + geo.yOffset) + juce::roundToInt (rowStep));
    mouseOverComponent.setBounds (juce::Rectangle<int> (from, to));

    if (infoOverlay != nullptr)
        infoOverlay->setBounds (0, 0, w, h);
}

void LumoVerbAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &helpModeToggle)
    {
        if (helpModeToggle.getToggleState())
        {
            tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 10);

            // A nudge of the pointer shows the tip of the control under it at once.
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            source.setScreenPosition (source.getScreenPosition() + juce::Point<float> (0.0f, 1.0f));
        }
        else
        {
            tooltipWindow.reset();
        }
    }
    else if (button == &logoButton)
    {
        infoOverlay->setVisible (true);
    }
}

void LumoVerbAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &presetBarEvents)
        presetLoaded();
}

void LumoVerbAudioProcessorEditor::presetLoaded()
{
    const auto index = currentAlgorithmIndex();

    for (auto* tile : algorithmSelector.tiles())
        tile->sinkToRest();

    algorithmSelector.selectAlgoPanel (index);

    if (index >= 0 && index <= 3)
        hexGridColorManager.triggerAlgorithmChange ((size_t) index);

    mainComponent.setNewAlgorithm (index, true);
}

void LumoVerbAudioProcessorEditor::algorithmChangedElsewhere (int index)
{
    // The editor's own changes select their tile first; those need nothing more.
    if (index < 0 || index > 3 || algorithmSelector.tiles()[(size_t) index]->selected)
        return;

    for (auto* tile : algorithmSelector.tiles())
        tile->sinkToRest();

    algorithmSelector.selectAlgoPanel (index);
    hexGridColorManager.triggerAlgorithmChange ((size_t) index);
    mainComponent.followAlgorithm (index);
}

juce::AudioProcessorEditor* createLumoVerbEditor (LumoVerbAudioProcessor& processor)
{
    return new LumoVerbAudioProcessorEditor (processor, processor.getValueTreeState(), processor.getPresetManager());
}
