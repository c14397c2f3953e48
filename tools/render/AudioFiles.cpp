#include "AudioFiles.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace lumo::render
{
    juce::Result readAudioFile (const juce::File& file, LoadedAudio& result)
    {
        if (! file.existsAsFile())
            return juce::Result::fail ("input file not found: " + file.getFullPathName());

        juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);

        auto stream = file.createInputStream();

        if (stream == nullptr)
            return juce::Result::fail ("cannot read the input file: " + file.getFullPathName());

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

        if (reader == nullptr)
            return juce::Result::fail ("not a WAV, AIFF or FLAC file: " + file.getFullPathName());

        if (reader->numChannels < 1 || reader->numChannels > 2)
            return juce::Result::fail ("the input has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported");

        if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
            return juce::Result::fail ("unsupported sample rate " + juce::String (reader->sampleRate) + " Hz");

        if (reader->lengthInSamples > (juce::int64) 3600 * 768000)
            return juce::Result::fail ("the input is longer than an hour");

        result.sampleRate = reader->sampleRate;
        result.buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

        if (! reader->read (&result.buffer, 0, (int) reader->lengthInSamples, 0, true, true))
            return juce::Result::fail ("cannot read the audio of " + file.getFullPathName());

        return juce::Result::ok();
    }

    juce::Result writeWav24 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const auto folder = file.getParentDirectory();

        if (! folder.isDirectory())
            return juce::Result::fail ("the output folder does not exist: " + folder.getFullPathName());

        if (file.isDirectory())
            return juce::Result::fail ("the output is a folder: " + file.getFullPathName());

        const auto temporary = folder.getNonexistentChildFile ("." + file.getFileName() + ".part", "", false);

        {
            auto stream = std::make_unique<juce::FileOutputStream> (temporary);

            if (! stream->openedOk())
                return juce::Result::fail ("cannot write to " + file.getFullPathName());

            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(),
                                                                                  24, {}, 0));

            if (writer == nullptr)
            {
                stream.reset();
                temporary.deleteFile();
                return juce::Result::fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");
            }

            stream.release(); // the writer owns it now

            const auto ok = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) && writer->flush();
            writer.reset();

            if (! ok)
            {
                temporary.deleteFile();
                return juce::Result::fail ("writing " + file.getFullPathName() + " failed (disk full?)");
            }
        }

        if (! temporary.moveFileTo (file))
        {
            temporary.deleteFile();
            return juce::Result::fail ("cannot replace " + file.getFullPathName());
        }

        return juce::Result::ok();
    }

    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;

       #if JUCE_WINDOWS
        return a.getLinkedTarget() == b.getLinkedTarget();
       #else
        struct stat sa {}, sb {};

        if (stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
            return false;

        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
       #endif
    }
}
