/*
 * Builds the plug-in window and routes every algorithm change. A nested look and feel, installed
 * as the global default, serves two embedded faces, regular and bold. The editor stacks the
 * background, the control layer, the algorithm tiles (full edition only), the preset bar and its
 * overlays, and lays them out in fractions of a fixed-ratio window. `showAlgorithm` is the single
 * path for a change made on opening, on a tile, by a preset load or elsewhere; it updates the
 * tiles, the colour manager and the control layer. The help toggle creates and destroys the
 * tooltip window.
 */
#include "PluginEditor.h"

#include "EditorResources.h"
#include "processor/PluginProcessor.h"

LumoVerbAudioProcessorEditor::CustomFontLookAndFeel::CustomFontLookAndFeel()
    : regularTypeface (juce::Typeface::createSystemTypefaceFor (EditorResources::LeagueSpartanRegular_otf,
                                                                (size_t) EditorResources::LeagueSpartanRegular_otfSize)),
      boldTypeface (juce::Typeface::createSystemTypefaceFor (EditorResources::LeagueSpartanBold_otf,
                                                             (size_t) EditorResources::LeagueSpartanBold_otfSize))
{
    // As the default, it serves fonts to every component that has no look and feel of its own.
    juce::LookAndFeel::setDefaultLookAndFeel (this);

    // Fonts resolved before now would keep the system's faces.
    juce::Typeface::clearTypefaceCache();
}

LumoVerbAudioProcessorEditor::CustomFontLookAndFeel::~CustomFontLookAndFeel()
{
    // Another look and feel may have become the default since then; it is left in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr LumoVerbAudioProcessorEditor::CustomFontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The style is split on spaces, and "Bold" matches without regard to case, so "Bold Italic"
    // gets the bold face; any other style gets the regular one.
    const auto style = juce::StringArray::fromTokens (font.getTypefaceStyle(), " ", {});

    if (style.contains ("Bold", true))
        return juce::Font (boldTypeface).getTypefacePtr();

    return juce::Font (regularTypeface).getTypefacePtr();
}

//==============================================================================
LumoVerbAudioProcessorEditor::LumoVerbAudioProcessorEditor (LumoVerbAudioProcessor& p,
                                                            juce::AudioProcessorValueTreeState& tree,
                                                            Service::PresetManager& presetManager)
    : AudioProcessorEditor (p),
      processor (p),
      plateEdition (p.getEdition().plateOnly),
      defaultHeight (plateEdition ? 420.0 : 439.0),
      hexGridColorManager (10, 6, hexBackground),
      hexBackground (10, 6, hexRadiusFactor,
                     plateEdition ? juce::ImageCache::getFromMemory (EditorResources::lumoverbPlateLogo_png,
                                                                     EditorResources::lumoverbPlateLogo_pngSize)
                                  : juce::ImageCache::getFromMemory (EditorResources::LumoVerb_png,
                                                                     EditorResources::LumoVerb_pngSize)),
      mainComponent (p, tree, hexGridColorManager),
      presetPanel (presetManager, presetDeletionOverlay),
      parameters (tree)
{
    // Only the full edition has tiles; a tile click goes through `showAlgorithm` like every other
    // change.
    if (! plateEdition)
    {
        algorithmSelector = std::make_unique<AlgorithmSelector> (hexGridColorManager);
        algorithmSelector->onChoose = [this] (ReverbAlgorithm algorithm) { showAlgorithm (algorithm, AlgorithmChange::chosenOnTile); };
    }

    // Runs before the children are added and before `algorithmFollower` exists, so the opening
    // write to `algorithm` reaches no follower.
    showAlgorithm (currentAlgorithm(), AlgorithmChange::opened);

    addAndMakeVisible (hexBackground);

    addAndMakeVisible (mainComponent);

    if (algorithmSelector != nullptr)
        addAndMakeVisible (*algorithmSelector);

    addAndMakeVisible (presetPanel);
    addAndMakeVisible (helpModeToggle);
    addChildComponent (presetDeletionOverlay);
    addChildComponent (presetPanel.statusLine);

    // The accent is read on each use, so tooltips follow the current algorithm's colour.
    tooltipLookAndFeel.accent = [this]
    {
        return hexGridColorManager.algorithmColors[reverbAlgorithm::indexOf (currentAlgorithm())].ducking;
    };

    helpModeToggle.addListener (this);
    helpModeToggle.setClickingTogglesState (true);
    helpModeToggle.setLookAndFeel (&helpModeLookAndFeel);
    helpModeToggle.setTooltip (helpText (HelpTopic::helpModeButton));
    helpModeToggle.setTitle ("Help mode");

    if (! plateEdition)
    {
        logoButton.setLookAndFeel (&helpModeLookAndFeel);
        logoButton.setTitle ("About LumoVerb");
        addAndMakeVisible (logoButton);
        logoButton.addListener (this);

        infoOverlay = std::make_unique<InfoOverlay>();
        infoOverlay->wrapperType = (int) processor.wrapperType;
        addChildComponent (*infoOverlay);

        // A preset load in the bar reaches `presetLoaded` through `changeListenerCallback`.
        presetPanel.addChangeListener (this);
    }

    if (auto* algorithm = parameters.getParameter ("algorithm"); algorithm != nullptr && ! plateEdition)
        algorithmFollower = std::make_unique<juce::ParameterAttachment> (*algorithm, [this] (float value)
        {
            showAlgorithm (reverbAlgorithm::nearestTo (value), AlgorithmChange::setElsewhere);
        });

    const auto ratio = defaultWidth / defaultHeight;
    // The height limits are the width limits divided by the ratio, matching the fixed aspect
    // ratio.
    setResizeLimits ((int) minimumWidth, (int) (minimumWidth / ratio), (int) maximumWidth, (int) (maximumWidth / ratio));

    if (auto* sizeRules = getConstrainer())
        sizeRules->setFixedAspectRatio (ratio);

    setSize ((int) defaultWidth, (int) defaultHeight);

    // The Audio Unit wrappers get a window that cannot be resized.
    const auto fixedSize = processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnit
                        || processor.wrapperType == juce::AudioProcessor::wrapperType_AudioUnitv3;
    setResizable (! fixedSize, ! fixedSize);
}

LumoVerbAudioProcessorEditor::~LumoVerbAudioProcessorEditor()
{
    // The follower goes first, so that no parameter callback reaches an editor that is being torn
    // down; the look-and-feel pointers are then cleared before their owners are destroyed.
    algorithmFollower.reset();
    setLookAndFeel (nullptr);
    helpModeToggle.setLookAndFeel (nullptr);
    logoButton.setLookAndFeel (nullptr);
    helpModeToggle.removeListener (this);

    logoButton.removeListener (this);
    presetPanel.removeAllChangeListeners();
    infoOverlay.reset();

    if (tooltipWindow != nullptr)
        tooltipWindow->setLookAndFeel (nullptr);

    tooltipWindow.reset();
}

ReverbAlgorithm LumoVerbAudioProcessorEditor::currentAlgorithm() const
{
    return mainComponent.processorAlgorithm();
}

void LumoVerbAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

juce::Rectangle<int> LumoVerbAudioProcessorEditor::presetBarBounds() const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // E.g. h = 439 gives x = y = 15 and a height of 40, with a width of 0.4 w.
    return { juce::roundToInt (0.035f * h), juce::roundToInt (0.035f * h), juce::roundToInt (0.4f * w), juce::roundToInt (0.09f * h) };
}

void LumoVerbAudioProcessorEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto wf = (float) w, hf = (float) h;

    hexBackground.setBounds (0, 0, w, h);
    mainComponent.setBounds (0, 0, w, h);

    // The bar gives the overlay its own bounds first; the overlay then covers the window.
    const auto bar = presetBarBounds();
    presetPanel.setBounds (bar);
    presetDeletionOverlay.setBounds (0, 0, w, h);
    presetPanel.statusLine.setBounds (bar.getX(), bar.getBottom() + juce::roundToInt (0.005f * hf),
                                      bar.getWidth(), juce::roundToInt (0.04f * hf));

    // A square of 0.1 h in the bottom left corner, 0.02 h from the edges; at h = 439 that is 44 px
    // at (9, 386).
    helpModeToggle.setBounds (juce::roundToInt (0.02f * hf), juce::roundToInt (hf - 0.1f * hf - 0.02f * hf),
                              juce::roundToInt (0.1f * hf), juce::roundToInt (0.1f * hf));

    if (infoOverlay != nullptr)
        infoOverlay->setBounds (0, 0, w, h);

    // The plate edition stops here, since it has neither tiles nor a logo button.
    if (algorithmSelector == nullptr)
        return;

    algorithmSelector->setBounds (0, 0, w, h);

    const auto m = (int) (wf * 0.005f);
    // 24 % of the width by a 24th of the height, in the bottom right corner.
    logoButton.setBounds (w - w * 24 / 100 + m, h - h / 24 - m, w * 24 / 100, h / 24);
}

void LumoVerbAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &helpModeToggle)
    {
        if (helpModeToggle.getToggleState())
        {
            // Tips appear 10 ms after the pointer rests on a control.
            tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 10);
            tooltipWindow->setLookAndFeel (&tooltipLookAndFeel);

            // A nudge of the pointer shows the tip of the control under it at once.
            // (A tip never shows where the mouse was last pressed: on the toggle.)
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            source.setScreenPosition (source.getScreenPosition() + juce::Point<float> (0.0f, 1.0f));

            // Reading the pointer back sends the move to the display now; left
            // waiting, it could land after a move of the user's and undo it.
            juce::ignoreUnused (juce::Desktop::getInstance().getMousePosition());
        }
        else
        {
            if (tooltipWindow != nullptr)
                tooltipWindow->setLookAndFeel (nullptr);

            tooltipWindow.reset();
        }
    }
    else if (button == &logoButton)
    {
        // Only the full edition listens to the logo button, and only that edition creates
        // `infoOverlay`.
        infoOverlay->setVisible (true);
    }
}

void LumoVerbAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &presetPanel)
        presetLoaded();
}

void LumoVerbAudioProcessorEditor::presetLoaded()
{
    showAlgorithm (currentAlgorithm(), AlgorithmChange::presetLoaded);
}

void LumoVerbAudioProcessorEditor::showAlgorithm (ReverbAlgorithm algorithm, AlgorithmChange change)
{
    using Selection = AlgorithmSelector::Selection;
    const auto opened = change == AlgorithmChange::opened;

    // The plate edition shows its one algorithm from the start and never changes it.
    if (plateEdition && ! opened)
        return;

    // The editor's own changes select their tile before they write `algorithm`;
    // the parameter's echo of them needs nothing more.
    if (change == AlgorithmChange::setElsewhere && algorithmSelector->tileOf (algorithm).selected)
        return;

    // On opening the tile is raised at once, a tile click changes gradually, and every other
    // change switches at once.
    if (algorithmSelector != nullptr)
        algorithmSelector->select (algorithm, opened ? Selection::raisedAtOnce
                                                 : change == AlgorithmChange::chosenOnTile ? Selection::onlyOneGradually
                                                                                           : Selection::onlyOneAtOnce);

    // On opening, the gradient and grid are set directly; any later change is handed to the colour
    // manager.
    if (opened)
    {
        hexBackground.gradientColour = hexGridColorManager.algorithmColors[reverbAlgorithm::indexOf (algorithm)].gradient;
        hexGridColorManager.showGridImmediately (algorithm);
    }
    else
    {
        hexGridColorManager.triggerAlgorithmChange (algorithm);
    }

    switch (change)
    {
        case AlgorithmChange::opened:
            // On opening, the old and new algorithm are the same, so the carry begins from the
            // damping knob as shown and writes that same value back.
            if (plateEdition)
                mainComponent.followAlgorithm (algorithm);
            else
                mainComponent.setNewAlgorithm (algorithm, false);
            break;
        case AlgorithmChange::chosenOnTile: mainComponent.setNewAlgorithm (algorithm, false); break;
        case AlgorithmChange::presetLoaded: mainComponent.setNewAlgorithm (algorithm, true); break;
        // A change from elsewhere brings its own parameter values, so knobs are only re-bound and
        // nothing is written.
        case AlgorithmChange::setElsewhere: mainComponent.followAlgorithm (algorithm); break;
    }
}

juce::AudioProcessorEditor* createLumoVerbEditor (LumoVerbAudioProcessor& processor)
{
    return new LumoVerbAudioProcessorEditor (processor, processor.getValueTreeState(), processor.getPresetManager());
}
