#include "SimpleHorizontalMeter.h"

SimpleHorizontalMeter::SimpleHorizontalMeter()
    : barColour (generalColors.selectedButton.withAlpha ((juce::uint8) 0x99))
{
    setOpaque (false);
}

SimpleHorizontalMeter::~SimpleHorizontalMeter() = default;

float SimpleHorizontalMeter::barHeight() const
{
    return (level - minimum) * (float) getHeight() / (maximum - minimum);
}

void SimpleHorizontalMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (juce::Colour (0x4C000000));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    const auto bar = barHeight();
    g.setColour (barColour);
    g.fillRect (juce::Rectangle<float> (0.0f, h - bar, w, bar));

    // Dark edges down both sides keep the meter and its light bar apart from
    // a light cell, even when the bar fills the meter.
    g.setColour (juce::Colour (0x99000000));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f, h));
    g.fillRect (juce::Rectangle<float> (w - 1.0f, 0.0f, 1.0f, h));
}
