/*
 * Paints a background, a dark rim, the ducking bar from the top and the wet bar from the bottom,
 * with each bar's height mapped linearly from the public level fields.
 */
#include "DuckingMeter.h"

DuckingMeter::DuckingMeter() = default;
DuckingMeter::~DuckingMeter() = default;

float DuckingMeter::duckingBarHeight() const
{
    // Linear from 0 dB (empty) to -60 dB (full): a gain of -30 dB on a 100 px meter gives 50 px.
    // The result is not limited to the meter's height.
    return (duckingGain - duckingStart) * (float) getHeight() / (duckingEnd - duckingStart);
}

float DuckingMeter::wetBarHeight() const
{
    // Scaled into the height the ducking bar leaves: with 50 px left, a wet level of -30 dB gives
    // 25 px.
    return (wetLevel - wetMinimum) * ((float) getHeight() - duckingBarHeight()) / (wetMaximum - wetMinimum);
}

void DuckingMeter::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (generalColors.duckingMeterBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    // A dark rim keeps the meter's shape apart from a light cell.
    g.setColour (juce::Colour (0x99000000));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 2.0f, 1.0f);

    const auto d = duckingBarHeight();
    g.setColour (generalColors.duckingBarColor);
    g.fillRoundedRectangle (0.0f, 0.0f, w, d, 2.0f);

    const auto wet = wetBarHeight();
    g.setColour (barColour);
    g.fillRoundedRectangle (0.0f, h - wet, w, wet, 2.0f);
}
