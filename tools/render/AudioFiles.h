#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace lumo::render
{
    struct LoadedAudio
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
    };

    /** Reads a WAV, AIFF or FLAC file of one or two channels. */
    juce::Result readAudioFile (const juce::File& file, LoadedAudio& result);

    /** Writes a 24-bit WAV file. The audio goes into a temporary file beside
        the target first and is renamed at the end, so a failed write never
        leaves a partial file behind. */
    juce::Result writeWav24 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);

    /** True when both names lead to the same file, symbolic links included. */
    bool isSameFile (const juce::File& a, const juce::File& b);
}
