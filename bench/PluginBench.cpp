// Times built plug-ins side by side in one host: ours as VST3 or LV2 and any
// LV2 or VST3 reverb installed on the machine, each fed the same stereo pink
// noise, in rounds that alternate between them, so that the load of the
// machine falls on all alike.
//
//   lumoverb_plugin_bench [--seconds S] [--rounds N] [--rate HZ] [--block N]
//                         PLUGIN [--set NAME=VALUE ...] [PLUGIN [--set ...]] ...
//
// PLUGIN is a .vst3 bundle or an LV2 URI (found in the folders on LV2_PATH or
// the system's LV2 folders). --set gives the plug-in before it a normalised value (0 to 1)
// for the parameter of that name. It prints each plug-in's real-time factor:
// seconds of audio per second of CPU time of the processing thread, the
// median of the rounds.

#include "ThreadCpuTime.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace
{
    struct Subject
    {
        // Kept as typed on the command line: it is both the key for loading and the last column of
        // the report, and a .vst3 path is resolved against the working directory only when loaded.
        juce::String source;                          // bundle path or URI, as given
        // Parameter names with normalised values, in the order given by --set, applied after the
        // instance is prepared.
        std::vector<std::pair<juce::String, float>> settings;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        // One real-time factor per timed round, appended in round order; the report prints their
        // median and then each in turn.
        std::vector<double> factors;
    };

    // Defaults hold when an option is absent: 20 s rounds, three of them, 48 kHz, blocks of 512.
    struct Options
    {
        double seconds = 20.0;
        int rounds = 3;
        double sampleRate = 48000.0;
        int blockSize = 512;
        std::vector<Subject> subjects;
    };

    void usage()
    {
        std::cerr << "usage: lumoverb_plugin_bench [--seconds S] [--rounds N] [--rate HZ] [--block N]\n"
                     "                             PLUGIN [--set NAME=VALUE ...] [PLUGIN [--set ...]] ...\n"
                     "  PLUGIN: a .vst3 bundle, or an LV2 URI; VALUE: normalised, 0 to 1\n";
    }

    // Returns nothing on any malformed argument and on a command line with no plug-in; main then
    // prints the usage and exits with 2.
    std::optional<Options> parse (int argc, char* argv[])
    {
        Options options;

        for (int i = 1; i < argc; ++i)
        {
            const juce::String arg (argv[i]);
            const auto hasValue = i + 1 < argc;

            // Consumes the next argument by advancing i, so the loop skips the value. It fails
            // when the value is missing, not finite, or below the lowest allowed value: 0.1 s for
            // --seconds, 8000 Hz for --rate.
            const auto number = [&] (double& target, double lowest)
            {
                if (! hasValue)
                    return false;

                target = juce::String (argv[++i]).getDoubleValue();
                return std::isfinite (target) && target >= lowest;
            };

            if (arg == "--seconds" || arg == "--rate")
            {
                if (! number (arg == "--seconds" ? options.seconds : options.sampleRate, arg == "--seconds" ? 0.1 : 8000.0))
                    return std::nullopt;
            }
            else if (arg == "--rounds" || arg == "--block")
            {
                double value = 0.0;

                // Rounds and block size must lie in 1 to 65536; the value is then truncated, so
                // "--rounds 2.5" gives 2 rounds. The lower bound keeps factors non-empty for
                // median.
                if (! number (value, 1.0) || value > 65536.0)
                    return std::nullopt;

                (arg == "--rounds" ? options.rounds : options.blockSize) = (int) value;
            }
            else if (arg == "--set")
            {
                const auto setting = hasValue ? juce::String (argv[++i]) : juce::String();

                // A setting belongs to the plug-in named before it, so --set before any PLUGIN is
                // rejected, as is one without "=".
                if (options.subjects.empty() || ! setting.containsChar ('='))
                    return std::nullopt;

                // Only the text after the first "=" is the value; a non-number reads as 0. The
                // negated range test below also rejects NaN.
                const auto value = setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue();

                if (! (value >= 0.0f && value <= 1.0f))
                    return std::nullopt;

                // "--set Mix=0.35" stores the name "Mix" and the value 0.35 on the latest subject.
                options.subjects.back().settings.emplace_back (setting.upToFirstOccurrenceOf ("=", false, false), value);
            }
            else if (arg.startsWith ("--"))
            {
                return std::nullopt;
            }
            else
            {
                // Any argument not starting with "--" starts a new subject with no settings, no
                // instance and no factors.
                options.subjects.push_back ({ arg, {}, nullptr, {} });
            }
        }

        if (options.subjects.empty())
            return std::nullopt;

        return options;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& source, const Options& options, juce::String& error)
    {
        // Static, so the formats and the one LV2 search outlive each call and are shared by every
        // subject loaded.
        static juce::VST3PluginFormat vst3;
        static juce::LV2PluginFormat lv2;
        static bool lv2Searched = false;

        juce::OwnedArray<juce::PluginDescription> types;
        juce::AudioPluginFormat* format = nullptr;

        if (source.endsWithIgnoreCase (".vst3"))
        {
            format = &vst3;
            vst3.findAllTypesForFile (types, juce::File::getCurrentWorkingDirectory().getChildFile (source).getFullPathName());
        }
        else
        {
            format = &lv2;

            if (! lv2Searched)
            {
                // The system's folders and, first, those on LV2_PATH (a build's bundles).
                auto folders = lv2.getDefaultLocationsToSearch();

                if (const auto* path = std::getenv ("LV2_PATH"))
                    for (const auto& folder : juce::StringArray::fromTokens (path, ":", ""))
                        if (folder.isNotEmpty())
                            folders.add (juce::File (folder), 0);

                lv2.searchPathsForPlugins (folders, true, false);
                lv2Searched = true;
            }

            lv2.findAllTypesForFile (types, source);
        }

        if (types.isEmpty())
        {
            error = "no plug-in found";
            return nullptr;
        }

        // A bundle or URI may describe several types; the first one found is loaded, at the
        // benchmark's rate and block size.
        return format->createInstanceFromDescription (*types[0], options.sampleRate, options.blockSize, error);
    }

    bool applySettings (Subject& subject)
    {
        for (const auto& [name, value] : subject.settings)
        {
            // The name is copied into n because a structured binding cannot be captured by the
            // lambda in C++17. Matching is exact and case-sensitive on the first 256 characters,
            // and the first parameter with that name wins.
            auto* found = [&, n = name]() -> juce::AudioProcessorParameter*
            {
                for (auto* parameter : subject.instance->getParameters())
                    if (parameter->getName (256) == n)
                        return parameter;

                return nullptr;
            }();

            if (found == nullptr)
            {
                std::cerr << subject.source << ": no parameter named \"" << name << "\"\n";
                // The first unknown name ends the loop, so later settings are not applied; main
                // then exits with 1.
                return false;
            }

            found->setValueNotifyingHost (value);
        }

        return true;
    }

    /** Stereo pink noise (Voss-McCartney, sixteen rows) with an RMS of -12 dBFS. */
    juce::AudioBuffer<float> pinkNoise (int length)
    {
        juce::AudioBuffer<float> noise (2, length);
        // A fixed seed gives the same noise on every run, and all subjects are fed this one
        // buffer.
        std::mt19937 random (20261213);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

        for (int c = 0; c < 2; ++c)
        {
            std::array<float, 16> rows {};
            float sum = 0.0f;
            double power = 0.0;
            auto* x = noise.getWritePointer (c);

            for (int i = 0; i < length; ++i)
            {
                // The row whose turn it is: the lowest set bit of the counter.
                const auto row = (size_t) juce::jmin (15, juce::findHighestSetBit ((juce::uint32) ((i + 1) & -(i + 1))));
                sum -= rows[row];
                rows[row] = uniform (random);
                sum += rows[row];
                // The running sum of the sixteen rows, updated by removing the old value and
                // adding the new, plus one fresh white value per sample.
                x[i] = sum + uniform (random);
                power += (double) x[i] * (double) x[i];
            }

            // Scales each channel from its measured RMS to -12 dBFS, a gain of about 0.251
            // relative to RMS 1.
            const auto gain = (float) (juce::Decibels::decibelsToGain (-12.0) / std::sqrt (power / (double) length));
            noise.applyGain (c, 0, length, gain);
        }

        return noise;
    }

    double timeOneRound (juce::AudioPluginInstance& instance, const juce::AudioBuffer<float>& noise, const Options& options, double seconds)
    {
        // At least two channels, and enough for the plug-in's larger side; channels beyond the two
        // noise channels stay cleared.
        const auto channels = juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, options.blockSize);
        juce::MidiBuffer midi;
        const auto total = (juce::int64) (seconds * options.sampleRate);
        juce::int64 done = 0;
        int position = 0;
        double used = 0.0;

        while (done < total)
        {
            const auto n = (int) juce::jmin ((juce::int64) options.blockSize, total - done);

            // Wraps to the start rather than split a block across the end. With 10 s at 48 kHz
            // (480000 samples) and blocks of 512, block 938 would start at 479744 and end past
            // 480000, so it starts again at 0.
            if (position + n > noise.getNumSamples())
                position = 0;

            buffer.clear();

            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, noise, c, position, n);

            // Wraps the same memory with exactly n samples, so a short final block is passed at
            // its true length without reallocating.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, n);
            // Only processBlock is timed; clearing and copying the input stay outside the
            // measurement.
            const auto start = threadCpuSeconds();
            instance.processBlock (block, midi);
            used += threadCpuSeconds() - start;

            position += n;
            done += n;
        }

        // Seconds of audio over seconds of this thread's CPU time: 20 s processed in 0.05 s gives
        // 400x.
        return seconds / used;
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        // With an even count it averages the two middle values: factors 300, 320, 340, 360 give
        // 330.
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }
}

int main (int argc, char* argv[])
{
    auto options = parse (argc, argv);

    if (! options)
    {
        usage();
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    for (auto& subject : options->subjects)
    {
        juce::String error;
        subject.instance = load (subject.source, *options, error);

        if (subject.instance == nullptr)
        {
            std::cerr << subject.source << ": " << error << "\n";
            return 1;
        }

        // Buses are enabled and the instance prepared before settings are applied, so the values
        // reach a running instance.
        subject.instance->enableAllBuses();
        subject.instance->prepareToPlay (options->sampleRate, options->blockSize);

        if (! applySettings (subject))
            return 1;
    }

    // Ten seconds of noise, reused by wrapping however long each round is.
    const auto noise = pinkNoise ((int) (10.0 * options->sampleRate));

    std::cout << "pink noise at -12 dBFS RMS, " << options->sampleRate << " Hz, blocks of " << options->blockSize << ", "
              << options->seconds << " s per round, " << options->rounds << " rounds\n";

    // One round of each before the timed ones: first-use costs (a worker
    // thread that loads something, tables made on the first block) stay out.
    for (auto& subject : options->subjects)
        timeOneRound (*subject.instance, noise, *options, std::min (1.0, options->seconds));

    // Rounds run outer and subjects inner, so each round times every plug-in once before the next
    // round begins.
    for (int round = 0; round < options->rounds; ++round)
        for (auto& subject : options->subjects)
            subject.factors.push_back (timeOneRound (*subject.instance, noise, *options, options->seconds));

    for (auto& subject : options->subjects)
    {
        // The label is the plug-in's own name followed by each setting at three decimals, padded
        // to 44 columns.
        auto label = subject.instance->getName();

        for (const auto& [name, value] : subject.settings)
            label << " " << name << "=" << juce::String (value, 3);

        std::cout << std::left << std::setw (44) << label.toStdString() << std::right
                  << std::fixed << std::setprecision (0) << std::setw (7) << median (subject.factors) << "x real time   (";

        for (size_t i = 0; i < subject.factors.size(); ++i)
            std::cout << (i > 0 ? " " : "") << subject.factors[i] << "x";

        std::cout << ")   " << subject.source << "\n";
        // Each instance is released and destroyed right after its line is printed, while the
        // format objects still exist.
        subject.instance->releaseResources();
        subject.instance.reset();
    }

    return 0;
}
