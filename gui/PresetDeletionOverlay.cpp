/*
 * Shows a dimmed confirmation box that asks whether to delete a preset. The constructor wires both
 * buttons to the overlay, and either button hides it. The preset bar listens to `okButton` on its
 * own to do the actual deletion. `resized` computes `textBox` and places the buttons in its lower
 * part, and `paint` draws the box and the question inside it.
 */
#include "PresetDeletionOverlay.h"
#include "OverlayBox.h"

PresetDeletionOverlay::PresetDeletionOverlay()
{
    setLookAndFeel (&overlayLookAndFeel);

    for (auto* button : { &okButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
}

PresetDeletionOverlay::~PresetDeletionOverlay()
{
    // Drops the pointer to the member look-and-feel while that member still exists.
    setLookAndFeel (nullptr);
    okButton.removeListener (this);
    cancelButton.removeListener (this);
}

juce::String PresetDeletionOverlay::question() const
{
    return "Are you sure you want to delete the preset \"" + presetName + "\"?";
}

juce::Rectangle<int> PresetDeletionOverlay::questionArea() const
{
    const auto x = textBox.getX(), y = textBox.getY(), w = textBox.getWidth(), h = textBox.getHeight();

    // The top margin follows the width, like the side margins.
    return { (int) (x + 0.1f * w), (int) (y + 0.05f * w), (int) (w - 0.2f * w), (int) (0.5f * h) };
}

void PresetDeletionOverlay::paint (juce::Graphics& g)
{
    paintOverlayBox (g, textBox);
    // The font height is 5.5% of the box width, so a 352-pixel box gives about 19.4.
    g.setFont (0.55f * (0.1f * textBox.getWidth()));
    // The question wraps onto at most three lines and may be squeezed to 80% width to fit.
    g.drawFittedText (question(), questionArea(), juce::Justification::centred, 3, 0.8f);
}

void PresetDeletionOverlay::resized()
{
    // For example, a 920 × 439 window gives d = 138 and t = 146 (integer thirds), so `textBox` is
    // (284, 146, 352, 147).
    const auto d = 0.15f * (float) getWidth();
    const auto t = (float) (getHeight() / 3);

    auto box = getLocalBounds().toFloat();
    box.removeFromLeft (d);
    box.removeFromRight (d);
    textBox = box.reduced (t);

    const auto x = textBox.getX(), y = textBox.getY(), w = textBox.getWidth(), h = textBox.getHeight();
    // The buttons take the band from 70% to 90% of the box height, which leaves a tenth below
    // them.
    const auto buttonY = y + h - 0.1f * h - 0.2f * h;

    // Cancel sits on the left and OK on the right, each 35% wide with 10% side margins and a 10%
    // gap between them.
    cancelButton.setBounds ((int) (x + 0.1f * w), (int) buttonY, (int) (0.35f * w), (int) (0.2f * h));
    okButton.setBounds (juce::roundToInt (x + w - 0.1f * w - 0.35f * w), juce::roundToInt (buttonY),
                        juce::roundToInt (0.35f * w), juce::roundToInt (0.2f * h));
}

void PresetDeletionOverlay::buttonClicked (juce::Button* button)
{
    if (button == &okButton || button == &cancelButton)
        setVisible (false);
}
