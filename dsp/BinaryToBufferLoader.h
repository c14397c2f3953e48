#pragma once

#include <BinaryData.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Decodes an embedded WAV file (by default the synthesized plate response) into a
    float buffer, once, when constructed. If the data cannot be read the
    buffer stays empty. */
class BinaryToBufferLoader
{
public:
    BinaryToBufferLoader (const void* wavData = BinaryData::SynthesizedPlateResponse_wav,
                          size_t wavSize = (size_t) BinaryData::SynthesizedPlateResponse_wavSize)
        : data (wavData), dataSize (wavSize)
    {
        auto* stream = new juce::MemoryInputStream (data, dataSize, false);
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream, true));

        if (reader == nullptr)
            return;

        numChannels = (int) reader->numChannels;
        loadedImpulse.setSize (numChannels, (int) reader->lengthInSamples);
        reader->read (&loadedImpulse, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    const void* data = nullptr;
    size_t dataSize = 0;
    int numChannels = 2;
    juce::AudioBuffer<float> loadedImpulse;
};
