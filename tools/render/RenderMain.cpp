// lumoverb-render: the LumoVerb signal path without a host.
//
//   lumoverb-render IN.wav OUT.wav [options]      process a file
//   lumoverb-render --impulse OUT.wav [options]   print the impulse response of the settings
//   lumoverb-render --demo FOLDER [options]       render a built-in phrase through each algorithm
//   lumoverb-render --list-presets | --list-parameters [--edition full|plate]
//   lumoverb-render --save-preset FILE.lumopreset [options]   write the settings as a preset

#include "AudioFiles.h"
#include "DecayAnalysis.h"
#include "DemoPhrase.h"
#include "OfflineRenderer.h"
#include "PartFile.h"
#include "ProgressBar.h"
#include "ResponsePlot.h"
#include "presets/NumberParsing.h"

#include <cmath>
#include <iostream>

using namespace lumo::render;

namespace
{
    // Printed for --help or -h (exit 0) and when no arguments are given at all (exit 2).
    const char* const usage =
        "usage: lumoverb-render IN.wav OUT.wav [options]\n"
        "       lumoverb-render --impulse OUT.wav [options]\n"
        "       lumoverb-render --demo OUT_FOLDER [options]\n"
        "       lumoverb-render --list-presets | --list-parameters [--edition full|plate]\n"
        "       lumoverb-render --save-preset FILE.lumopreset [options]\n"
        "\n"
        "options:\n"
        "  --algorithm hall|room|plate|air   the reverb algorithm\n"
        "  --preset NAME|FILE.lumopreset     a factory or user preset, or a preset file\n"
        "  --set ID=VALUE                    a parameter in its own text, e.g. decay=\"3.0 sec\" (repeatable)\n"
        "  --set-value ID=NUMBER             a parameter as presets store it, e.g. mix=0.25 (repeatable)\n"
        "  --edition full|plate              LumoVerb (default) or LumoVerb Plate\n"
        "  --tail auto|SECONDS               after the input: until -90 dBFS for 100 ms (at most 40 s), or a fixed time\n"
        "  --block N                         host block size (default 512)\n"
        "  --rate HZ                         sample rate of --impulse and --demo (default 48000)\n"
        "  --report                          print peak, RMS and, for an impulse, the measured decay time\n"
        "  --plot FILE.png                   draw the impulse response: spectrogram and energy decay per channel\n";

    // Carries an error from wherever it happens up to main, which prints the message after the
    // program name and returns exitCode: 2 for command-line mistakes, 1 otherwise.
    struct Failure
    {
        juce::String message;
        int exitCode = 1;
    };

    // Throws instead of returning, so a lambda or helper several calls deep can end the run
    // without passing an error back through each caller.
    [[noreturn]] void fail (const juce::String& message, int exitCode = 1)
    {
        throw Failure { message, exitCode };
    }

    // Turns a failed juce::Result from the renderer or a file helper into a Failure with exit code
    // 1.
    void check (const juce::Result& result)
    {
        if (result.failed())
            fail (result.getErrorMessage());
    }

    // Everything parse reads from the command line; an empty string means the option was not
    // given, and each mode in run tests for that.
    struct Options
    {
        juce::StringArray positional;
        juce::String algorithm, preset, impulseFile, demoFolder, plotFile, presetFile;

        // --set (text) and --set-value (stored number), in the order given.
        struct Setting { juce::String id, value; bool stored; };
        // Kept as a list, not a map, so the same ID given twice is applied twice and the later
        // value wins.
        std::vector<Setting> sets;
        // Checked only after all arguments are read, so --edition may stand anywhere on the line.
        juce::String edition = "full";
        Tail tail;
        int blockSize = 512;
        double rate = 48000.0;
        bool report = false, listPresets = false, listParameters = false, help = false;
    };

    juce::File fileFromArgument (const juce::String& path)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    // Walks the arguments left to right; an option that takes a value consumes the next argument,
    // so a repeated option keeps its last value, except --set and --set-value, which add up. Every
    // mistake here fails with exit code 2.
    Options parse (const juce::StringArray& args)
    {
        Options o;

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];

            auto value = [&]() -> juce::String
            {
                // "--preset" as the last argument fails with "missing value after --preset";
                // otherwise i is advanced so the loop does not read the value again as an
                // argument.
                if (i + 1 >= args.size())
                    fail ("missing value after " + arg, 2);

                return args[++i];
            };

            // A plain number and nothing after it, inside its range.
            auto number = [&] (const juce::String& text, double low, double high) -> double
            {
                const auto utf8 = text.toStdString();
                const auto read = lumo::LeadingNumber::read (utf8);

                // Both tests are needed: a value that reads as a number is still refused if text
                // follows it, or if it is not finite.
                if (! read.isFinite() || ! read.isWholeText (utf8))
                    fail ("bad value for " + arg + ": \"" + text + "\" is not a number", 2);

                // The bounds are inclusive: --block 65536 is taken and 65537 is refused.
                if (read.value < low || read.value > high)
                    fail ("bad value for " + arg + ": " + text.trim() + " is outside " + juce::String (low) + " to " + juce::String (high), 2);

                return read.value;
            };

            // A count: a fraction would be cut without a word.
            auto wholeNumber = [&] (const juce::String& text, double low, double high) -> double
            {
                const auto whole = number (text, low, high);

                // --block 512.5 is refused here rather than silently becoming 512 through the int
                // cast.
                if (whole != std::floor (whole))
                    fail ("bad value for " + arg + ": " + text.trim() + " is not a whole number", 2);

                return whole;
            };

            // Only the exact spellings below are known; any other argument that starts with "-"
            // and is longer than one character fails as an unknown option.
            if (arg == "--help" || arg == "-h")            o.help = true;
            else if (arg == "--algorithm")                 o.algorithm = value();
            else if (arg == "--preset")                    o.preset = value();
            else if (arg == "--edition")                   o.edition = value();
            else if (arg == "--impulse")                   o.impulseFile = value();
            else if (arg == "--demo")                      o.demoFolder = value();
            else if (arg == "--plot")                      o.plotFile = value();
            else if (arg == "--report")                    o.report = true;
            else if (arg == "--list-presets")              o.listPresets = true;
            else if (arg == "--list-parameters")           o.listParameters = true;
            else if (arg == "--block")                     o.blockSize = (int) wholeNumber (value(), 1, 65536);
            else if (arg == "--rate")                      o.rate = wholeNumber (value(), 8000, 384000); // a WAV header holds whole hertz
            else if (arg == "--save-preset")               o.presetFile = value();
            else if (arg == "--set" || arg == "--set-value")
            {
                const auto assignment = value();

                // Split at the first '=': "decay=3.0 sec" gives ID "decay" and value "3.0 sec",
                // and "a=b=c" gives ID "a" and value "b=c". Only the ID is trimmed.
                if (! assignment.containsChar ('='))
                    fail (arg + " needs ID=VALUE, not \"" + assignment + "\"", 2);

                o.sets.push_back ({ assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                                    assignment.fromFirstOccurrenceOf ("=", false, false), arg == "--set-value" });
            }
            else if (arg == "--tail")
            {
                const auto text = value();
                // Only the exact text "auto" selects the automatic tail; any other text must be a
                // plain number of seconds from 0 to 3600.
                o.tail.automatic = text == "auto";

                if (! o.tail.automatic)
                    o.tail.seconds = number (text, 0, 3600);
            }
            else if (arg.startsWith ("-") && arg.length() > 1)
                fail ("unknown option " + arg, 2);
            else
                o.positional.add (arg);
        }

        // Any edition name other than these two ends the run before a renderer is made.
        if (o.edition != "full" && o.edition != "plate")
            fail ("--edition is full or plate, not \"" + o.edition + "\"", 2);

        return o;
    }

    /** Applies preset, algorithm and single settings, in that order. */
    void applySettings (OfflineRenderer& renderer, const Options& o)
    {
        // The preset goes first so that --algorithm and each --set can override what it loads; the
        // settings then follow in command-line order, so a later one wins. The first failure stops
        // the run.
        if (o.preset.isNotEmpty())
            check (renderer.loadPreset (o.preset));

        if (o.algorithm.isNotEmpty())
            check (renderer.selectAlgorithm (o.algorithm));

        for (const auto& setting : o.sets)
            check (setting.stored ? renderer.setStoredValue (setting.id, setting.value)
                                  : renderer.setParameter (setting.id, setting.value));
    }

    void printReport (const juce::AudioBuffer<float>& audio, double rate, bool isImpulse, OfflineRenderer& renderer)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
        {
            // Each channel is copied into a vector, the form the analysis functions take.
            std::vector<float> samples (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples());
            // Any buffer that is not mono is labelled left and right, which assumes at most two
            // channels.
            const auto name = audio.getNumChannels() == 1 ? "mono" : (c == 0 ? "left" : "right");

            std::cout << name << ": peak " << juce::String (lumo::analysis::peakDb (samples), 1) << " dBFS, RMS "
                      << juce::String (lumo::analysis::rmsDb (samples), 1) << " dBFS";

            if (isImpulse)
            {
                // The decay is measured on the reverb alone: the dry impulse is
                // over before the wet path (block adapter plus pre-delay) starts.
                const auto preDelay = renderer.getProcessor().getValueTreeState().getRawParameterValue ("predelayMs")->load();
                // Skips the dry part before measuring: 20 ms of pre-delay at 48000 Hz gives 32 +
                // 960 = 992 samples. The skip is clamped to the buffer length, so a short buffer
                // yields an empty wet part rather than a read past its end.
                const auto wetStart = std::min (samples.size(), (size_t) (32 + preDelay * rate / 1000.0));
                const std::vector<float> wet (samples.begin() + (long) wetStart, samples.end());
                const auto t30 = lumo::analysis::measureDecayTime (wet, rate);

                // A result of zero or below is reported as not measurable instead of being printed
                // as a time.
                std::cout << ", decay time (T30) " << (t30 > 0.0 ? juce::String (t30, 2) + " s" : juce::String ("not measurable"))
                          << ", decay setting " << renderer.decayText();
            }

            std::cout << "\n";
        }

        // The length is the sample count over the rate: 96000 samples at 48000 Hz prints 2.00 s.
        std::cout << "length " << juce::String (audio.getNumSamples() / rate, 2) << " s at " << rate << " Hz\n";
    }

    /** A file to be written must be possible before anything is rendered:
        its folder exists and takes a new file, and it is not a folder. */
    void checkWritable (const juce::File& file, const juce::String& what)
    {
        // The folder is checked before the file itself so that the error names whichever is
        // actually missing.
        const auto folder = file.getParentDirectory();

        if (! folder.isDirectory())
            fail ("the " + what + " folder does not exist: " + folder.getFullPathName());

        if (file.isDirectory())
            fail ("the " + what + " is a folder: " + file.getFullPathName());

        // Tried, not guessed from permissions: the temporary file the write
        // will use is made here and removed again.
        if (! PartFile (file).createdOk())
            fail ("cannot write the " + what + " into " + folder.getFullPathName());
    }

    /** Checks every file a render would write, with the input it reads, so
        that a bad name stops the run before an existing output is replaced. */
    void checkOutputs (const Options& o, const juce::File& output, const juce::File& input = {})
    {
        // An empty juce::File stands for "none": an impulse render has no input, and a plot-only
        // run has neither input nor output.
        if (output != juce::File())
        {
            if (input != juce::File() && isSameFile (input, output))
                fail ("the output would overwrite the input: " + output.getFullPathName());

            checkWritable (output, "output");
        }

        if (o.plotFile.isEmpty())
            return;

        const auto plot = fileFromArgument (o.plotFile);

        // The extension is checked first, so a wrong name fails before any file is made by the
        // check that follows.
        if (! plot.hasFileExtension ("png"))
            fail ("the plot is written as PNG: give a file ending in .png");

        // The plot may name neither the input nor the audio output; both a plain path comparison
        // and isSameFile are used against the output.
        if ((input != juce::File() && isSameFile (input, plot)) || (output != juce::File() && (plot == output || isSameFile (plot, output))))
            fail ("the plot would overwrite the audio: " + plot.getFullPathName());

        checkWritable (plot, "plot");
    }

    // Renders a separate stereo impulse response for the picture, independent of the audio just
    // written, and puts mix back afterwards so the renderer keeps the settings it had.
    void writePlot (OfflineRenderer& renderer, const Options& o, double rate, const juce::String& title)
    {
        const auto file = fileFromArgument (o.plotFile);

        // The picture shows the reverb alone: the dry impulse would only hide
        // the start of the decay.
        auto* mix = renderer.getProcessor().getValueTreeState().getParameter ("mix");
        // getValue and setValueNotifyingHost work on the normalised 0 to 1 range, so 1.0 is the
        // top of the mix range whatever units mix shows.
        const auto mixBefore = mix->getValue();
        mix->setValueNotifyingHost (1.0f);

        ProgressBar progress ("impulse");
        const auto ir = renderer.renderImpulse (rate, 2, o.blockSize, o.tail, [&] (double f) { progress.update (f); });
        progress.finish();
        mix->setValueNotifyingHost (mixBefore);

        // The title is built by the caller before mix is changed, so it describes the settings as
        // rendered for the audio.
        check (writePng (drawResponsePlot (ir, rate, title + ", wet only"), file));
        std::cout << "wrote " << file.getFullPathName() << "\n";
    }

    // Declared ahead of its definition because finishRender below uses it.
    juce::String settingsTitle (OfflineRenderer& renderer);

    /** Writes what was rendered, then the report and the picture asked for. */
    void finishRender (OfflineRenderer& renderer, const Options& o, const juce::File& file, const juce::AudioBuffer<float>& audio,
                       double rate, bool isImpulse)
    {
        // The audio is written first, so a report or plot that fails afterwards still leaves the
        // audio file in place.
        check (writeWav24 (file, audio, rate));
        std::cout << "wrote " << file.getFullPathName() << "\n";

        if (o.report)
            printReport (audio, rate, isImpulse, renderer);

        if (o.plotFile.isNotEmpty())
            writePlot (renderer, o, rate, settingsTitle (renderer));
    }

    // Builds a one-line description of the present settings, for example the processor name, then
    // the algorithm, the decay text, the pre-delay in ms and a quoted preset name. The algorithm
    // part is left out when the tree has no "algorithm" parameter, and the preset part when
    // "presetName" is empty.
    juce::String settingsTitle (OfflineRenderer& renderer)
    {
        auto& tree = renderer.getProcessor().getValueTreeState();
        juce::String title = renderer.getProcessor().getName();

        if (auto* algorithm = tree.getParameter ("algorithm"))
            title << ", " << algorithm->getCurrentValueAsText();

        title << ", decay " << renderer.decayText() << ", pre-delay " << tree.getParameter ("predelayMs")->getCurrentValueAsText() << " ms";

        const auto preset = tree.state.getProperty ("presetName").toString();

        if (preset.isNotEmpty())
            title << ", preset \"" << preset << "\"";

        return title;
    }

    // Writes the dry phrase as dry.wav, then one file per take, each rendered by a fresh
    // OfflineRenderer so that no take inherits the settings of the one before.
    void renderDemo (const Options& o, const Edition& edition)
    {
        const auto folder = fileFromArgument (o.demoFolder);

        // An existing folder is used as it is; files already in it with the same names are written
        // over.
        if (! folder.isDirectory() && ! folder.createDirectory())
            fail ("cannot create the folder " + folder.getFullPathName());

        const auto phrase = makeDemoPhrase (o.rate);
        check (writeWav24 (folder.getChildFile ("dry.wav"), phrase, o.rate));

        struct Take { juce::String file, algorithm, preset; };
        std::vector<Take> takes;

        // The plate edition gets a single plate take; the full edition gets one take per
        // algorithm.
        if (edition.plateOnly)
            takes.push_back ({ "plate.wav", {}, {} });
        else
            for (const char* name : { "hall", "room", "plate", "air" })
                takes.push_back ({ juce::String (name) + ".wav", name, {} });

        // A few factory presets, where they are installed.
        {
            // This renderer only reads the list of installed factory presets and is discarded once
            // this block ends.
            OfflineRenderer probe (edition);
            const auto factory = probe.getProcessor().getPresetManager().getFactoryPresetNamesAndCategories();

            for (const char* name : { "Vocal Plate", "Drum Room", "Concert Hall", "Clean Guitar Plate", "Snare Plate" })
                if (factory.names.contains (name) && takes.size() < (edition.plateOnly ? 4u : 7u))
                    takes.push_back ({ "preset - " + juce::String (name) + ".wav", {}, name });
        }

        for (const auto& take : takes)
        {
            OfflineRenderer renderer (edition);
            // A copy of the options, so the take can supply its own algorithm or preset while the
            // user's --set values still apply; a preset take keeps any --algorithm the user gave,
            // and it is applied after the preset loads.
            auto settings = o;
            settings.algorithm = take.algorithm.isNotEmpty() ? take.algorithm : o.algorithm;
            settings.preset = take.preset.isNotEmpty() ? take.preset : o.preset;
            applySettings (renderer, settings);

            ProgressBar progress (take.file);
            // Demo takes are written directly with writeWav24, without --report or --plot.
            const auto out = renderer.render (phrase, o.rate, o.blockSize, o.tail, [&] (double f) { progress.update (f); });
            progress.finish();

            const auto file = folder.getChildFile (take.file);
            check (writeWav24 (file, out, o.rate));
            std::cout << "wrote " << file.getFullPathName() << "  (" << settingsTitle (renderer) << ")\n";
        }
    }

    // Picks one mode in this order: help, listing, saving a preset, demo, impulse, plot only, then
    // a file render. It returns the exit code.
    int run (const juce::StringArray& args)
    {
        const auto o = parse (args);

        if (o.help || args.isEmpty())
        {
            std::cout << usage;
            // A run with no arguments shows the usage but still exits with 2, like any other
            // command-line mistake.
            return args.isEmpty() ? 2 : 0;
        }

        const auto& edition = o.edition == "plate" ? Edition::plate() : Edition::full();

        if (o.listParameters || o.listPresets)
        {
            OfflineRenderer renderer (edition);
            // Settings are applied before listing, so --list-parameters shows the values that
            // result from any --preset or --set.
            applySettings (renderer, o);

            if (o.listParameters)
                std::cout << renderer.describeParameters();

            if (o.listPresets)
                std::cout << renderer.describePresets();

            return 0;
        }

        if (o.presetFile.isNotEmpty())
        {
            // Any audio argument together with --save-preset is refused rather than ignored.
            if (! o.positional.isEmpty() || o.impulseFile.isNotEmpty() || o.demoFolder.isNotEmpty())
                fail ("--save-preset renders nothing: give it no audio files", 2);

            OfflineRenderer renderer (edition);
            applySettings (renderer, o);
            const auto file = fileFromArgument (o.presetFile);
            check (renderer.savePreset (file));
            std::cout << "wrote " << file.getFullPathName() << "\n";
            return 0;
        }

        if (o.demoFolder.isNotEmpty())
        {
            if (! o.positional.isEmpty())
                fail ("--demo takes no input or output file", 2);

            renderDemo (o, edition);
            return 0;
        }

        // This one renderer serves the impulse, the plot-only run and the file render, each with
        // the settings applied once here.
        OfflineRenderer renderer (edition);
        applySettings (renderer, o);

        if (o.impulseFile.isNotEmpty())
        {
            if (! o.positional.isEmpty())
                fail ("--impulse takes no input file", 2);

            const auto file = fileFromArgument (o.impulseFile);
            // Checked before rendering so that a bad --plot name stops the run before an existing
            // output is replaced.
            checkOutputs (o, file);

            ProgressBar progress ("impulse");
            const auto ir = renderer.renderImpulse (o.rate, 2, o.blockSize, o.tail, [&] (double f) { progress.update (f); });
            progress.finish();

            finishRender (renderer, o, file, ir, o.rate, true);
            return 0;
        }

        if (o.positional.size() != 2)
        {
            // With --plot and no files, only the picture is made; a single file argument still
            // fails below.
            if (o.plotFile.isNotEmpty() && o.positional.isEmpty())
            {
                checkOutputs (o, {});
                writePlot (renderer, o, o.rate, settingsTitle (renderer));
                return 0;
            }

            fail ("give an input and an output file (see --help)", 2);
        }

        const auto inputFile = fileFromArgument (o.positional[0]);
        const auto outputFile = fileFromArgument (o.positional[1]);

        // Run before the input is read, so a wrong output or plot name fails without loading any
        // audio.
        checkOutputs (o, outputFile, inputFile);

        LoadedAudio input;
        check (readAudioFile (inputFile, input));

        ProgressBar progress ("render");
        // A file render uses the input's own sample rate; --rate only applies to --impulse, --demo
        // and the plot.
        const auto out = renderer.render (input.buffer, input.sampleRate, o.blockSize, o.tail, [&] (double f) { progress.update (f); });
        progress.finish();

        finishRender (renderer, o, outputFile, out, input.sampleRate, false);
        return 0;
    }
}

int main (int argc, char** argv)
{
    // JUCE stays initialised for the whole run, from before any renderer is made until main
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;

    // Ctrl-C during a long write leaves no hidden temporary file behind.
    PartFile::removeOnInterrupt();

    juce::StringArray args;

    // argv[0] is skipped; each argument is decoded as UTF-8.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // A Failure keeps the exit code it was thrown with; any other std::exception reaching here
    // exits with 1.
    try
    {
        return run (args);
    }
    catch (const Failure& failure)
    {
        std::cerr << "lumoverb-render: " << failure.message << std::endl;
        return failure.exitCode;
    }
    catch (const std::exception& e)
    {
        std::cerr << "lumoverb-render: " << e.what() << std::endl;
        return 1;
    }
}
