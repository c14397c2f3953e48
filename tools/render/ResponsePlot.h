#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace lumo::render
{
    /** Draws an impulse response as a picture: per channel, its spectrogram
        (time across, frequency up on a logarithmic scale, level as colour) and
        its energy decay curve (Schroeder), with axes and labels. */
    juce::Image drawResponsePlot (const juce::AudioBuffer<float>& impulseResponse, double sampleRate, const juce::String& title);

    juce::Result writePng (const juce::Image& image, const juce::File& file);
}
