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
    {
        auto* stream = new juce::MemoryInputStream (wavData, wavSize, false);
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream, true));

        if (reader == nullptr)
            return;

        impulse.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&impulse, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    /** The decoded file; empty if it could not be read. */
    const juce::AudioBuffer<float>& getImpulse() const noexcept { return impulse; }

private:
    juce::AudioBuffer<float> impulse;
};
