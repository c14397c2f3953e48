#pragma once

#include "AlgorithmSelector.h"
#include "HelpModeToggleButtonLookAndFeel.h"
#include "HexBackground.h"
#include "HexGridColorManager.h"
#include "InfoOverlay.h"
#include "MainComponent.h"
#include "PresetDeletionOverlay.h"
#include "PresetPanel.h"
#include "TooltipLookAndFeel.h"
#include "TooltipTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class LumoVerbAudioProcessor;
namespace Service { class PresetManager; }

/** The plug-in window: a hexagon grid with a knob for every parameter, the
    preset bar, the meters and help mode. The full edition adds the algorithm
    tiles, the logo and the information overlay and is resizable within
    694 × 331 … 1500 × 715 at the aspect ratio of its default size, 920 × 439.
    The plate edition's window is the same without those, fixed to the Plate's
    controls and colours, 920 × 420 within 694 × 316 … 1500 × 684. */
class LumoVerbAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Button::Listener,
                                     public TooltipTexts,
                                     public juce::ChangeListener
{
public:
    LumoVerbAudioProcessorEditor (LumoVerbAudioProcessor&, juce::AudioProcessorValueTreeState&, Service::PresetManager&);
    ~LumoVerbAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Brings tiles, colour wave and knobs in line with the algorithm of a
        preset that has just been loaded. */
    void presetLoaded();

    /** Makes every text of the window use the bundled fonts: the bold face
        for fonts whose style names "Bold", the regular face otherwise. */
    class CustomFontLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        /** Installs itself as the process's default look-and-feel while it lives. */
        CustomFontLookAndFeel();
        ~CustomFontLookAndFeel() override;

        juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

        // Made from the embedded fonts once, while any window is open.
        const juce::Typeface::Ptr regularTypeface, boldTypeface;
    };

    // One for all open windows of the process: each window keeps it alive, so
    // closing one window does not take the fonts from another.
    juce::SharedResourcePointer<CustomFontLookAndFeel> customFontLookAndFeel;
    LumoVerbAudioProcessor& processor;
    const bool plateEdition;
    const double defaultWidth = 920.0, defaultHeight;
    const double minimumWidth = 694.0, maximumWidth = 1500.0;
    const float hexRadiusFactor = 1.0f / 9.0f;
    lumo::HexGridColorManager hexGridColorManager;
    HexBackground hexBackground;
    MainComponent mainComponent;
    std::unique_ptr<AlgorithmSelector> algorithmSelector;   // full edition only
    PresetDeletionOverlay presetDeletionOverlay;
    Gui::PresetPanel presetPanel;
    juce::ToggleButton helpModeToggle;
    TooltipLookAndFeel tooltipLookAndFeel;                  // the tips' style, in the current accent
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    juce::AudioProcessorValueTreeState& parameters;
    HelpModeToggleButtonLookAndFeel helpModeLookAndFeel;
    juce::TextButton logoButton;                            // added in the full edition only
    std::unique_ptr<InfoOverlay> infoOverlay;               // full edition only

    // Follows the `algorithm` parameter on the message thread.
    std::unique_ptr<juce::ParameterAttachment> algorithmFollower;

    /** How the window comes to show an algorithm. */
    enum class AlgorithmChange
    {
        opened,        // the window opens on it: its tile and colours at once
        chosenOnTile,  // its tile was clicked: the tile rises, the colours spread as a wave, the
                       // knobs move to its parameters and the damping knob keeps its position
        presetLoaded,  // a preset brought it: as a click, but the knobs keep the preset's values
        setElsewhere   // host automation or a restored state: as a preset, writing no parameter
    };

    /** The one way the window changes its algorithm: tiles, colours and
        knobs, as `change` asks. */
    void showAlgorithm (ReverbAlgorithm, AlgorithmChange change);

    /** The preset bar's bounds at the current size. */
    juce::Rectangle<int> presetBarBounds() const;

private:
    ReverbAlgorithm currentAlgorithm() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoVerbAudioProcessorEditor)
};

/** The editor for a processor of either edition, as its `createEditor` returns it. */
juce::AudioProcessorEditor* createLumoVerbEditor (LumoVerbAudioProcessor&);
