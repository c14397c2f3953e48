#pragma once

#include "LumoColors.h"
#include "LumoLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The information panel the logo opens: a dimmed veil over the window with a
    dark box that shows the version, the plug-in format, the maker's web
    address and a rights line, the maker's small logo and a "Close" button. */
class InfoOverlay : public juce::Component,
                    public juce::Button::Listener,
                    public LumoColors
{
public:
    InfoOverlay();
    ~InfoOverlay() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    /** The word a plug-in format is shown as ("VST3", "AU", "StdAl", …). */
    static juce::String formatWord (int wrapperType);

    /** The processor architecture as shown in the version line ("x64", "arm64", …). */
    static juce::String architectureWord();

    /** The text in the box; its first line is "Version & build: " with the
        version, architecture and format. */
    juce::String infoText() const;

    /** Where the text and the logo are drawn, as laid out by `resized`. */
    juce::Rectangle<int> textArea() const;
    juce::Rectangle<float> logoArea() const;

    LumoLookAndFeel overlayLookAndFeel;
    juce::TextButton closeButton;
    juce::Image logo;
    int wrapperType = juce::AudioProcessor::wrapperType_Undefined;
    juce::Rectangle<float> infoBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoOverlay)
};
