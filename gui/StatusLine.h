#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One line of text that tells the user something went wrong, shown for a
    few seconds and then hidden again. Hidden until `show` is called. */
class StatusLine : public juce::Label,
                   private juce::Timer
{
public:
    explicit StatusLine (int shownForMilliseconds = 8000) : shownFor (shownForMilliseconds)
    {
        setJustificationType (juce::Justification::centredLeft);
        setColour (juce::Label::textColourId, juce::Colour (0xFFFF8A7A));
        setVisible (false);
    }

    ~StatusLine() override { stopTimer(); }

    /** Shows `message`; `details` (a folder, say) go into its tooltip. */
    void show (const juce::String& message, const juce::String& details)
    {
        setText (message, juce::dontSendNotification);
        setTooltip (details.isEmpty() ? message : message + "\n" + details);
        setVisible (true);
        toFront (false);
        startTimer (shownFor);
    }

    void dismiss()
    {
        stopTimer();
        setVisible (false);
    }

    void resized() override
    {
        setFont (juce::Font (0.75f * (float) getHeight()));
        setBorderSize ({ 0, 2, 0, 2 });
    }

private:
    void timerCallback() override { dismiss(); }

    const int shownFor;
};
