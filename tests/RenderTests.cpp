/*
 * Exercises the offline tools: the decay and level measures, reading and writing audio files
 * together with their error messages, temporary files cleaned up on a signal, and the
 * OfflineRenderer's settings, presets and rendering. File tests each work inside a TempFolder that
 * is removed when the test ends. Many count that folder's files afterwards to show that nothing
 * temporary was left behind. Table-driven tests build rows of inputs and expected results, and
 * SCOPED_TRACE or streamed messages let each failing row name itself. Rendering tests either
 * compare two renders or measure one against fixed thresholds.
 */
#include "AllocationCounting.h"
#include "AudioFiles.h"
#include "DecayAnalysis.h"
#include "DemoPhrase.h"
#include "OfflineRenderer.h"
#include "PartFile.h"
#include "ResponsePlot.h"
#include "dsp/RandomSource.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

using namespace lumo::render;

namespace
{
    // Noise under an exponential envelope that falls 60 dB in `t60` seconds.
    std::vector<float> decayingNoise (double t60, double rate, double seconds)
    {
        // The fixed seed 11 makes the noise, and therefore the measured decay, the same on every
        // run.
        juce::Random random (11);
        std::vector<float> x ((size_t) (seconds * rate));

        // Noise in [−0.5, 0.5) is multiplied by 10^(−3·t/t60), where t = i / rate. At t = t60 the
        // factor is 10^−3, which is −60 dB; for t60 = 1 s at 48 kHz that point is i = 48000.
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (random.nextFloat() - 0.5f) * (float) std::pow (10.0, -3.0 * (double) i / rate / t60);

        return x;
    }

    // The member initialiser picks a path in the system temp directory before the constructor body
    // runs, and the constructor turns that path into a folder. The destructor deletes the folder
    // with all its contents, so each test starts empty and leaves nothing behind.
    struct TempFolder
    {
        TempFolder() { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
        juce::File folder = juce::File::createTempFile ("lumoverb-render-test");
    };
}

TEST (DecayAnalysis, SchroederIntegrationRecoversKnownDecayTimes)
{
    for (double t60 : { 0.3, 1.0, 2.5, 6.0 })
    {
        // Each noise lasts 1.5 × t60 (9 s for t60 = 6 s), so the fall passes −60 dB, and the
        // measure must land within 5 %.
        const auto ir = decayingNoise (t60, 48000.0, t60 * 1.5);
        EXPECT_NEAR (lumo::analysis::measureDecayTime (ir, 48000.0), t60, t60 * 0.05) << t60;
    }

    const std::vector<float> tooShort (100, 0.5f);
    // A negative result means no decay was found, both for a flat 100-sample signal and for an
    // empty one.
    EXPECT_LT (lumo::analysis::measureDecayTime (tooShort, 48000.0), 0.0) << "a flat signal has no decay";
    EXPECT_LT (lumo::analysis::measureDecayTime ({}, 48000.0), 0.0);
}

TEST (DecayAnalysis, LevelsInDecibels)
{
    // Peak is taken on the magnitude, so a sample of −1.0 gives 0 dB.
    EXPECT_NEAR (lumo::analysis::peakDb ({ 0.5f, -1.0f, 0.25f }), 0.0, 1.0e-9);
    // The RMS of ±0.5 is 0.5, and 20·log10(0.5) ≈ −6.0206 dB.
    EXPECT_NEAR (lumo::analysis::rmsDb ({ 0.5f, -0.5f }), -6.0206, 1.0e-3);
    // Silence must read below −200 dB.
    EXPECT_LT (lumo::analysis::peakDb ({ 0.0f, 0.0f }), -200.0);
}

TEST (AudioFiles, WriteThenReadKeepsTheAudioAt24Bits)
{
    TempFolder temp;
    juce::AudioBuffer<float> buffer (2, 1000);

    // Each channel gets a sine at its own rate, amplitude 0.5, so swapped channels would not
    // match.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            buffer.setSample (c, i, 0.5f * std::sin ((float) i * 0.01f * (float) (c + 1)));

    const auto file = temp.folder.getChildFile ("out.wav");
    ASSERT_TRUE (writeWav24 (file, buffer, 44100.0).wasOk());

    LoadedAudio loaded;
    ASSERT_TRUE (readAudioFile (file, loaded).wasOk());
    EXPECT_EQ (loaded.sampleRate, 44100.0);
    ASSERT_EQ (loaded.buffer.getNumChannels(), 2);
    ASSERT_EQ (loaded.buffer.getNumSamples(), 1000);

    // The 24-bit step is 2^−23 ≈ 1.2e−7, well inside the 1e−6 tolerance.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR (loaded.buffer.getSample (c, i), buffer.getSample (c, i), 1.0e-6f);

    // The first count skips hidden files and the second includes them, so neither a visible nor a
    // hidden leftover may sit beside out.wav.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1)
        << "no temporary file is left behind";
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

TEST (AudioFiles, CompressedFlacIsReadWhole)
{
    TempFolder temp;

    // Longer than one read block, at a rate other than the default.
    constexpr int frames = 70001;
    constexpr double rate = 44100.0;

    struct Row { int bits, channels; };
    const Row rows[] = { { 16, 1 }, { 16, 2 }, { 24, 1 }, { 24, 2 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.bits) + " bits, " + juce::String (row.channels) + " channels");

        // A decaying tone per channel: compresses well below the PCM size.
        juce::AudioBuffer<float> audio (row.channels, frames);

        for (int c = 0; c < row.channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample (c, i, 0.7f * std::exp (-(float) i / 20000.0f) * std::sin ((float) i * 0.03f * (float) (c + 1)));

        const auto file = temp.folder.getChildFile ("tone-" + juce::String (row.bits) + "-" + juce::String (row.channels) + ".flac");
        {
            // The writer lives in its own block so that it is destroyed, finishing the file,
            // before the size check and the read-back.
            juce::FlacAudioFormat flac;
            std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                                   (unsigned int) row.channels, row.bits, {}, 5));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, frames));
        }

        // As plain PCM, 16-bit stereo would take 70001 × 2 × 2 = 280004 bytes; the FLAC file must
        // be smaller than that.
        ASSERT_LT (file.getSize(), (juce::int64) frames * row.channels * row.bits / 8) << "the file is compressed";

        LoadedAudio loaded;
        const auto result = readAudioFile (file, loaded);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (loaded.sampleRate, rate);
        ASSERT_EQ (loaded.buffer.getNumChannels(), row.channels);
        ASSERT_EQ (loaded.buffer.getNumSamples(), frames);

        // One quantisation step of a signed integer of that width: 1/32768 for 16 bits, 1/8388608
        // for 24 bits.
        const auto step = 1.0f / (float) (1 << (row.bits - 1));

        for (int c = 0; c < row.channels; ++c)
            for (int i = 0; i < frames; ++i)
                ASSERT_NEAR (loaded.buffer.getSample (c, i), audio.getSample (c, i), step) << "channel " << c << ", frame " << i;
    }
}

namespace
{
    // A 16-bit stereo WAV at 48 kHz written byte by byte: the length fields as
    // given, `frames` frames of audio (left i, right -i) and then `after`.
    juce::MemoryBlock wavBytes (juce::uint32 riffSize, juce::uint32 dataSize, int frames, const juce::MemoryBlock& after = {})
    {
        // The 44-byte header declares PCM (format 1), 2 channels, 48000 Hz, a byte rate of 48000 ×
        // 4 = 192000 and 4 bytes per frame at 16 bits. MemoryOutputStream writes the integers
        // little-endian, as WAV requires.
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) riffSize);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (48000);
        out.writeInt (48000 * 4);
        out.writeShort (4);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataSize);

        // Each frame is 4 bytes, so 3000 frames make 12000 bytes of audio.
        for (int i = 0; i < frames; ++i)
        {
            out.writeShort ((short) i);
            out.writeShort ((short) -i);
        }

        // Anything appended here lies after the audio frames.
        out << after;
        return out.getMemoryBlock();
    }
}

TEST (AudioFiles, WavLengthFieldsAreCheckedAgainstWhatFollows)
{
    TempFolder temp;

    // A LIST chunk of 4 + 4 + 9 = 17 bytes, which is the 17 in the "empty, tags after" row.
    juce::MemoryBlock tags;
    {
        juce::MemoryOutputStream out (tags, false);
        out.write ("LIST", 4);
        out.writeInt (9);
        out.write ("INFOtags!", 9); // odd size, and no pad byte at the very end
    }

    // A single byte after the whole frames, too short to be another 4-byte frame.
    const juce::MemoryBlock oddByte ("\x01", 1);
    constexpr juce::uint32 unknown = 0xffffffff;

    // expectedFrames is −1 and reason is set for rows that must be refused. reason is text the
    // error message has to contain.
    struct Row { const char* name; juce::MemoryBlock bytes; int expectedFrames; const char* reason; };
    const Row rows[] = {
        // Written to a pipe: both lengths unknown, the audio runs to the end.
        { "streamed",                  wavBytes (unknown, unknown, 3000),          3000, nullptr },
        { "streamed, a byte over",     wavBytes (unknown, unknown, 3000, oddByte), 3000, nullptr },
        { "streamed, data unknown",    wavBytes (36 + 8 + 12000, unknown, 3000),   3000, nullptr },
        { "empty",                     wavBytes (36 + 8, 0, 0),                    0,    nullptr },
        { "empty, tags after",         wavBytes (36 + 8 + 17, 0, 0, tags),          0,    nullptr },
        { "says empty, holds audio",   wavBytes (36 + 8, 0, 3000),                 -1,   "says it holds no audio" },
        { "says empty, unknown riff",  wavBytes (unknown, 0, 3000),                -1,   "says it holds no audio" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = temp.folder.getChildFile ("in.wav");
        // The same file name is rewritten for every row, so each row reads only its own bytes.
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));

        LoadedAudio loaded;
        const auto result = readAudioFile (file, loaded);

        if (row.reason != nullptr)
        {
            EXPECT_TRUE (result.failed());
            EXPECT_TRUE (result.getErrorMessage().contains (row.reason)) << result.getErrorMessage();
            continue;
        }

        // Each row reports on its own.
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (loaded.buffer.getNumSamples(), row.expectedFrames);

        // Stops after a failure already reported, so the sample checks below never index a buffer
        // of the wrong length.
        if (result.failed() || loaded.buffer.getNumSamples() != row.expectedFrames)
            continue;

        for (const auto i : { 0, 1, row.expectedFrames - 1 })
        {
            // For the empty rows the last frame is −1, so that index is skipped.
            if (i < 0 || i >= row.expectedFrames)
                continue;

            // A written short i comes back as i / 32768; frame 2999, for example, reads 2999 /
            // 32768 on the left and its negative on the right.
            EXPECT_EQ (loaded.buffer.getSample (0, i), (float) i / 32768.0f) << "frame " << i;
            EXPECT_EQ (loaded.buffer.getSample (1, i), (float) -i / 32768.0f) << "frame " << i;
        }
    }
}

TEST (AudioFiles, BadInputsAreRefusedWithAReason)
{
    TempFolder temp;
    const auto text = temp.folder.getChildFile ("notes.wav");
    // A text file given a .wav name must still be refused.
    text.replaceWithText ("this is not audio");

    juce::AudioBuffer<float> fourChannels (4, 100);
    fourChannels.clear();
    const auto quad = temp.folder.getChildFile ("quad.wav");
    {
        juce::WavAudioFormat wav;
        // A valid four-channel WAV, which the reader must refuse because of its channel count.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (quad), 48000.0, 4, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (fourChannels, 0, 100);
    }

    struct Row { juce::File file; const char* reason; };
    const Row rows[] = {
        { temp.folder.getChildFile ("missing.wav"), "not found" },
        { text, "not a WAV, AIFF or FLAC" },
        { quad, "4 channels" },
    };

    for (const auto& row : rows)
    {
        LoadedAudio loaded;
        const auto result = readAudioFile (row.file, loaded);
        EXPECT_TRUE (result.failed()) << row.file.getFileName();
        EXPECT_TRUE (result.getErrorMessage().contains (row.reason)) << result.getErrorMessage();
    }

    juce::AudioBuffer<float> audio (1, 10);
    audio.clear();
    // Writing fails when the parent folder does not exist, and also when the target itself is a
    // folder.
    EXPECT_TRUE (writeWav24 (temp.folder.getChildFile ("no/such/folder/out.wav"), audio, 48000.0).failed());
    EXPECT_TRUE (writeWav24 (temp.folder, audio, 48000.0).failed()) << "a folder is not a file";
}

TEST (AudioFiles, LongestNamesTheFileSystemTakesAreWritten)
{
    TempFolder temp;
    juce::AudioBuffer<float> audio (1, 10);
    audio.clear();
    const juce::Image picture (juce::Image::RGB, 4, 4, true);
    // The presets folder passed here is never created. In this test the renderer is used only to
    // call savePreset.
    OfflineRenderer renderer (Edition::full(), temp.folder.getChildFile ("presets"));

    // Names up to 255 bytes, the limit of common file systems; each written
    // twice, the second time over the first.
    struct Row { const char* extension; int nameBytes; };
    const Row rows[] = { { ".wav", 250 }, { ".wav", 255 }, { ".png", 252 }, { ".png", 255 },
                         { ".lumopreset", 251 }, { ".lumopreset", 255 } };

    for (const auto& row : rows)
    {
        // The name is padded with 'n' so the whole name is exactly nameBytes bytes; 251 'n's plus
        // ".wav" make 255.
        const auto name = juce::String::repeatedString ("n", row.nameBytes - (int) std::strlen (row.extension)) + row.extension;
        const auto file = temp.folder.getChildFile (name);
        SCOPED_TRACE (juce::String (row.nameBytes) + " bytes, " + row.extension);

        // The second round writes over the file the first round made, so replacing an existing
        // file at the length limit is covered too.
        for (int round = 0; round < 2; ++round)
        {
            // The writer is chosen by extension: WAV audio, a PNG image, or otherwise a preset
            // from the renderer.
            const auto result = juce::String (row.extension) == ".wav" ? writeWav24 (file, audio, 48000.0)
                              : juce::String (row.extension) == ".png" ? writePng (picture, file)
                                                                       : renderer.savePreset (file);
            EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_TRUE (file.existsAsFile());
        }

        file.deleteFile();
    }

    // Each target was deleted after its row, so any file still here would be a temporary one.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 0) << "no temporary file is left behind";
}

TEST (AudioFiles, AnInterruptRemovesTheTemporaryFiles)
{
    // Two temporary files exist, one half written, when the signal comes; a
    // third was renamed onto its target before. The process ends by the
    // signal itself, as a shell expects. (The child is forked, so that it
    // writes into the folder this test then looks at.)
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        // strsignal gives the trace a readable name for the signal being tested.
        SCOPED_TRACE (strsignal (signalNumber));
        // A fresh folder for each signal keeps the file counts from carrying over between signals.
        TempFolder temp;
        const auto done = temp.folder.getChildFile ("done.wav");

        const auto interruptedWrite = [&]
        {
            // The cleanup is installed before any PartFile exists, so all three are in place when
            // the signal arrives.
            PartFile::removeOnInterrupt();
            PartFile finished (done);
            // After replaceTarget, done.wav is a finished file and must survive the cleanup.
            finished.replaceTarget();
            PartFile first (temp.folder.getChildFile ("a.wav")), second (temp.folder.getChildFile ("b.png"));
            // Writes into the temporary file behind b.png, leaving it half written.
            second.getFile().appendData ("half", 4);
            std::raise (signalNumber);
            // Runs only if the signal did not end the process; the child then exits with 0, which
            // fails the KilledBySignal check.
            std::_Exit (0);
        };

        // EXPECT_EXIT runs the lambda in a child process and passes only if that child is killed
        // by this same signal.
        EXPECT_EXIT (interruptedWrite(), testing::KilledBySignal (signalNumber), "");

        // findFiles also counts hidden files, so any leftover temporary file would push the count
        // above 1.
        EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "only the finished file is left";
        EXPECT_TRUE (done.existsAsFile());
    }
}

TEST (AudioFiles, SameFileIsRecognisedThroughLinks)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("a.wav");
    file.replaceWithText ("x");
    const auto link = temp.folder.getChildFile ("b.wav");
    // b.wav becomes a link to a.wav; true replaces anything already at that path.
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    EXPECT_TRUE (isSameFile (file, link));
    // A path written with "./" must match the same file, while a name that does not exist must not
    // match.
    EXPECT_TRUE (isSameFile (file, temp.folder.getChildFile ("./a.wav")));
    EXPECT_FALSE (isSameFile (file, temp.folder.getChildFile ("c.wav")));
}

TEST (OfflineRenderer, SettingsAreCheckedAndApplied)
{
    OfflineRenderer renderer (Edition::full());
    auto& tree = renderer.getProcessor().getValueTreeState();

    // Algorithm names match regardless of case: "Plate" here and "plate" below are both accepted,
    // and the parameter then reads "Plate".
    EXPECT_TRUE (renderer.selectAlgorithm ("Plate").wasOk());
    EXPECT_EQ (tree.getParameter ("algorithm")->getCurrentValueAsText(), "Plate");
    EXPECT_TRUE (renderer.selectAlgorithm ("cathedral").failed());

    // setParameter parses the text a user would type, such as a bare number like "35" or a value
    // with its unit like "3.0 sec".
    EXPECT_TRUE (renderer.setParameter ("predelayMs", "35").wasOk());
    EXPECT_EQ (tree.getRawParameterValue ("predelayMs")->load(), 35.0f);

    EXPECT_TRUE (renderer.setParameter ("decay", "3.0 sec").wasOk());
    EXPECT_EQ (renderer.decayText(), "3.0 sec") << "read through the Plate's decay range";

    EXPECT_TRUE (renderer.setParameter ("tilt", "none").wasOk());
    EXPECT_EQ (tree.getParameter ("tilt")->getCurrentValueAsText(), "none");

    // Each of these must be refused: text that is not a number, an unknown parameter id, and a
    // preset name that does not exist.
    EXPECT_TRUE (renderer.setParameter ("size", "abc").failed());
    EXPECT_TRUE (renderer.setParameter ("noSuchThing", "1").failed());
    EXPECT_TRUE (renderer.loadPreset ("No Such Preset").failed());

    // The plate edition accepts only its own algorithm, whether chosen by name or through the
    // algorithm parameter.
    OfflineRenderer plate (Edition::plate());
    EXPECT_TRUE (plate.selectAlgorithm ("plate").wasOk());
    EXPECT_TRUE (plate.selectAlgorithm ("hall").failed());
    EXPECT_TRUE (plate.setParameter ("algorithm", "Hall").failed());
}

TEST (OfflineRenderer, SavedPresetValuesLieInsideTheirRanges)
{
    TempFolder temp;

    // Every parameter at the bottom, the top and a point between: each value
    // written is inside its range and loads back as it was.
    struct Row { const Edition& edition; float normalised; const char* name; };
    const Row rows[] = {
        { Edition::full(), 0.0f, "full-lowest" },  { Edition::full(), 1.0f, "full-highest" },  { Edition::full(), 0.37f, "full-between" },
        { Edition::plate(), 0.0f, "plate-lowest" }, { Edition::plate(), 1.0f, "plate-highest" }, { Edition::plate(), 0.37f, "plate-between" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        OfflineRenderer renderer (row.edition);
        auto& tree = renderer.getProcessor().getValueTreeState();

        // Giving every parameter the same normalised value, such as 0.37, puts each one at the
        // same relative point of its own range.
        for (auto* p : renderer.getProcessor().getParameters())
            p->setValueNotifyingHost (row.normalised);

        const auto file = temp.folder.getChildFile (juce::String (row.name) + ".lumopreset");
        ASSERT_TRUE (renderer.savePreset (file).wasOk());

        const auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        int checked = 0;

        // Each PARAM element carries an id attribute and a value attribute.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            auto* parameter = tree.getParameter (id);
            // ASSERT ends this row at an id the tree does not know, since parameter would be null
            // below.
            ASSERT_NE (parameter, nullptr) << id;

            const auto text = param->getStringAttribute ("value");
            const auto& range = parameter->getNormalisableRange();
            EXPECT_GE (text.getFloatValue(), range.start) << id << "=\"" << text << "\"";
            EXPECT_LE (text.getFloatValue(), range.end) << id << "=\"" << text << "\"";
            // Exact equality requires the saved text to hold enough digits that converting it back
            // gives the very same normalised value.
            EXPECT_EQ (parameter->convertTo0to1 (text.getFloatValue()), parameter->getValue()) << id << "=\"" << text << "\"";
            ++checked;
        }

        // There must be as many PARAM entries as the processor has parameters.
        EXPECT_EQ (checked, (int) renderer.getProcessor().getParameters().size());
    }
}

TEST (OfflineRenderer, PresetListCostsInProportionToItsLength)
{
    // The memory asked for while listing counts every copy the listing makes:
    // a text grown line by line and copied whole for every line would ask
    // for about (lines x length) / 2 bytes, hundreds of times the list.
    TempFolder temp;
    const auto users = temp.folder.getChildFile ("User Presets");
    ASSERT_TRUE (users.createDirectory().wasOk());
    constexpr int presets = 6000;

    // Numbers are zero-padded to five digits, so every name has the same length.
    for (int i = 0; i < presets; ++i)
        ASSERT_TRUE (users.getChildFile ("Preset number " + juce::String (i).paddedLeft ('0', 5) + " of many.lumopreset")
                         .replaceWithText ("<Parameters/>"));

    // The temp folder serves as the presets root, so the listing shows these files under their
    // folder name "User Presets".
    OfflineRenderer renderer (Edition::full(), temp.folder);
    std::size_t bytesAskedFor = 0;
    juce::String list;
    {
        // The counter measures only what is asked for inside this block: the listing call and the
        // assignment to list.
        lumotest::AllocationCounter counter;
        list = renderer.describePresets();
        bytesAskedFor = counter.bytes();
    }

    // One line per preset, which is 6000 lines once the final newline is trimmed.
    ASSERT_EQ (juce::StringArray::fromLines (list.trimEnd()).size(), presets);
    EXPECT_TRUE (list.contains ("User Presets    Preset number 00042 of many\n")) << list.substring (0, 200);

    const auto listBytes = list.getNumBytesAsUTF8();
    std::cout << "listing " << presets << " presets (" << listBytes << " bytes) asked for " << bytesAskedFor << " bytes\n";
    // The bound is linear, at most 40 bytes asked for per byte of the finished list.
    EXPECT_LT (bytesAskedFor, 40 * listBytes);
}

TEST (OfflineRenderer, BlockSizeDoesNotChangeTheRender)
{
    // The phrase is made at 24000 Hz, so the 12000 frames copied below are half a second.
    const auto phrase = makeDemoPhrase (24000.0);
    juce::AudioBuffer<float> input (2, 12000);

    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 0, phrase, c, 0, 12000);

    for (const char* algorithm : { "room", "plate" })
    {
        Tail tail;
        tail.automatic = false;
        tail.seconds = 0.25;

        // The fixed seed is held while both renderers are built and run, so any randomness drawn
        // through RandomSource is the same for both.
        RandomSource::ScopedFixedSeed seed (5);
        OfflineRenderer a (Edition::full()), b (Edition::full());
        a.selectAlgorithm (algorithm);
        b.selectAlgorithm (algorithm);
        const auto outA = a.render (input, 24000.0, 512, tail);
        // Blocks of 512 and of 37 split the 12000 input frames differently, and 37 divides neither
        // the input nor the tail evenly.
        const auto outB = b.render (input, 24000.0, 37, tail);

        // A manual tail of 0.25 s at 24000 Hz adds 6000 frames to the 12000 input frames.
        ASSERT_EQ (outA.getNumSamples(), 12000 + 6000);
        ASSERT_EQ (outB.getNumSamples(), outA.getNumSamples());

        double maxDifference = 0.0;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < outA.getNumSamples(); ++i)
                maxDifference = std::max (maxDifference, (double) std::abs (outA.getSample (c, i) - outB.getSample (c, i)));

        EXPECT_LT (maxDifference, 1.0e-4) << algorithm;
        // Measured over frames 12000 to 17999, after the input has ended.
        EXPECT_GT (outA.getMagnitude (0, 12000, 6000), 1.0e-3f) << algorithm << ": the tail sounds after the input";
    }
}

TEST (OfflineRenderer, AutomaticTailEndsWhenTheOutputIsQuiet)
{
    OfflineRenderer renderer (Edition::full());
    renderer.selectAlgorithm ("air");

    // Tail {} leaves every field at its default, unlike the manual tail set up in the test above.
    const auto ir = renderer.renderImpulse (48000.0, 2, 512, Tail {});
    // Length in seconds; 96000 frames, for example, would be 2 s.
    const auto length = ir.getNumSamples() / 48000.0;

    EXPECT_GT (length, 0.1);
    EXPECT_LT (length, 5.0) << "a short room dies long before the 40 s limit";

    // The last 100 ms are below -90 dBFS.
    const auto tailStart = ir.getNumSamples() - 4800;
    // −90 dB is a gain of about 3.16e−5. getMagnitude takes the largest absolute sample over all
    // channels in the range.
    EXPECT_LT (ir.getMagnitude (tailStart, 4800), juce::Decibels::decibelsToGain (-90.0f));
}
