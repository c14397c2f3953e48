/*
 * Loads WAV, AIFF and FLAC input into memory and writes 24-bit WAV output. Before any memory is
 * set aside, it checks that the length a header claims fits inside the file. readAudioFile
 * registers the three formats and lets JUCE pick a reader. It rejects unsupported channel counts
 * and rates, and for WAV it walks the RIFF chunk headers itself through findWavData to learn where
 * the data chunk lies and how long it can be. writeWav24 writes through a PartFile temporary and
 * replaces the target only after the writer has flushed. isSameFile compares two paths by what
 * they point to on disk rather than by name.
 */
#include "AudioFiles.h"
#include "PartFile.h"

#include <cstring>
#include <limits>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace lumo::render
{
    namespace
    {
        // The result of scanning a WAV header; found and the offsets mean something only when
        // isRiffWave is set.
        struct WavData
        {
            bool isRiffWave = false;     // a RIFF file of the WAVE form
            bool found = false;          // its data chunk's header was found
            // Byte offset just past the data chunk's eight-byte header, and the size that header
            // states, which is not checked against the file's length here.
            juce::int64 start = 0, size = 0;
            bool onlyChunksFollow = true; // what follows the data is whole chunks (tags), not more audio
        };

        // A writer that cannot seek back (a pipe) leaves the length fields at
        // their largest value: the audio then runs to the end of the file.
        constexpr juce::int64 unknownLength = 0xffffffff;

        /** True when the bytes from `position` to `end` are whole RIFF chunks:
            a four-character name and a size that ends inside the file. */
        bool areWholeChunks (juce::FileInputStream& in, juce::int64 position, juce::int64 end)
        {
            // Moves from chunk to chunk: each step reads an eight-byte header and jumps over the
            // body. Landing at or past end without a failure means every chunk fit.
            while (position < end)
            {
                char id[4] {};
                juce::uint8 sizeBytes[4] {};

                // A header cut short by the end of the file, or a failed seek, means the bytes are
                // not whole chunks.
                if (! in.setPosition (position) || in.read (id, 4) != 4 || in.read (sizeBytes, 4) != 4)
                    return false;

                // Any byte outside the printable range 0x20 to 0x7e means these four bytes are not
                // taken as a chunk name.
                for (const auto c : id)
                    if (c < 0x20 || c > 0x7e)
                        return false;

                const auto size = (juce::int64) juce::ByteOrder::littleEndianInt (sizeBytes);
                position += 8 + size;

                // The body alone must fit; the pad is added afterwards. So a 21-byte last chunk
                // ending exactly at end passes, and the missing pad byte is allowed to overhang.
                if (position > end)
                    return false;

                position += size & 1; // a pad byte, which the last chunk may lack
            }

            return true;
        }

        /** Where the audio of a RIFF WAV file lies, from its chunk headers. */
        WavData findWavData (const juce::File& file)
        {
            // Starts with isRiffWave false, which is what an AIFF or unreadable file returns;
            // readAudioFile then bounds the audio by the whole file size.
            WavData result;
            juce::FileInputStream in (file);
            char id[4] {};

            if (! in.openedOk() || in.read (id, 4) != 4 || std::memcmp (id, "RIFF", 4) != 0)
                return result;

            // Skips the RIFF size field; the walk below goes by each chunk's own size instead.
            in.skipNextBytes (4);

            if (in.read (id, 4) != 4 || std::memcmp (id, "WAVE", 4) != 0)
                return result;

            result.isRiffWave = true;

            // Each header is a four-character id followed by a little-endian 32-bit size. The walk
            // stops at the first data chunk or when the headers run out.
            while (in.read (id, 4) == 4)
            {
                juce::uint8 sizeBytes[4] {};

                if (in.read (sizeBytes, 4) != 4)
                    break;

                const auto size = (juce::int64) juce::ByteOrder::littleEndianInt (sizeBytes);

                if (std::memcmp (id, "data", 4) == 0)
                {
                    result.found = true;
                    result.start = in.getPosition();
                    result.size = size;

                    // A zero-size data chunk is believed only when the bytes after it parse as
                    // whole chunks. Otherwise readAudioFile refuses the file if at least one
                    // frame's worth of bytes follows.
                    if (size == 0)
                        result.onlyChunksFollow = areWholeChunks (in, result.start, in.getTotalLength());

                    // Nothing after the first data chunk is scanned.
                    break;
                }

                // Skips the body plus a pad byte when the size is odd: a 17-byte chunk moves 18
                // bytes past its header, 26 from its start. A failed seek or reaching the end
                // leaves found false.
                if (! in.setPosition (in.getPosition() + size + (size & 1)) || in.isExhausted())
                    break;
            }

            return result;
        }

        // A compressed file holds at most this many frames per byte (generous
        // even for long digital silence in FLAC).
        constexpr juce::int64 maxFramesPerCompressedByte = 16384;
    }

    // Returns a failure message rather than throwing. The result is touched only after every
    // length check has passed; a failing block read returns with the result partly filled.
    juce::Result readAudioFile (const juce::File& file, LoadedAudio& result)
    {
        if (! file.existsAsFile())
            return juce::Result::fail ("input file not found: " + file.getFullPathName());

        // The manager owns the three formats. The raw wavFormat and aiffFormat pointers are used
        // only to compare format names while formats is alive.
        juce::AudioFormatManager formats;
        auto* const wavFormat = new juce::WavAudioFormat();
        auto* const aiffFormat = new juce::AiffAudioFormat();
        // WAV is registered as the default format.
        formats.registerFormat (wavFormat, true);
        formats.registerFormat (aiffFormat, false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);

        auto stream = file.createInputStream();

        if (stream == nullptr)
            return juce::Result::fail ("cannot read the input file: " + file.getFullPathName());

        // The stream is handed to the reader; a null reader means no registered format recognised
        // the header.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

        if (reader == nullptr)
            return juce::Result::fail ("not a WAV, AIFF or FLAC file: " + file.getFullPathName());

        if (reader->numChannels < 1 || reader->numChannels > 2)
            return juce::Result::fail ("the input has " + juce::String (reader->numChannels) + " channels; only mono and stereo are supported");

        // The accepted rates run from 8 kHz to 768 kHz inclusive; the hour limit below is computed
        // at the top rate.
        if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
            return juce::Result::fail ("unsupported sample rate " + juce::String (reader->sampleRate) + " Hz");

        // WAV and AIFF hold a fixed number of bytes per frame; anything else
        // (FLAC) is compressed. A reader names itself as its format does.
        const auto isPcm = reader->getFormatName() == wavFormat->getFormatName()
                        || reader->getFormatName() == aiffFormat->getFormatName();

        // The header's length is a claim: the file must hold that much audio
        // before any memory is set aside for it.
        const auto fileSize = file.getSize();
        // For a WAV whose data size is the unknown-length marker, this is replaced by the whole
        // frames that actually follow.
        auto claimed = reader->lengthInSamples;

        if (claimed < 0)
            return juce::Result::fail ("the header of " + file.getFullPathName() + " gives a negative length");

        if (isPcm)
        {
            // Bytes per frame from the bit depth, never less than one byte per sample: stereo
            // 24-bit gives 2 × 3 = 6.
            const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) juce::jmax (1u, reader->bitsPerSample / 8);
            auto available = fileSize;
            // For AIFF this returns isRiffWave false, so available stays the whole file size, a
            // looser bound that still caps claimed.
            const auto wav = findWavData (file);

            if (wav.isRiffWave && ! wav.found)
                return juce::Result::fail ("the WAV header of " + file.getFullPathName() + " is cut: no audio data chunk");

            if (wav.found)
            {
                // Bytes from the start of the audio to the end of the file, never negative.
                const auto following = juce::jmax ((juce::int64) 0, fileSize - wav.start);

                // A streamed WAV counts whole frames to the end of the file: 600,003 bytes of
                // stereo 24-bit give 100,000 frames.
                if (wav.size == unknownLength)
                    claimed = following / bytesPerFrame;

                if (wav.size == 0 && ! wav.onlyChunksFollow && following >= bytesPerFrame)
                    return juce::Result::fail ("the WAV header of " + file.getFullPathName() + " says it holds no audio, but "
                                               + juce::String (following) + " bytes follow it");

                // The audio can be only as long as both the data chunk's stated size and the bytes
                // actually present allow.
                available = wav.size == unknownLength ? following : juce::jmin (following, wav.size);
            }

            // Dividing available, rather than multiplying claimed, cannot overflow. A 6,000-byte
            // stereo 24-bit data area holds 1,000 frames, so a header claiming 1,001 fails.
            if (claimed > available / bytesPerFrame)
                return juce::Result::fail ("the audio of " + file.getFullPathName() + " is shorter than its header says ("
                                           + juce::String (available / bytesPerFrame) + " of " + juce::String (claimed) + " frames)");
        }
        else if (claimed / maxFramesPerCompressedByte > fileSize)
        {
            // The integer division rounds down, so a 1,000-byte FLAC file passes with up to
            // 16,400,383 claimed frames.
            return juce::Result::fail ("the header of " + file.getFullPathName() + " claims more audio ("
                                       + juce::String (claimed) + " frames) than the file can hold");
        }

        // One hour at the highest accepted rate, 2,764,800,000 frames, is the limit whatever the
        // file's own rate.
        if (claimed > (juce::int64) 3600 * 768000)
            return juce::Result::fail ("the input is longer than an hour");

        // AudioBuffer sizes are int, so lengths that pass the hour check but exceed 2,147,483,647
        // frames are refused here.
        if (claimed > std::numeric_limits<int>::max())
            return juce::Result::fail ("the input has more frames than can be held (" + juce::String (claimed) + ")");

        result.sampleRate = reader->sampleRate;
        result.buffer.setSize ((int) reader->numChannels, (int) claimed);

        // In blocks, so that a failing read stops early.
        constexpr int blockFrames = 1 << 16;

        // Reads 65,536 frames at a time into the buffer at the same offset they have in the file:
        // 150,000 frames take blocks of 65,536, 65,536 and 18,928.
        for (juce::int64 start = 0; start < claimed; start += blockFrames)
        {
            const auto n = (int) juce::jmin ((juce::int64) blockFrames, claimed - start);

            if (! reader->read (&result.buffer, (int) start, n, start, true, true))
                return juce::Result::fail ("cannot read the audio of " + file.getFullPathName());
        }

        return juce::Result::ok();
    }

    // The folder and target are checked first so that common mistakes get plain messages. The
    // audio then goes into PartFile's temporary, and the target is replaced only after the writer
    // has been flushed and destroyed.
    juce::Result writeWav24 (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const auto folder = file.getParentDirectory();

        if (! folder.isDirectory())
            return juce::Result::fail ("the output folder does not exist: " + folder.getFullPathName());

        if (file.isDirectory())
            return juce::Result::fail ("the output is a folder: " + file.getFullPathName());

        PartFile temporary (file);

        if (! temporary.createdOk())
            return juce::Result::fail ("cannot write to " + file.getFullPathName());

        {
            // The stream is made by hand so that openedOk can be checked before a writer is asked
            // for.
            auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

            if (! stream->openedOk())
                return juce::Result::fail ("cannot write to " + file.getFullPathName());

            juce::WavAudioFormat wav;
            // 24 bits, no metadata, quality index 0. On a null writer the unique_ptr still owns
            // the stream and closes it on return.
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(),
                                                                                  24, {}, 0));

            if (writer == nullptr)
                return juce::Result::fail ("cannot write a WAV file at " + juce::String (sampleRate) + " Hz");

            stream.release(); // the writer owns it now

            // flush must succeed too, so a write that fails late is reported before any rename.
            const auto ok = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()) && writer->flush();
            // Destroying the writer inside this block releases the stream it owns before
            // replaceTarget touches the file.
            writer.reset();

            if (! ok)
                return juce::Result::fail ("writing " + file.getFullPathName() + " failed (disk full?)");
        }

        if (! temporary.replaceTarget())
            return juce::Result::fail ("cannot replace " + file.getFullPathName());

        return juce::Result::ok();
    }

    // Equal paths match at once. Otherwise, on Windows both link targets are resolved and
    // compared; elsewhere stat compares device and inode, so hard and symbolic links to one file
    // match.
    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        if (a == b)
            return true;

       #if JUCE_WINDOWS
        return a.getLinkedTarget() == b.getLinkedTarget();
       #else
        struct stat sa {}, sb {};

        // A path that cannot be stat'ed, such as one that does not exist yet, never matches unless
        // the names were equal.
        if (stat (a.getFullPathName().toRawUTF8(), &sa) != 0 || stat (b.getFullPathName().toRawUTF8(), &sb) != 0)
            return false;

        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
       #endif
    }
}
