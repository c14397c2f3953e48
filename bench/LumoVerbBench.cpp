// Benchmark: what each algorithm costs, in figures.
//
// Prints the real-time factor (seconds of audio per second of CPU time of the
// processing thread) of each algorithm and of the plate edition, the time of
// the block that carries an algorithm switch, of a Plate size update and of a
// preset load, and the memory one instance holds.

#include "processor/PluginProcessor.h"
#include "SoundChecks.h"
#include "ThreadCpuTime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace
{
    size_t heapBytesInUse()
    {
        return mallinfo2().uordblks;
    }

    long residentKilobytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind (field, 0) == 0)
                return std::stol (line.substr (std::string (field).size()));

        return -1;
    }

    struct Setup
    {
        const Edition& edition;
        int algorithm;          // -1 for the plate edition
        const char* name;
    };

    const Setup setups[] = {
        { Edition::full(), 0, "Hall" },
        { Edition::full(), 1, "Room" },
        { Edition::full(), 2, "Plate" },
        { Edition::full(), 3, "Air" },
        { Edition::plate(), -1, "Plate edition" },
    };

    std::unique_ptr<LumoVerbAudioProcessor> makeProcessor (const Setup& setup, double rate, int block, int channels)
    {
        auto processor = std::make_unique<LumoVerbAudioProcessor> (setup.edition);
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor->setBusesLayout (layout);

        if (setup.algorithm >= 0)
        {
            auto* parameter = processor->getValueTreeState().getParameter ("algorithm");
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) setup.algorithm));
        }

        processor->prepareToPlay (rate, block);

        // Let the settings arrive and the plate's impulse response be taken over.
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;

        for (int i = 0; i < 200 || ! processor->getEngine().isReadyToRender(); ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);

            if (i > 20000)
                break;
        }

        return processor;
    }

    void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, (random.nextFloat() - 0.5f) * 0.5f);
    }

    /** Seconds of audio per second of CPU time over `blocks` calls of
        `processBlock`, each `blockSeconds` long: the best of three rounds, as
        the machine may be busy with other work. */
    template <typename ProcessBlock>
    double bestRealTimeFactor (int blocks, double blockSeconds, ProcessBlock&& processBlock)
    {
        double best = 0.0;

        for (int round = 0; round < 3; ++round)
        {
            const auto start = threadCpuSeconds();

            for (int b = 0; b < blocks; ++b)
                processBlock();

            const auto used = threadCpuSeconds() - start;
            best = std::max (best, blocks * blockSeconds / std::max (used, 1.0e-9));
        }

        return best;
    }

    /** Seconds of audio per second of CPU time, over `seconds` of audio. */
    double realTimeFactor (const Setup& setup, double rate, int block, int channels, double seconds)
    {
        auto processor = makeProcessor (setup, rate, block, channels);
        juce::AudioBuffer<float> source (channels, block), buffer (channels, block);
        juce::Random random (1);
        fillNoise (source, random);
        juce::MidiBuffer midi;

        return bestRealTimeFactor ((int) (seconds * rate / block), block / rate, [&]
        {
            buffer.makeCopyOf (source, true);
            processor->processBlock (buffer, midi);
        });
    }

    /** An instance whose tail has died away after half a second of noise
        (the engine then sleeps), stereo, 48 kHz, blocks of 512. */
    std::unique_ptr<LumoVerbAudioProcessor> makeSilentProcessor (const Setup& setup)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        auto processor = makeProcessor (setup, rate, block, 2);
        juce::AudioBuffer<float> buffer (2, block);
        juce::Random random (3);
        juce::MidiBuffer midi;

        for (int b = 0; b < (int) (0.5 * rate / block); ++b)
        {
            fillNoise (buffer, random);
            processor->processBlock (buffer, midi);
        }

        for (int b = 0; b < (int) (60.0 * rate / block) && ! processor->getEngine().isAsleep(); ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }

        return processor;
    }

    /** Seconds of silence per second of CPU time (best of three rounds). */
    double timeSilence (LumoVerbAudioProcessor& processor, double seconds)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        return bestRealTimeFactor ((int) (seconds * rate / block), block / rate, [&]
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
        });
    }

    template <typename Action>
    double millisecondsOf (Action&& action)
    {
        const auto start = threadCpuSeconds();
        action();
        return (threadCpuSeconds() - start) * 1000.0;
    }

    /** Median and worst time of a block that starts with a change of one
        parameter (to `normalised(i)` for the i-th change), stereo, 48 kHz, 512. */
    template <typename Value>
    std::pair<double, double> timeOfChangedBlocks (const Setup& setup, const char* id, Value&& normalised)
    {
        auto processor = makeProcessor (setup, 48000.0, 512, 2);
        auto* parameter = processor->getValueTreeState().getParameter (id);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::Random random (2);
        juce::MidiBuffer midi;
        std::vector<double> times;

        for (int i = 0; i < 40; ++i)
        {
            parameter->setValueNotifyingHost (normalised (i));
            fillNoise (buffer, random);
            times.push_back (millisecondsOf ([&] { processor->processBlock (buffer, midi); }));

            for (int k = 0; k < 10; ++k)
                processor->processBlock (buffer, midi);
        }

        std::sort (times.begin(), times.end());
        return { times[times.size() / 2], times.back() };
    }
}

/** The listening figures that have targets: the endless decay fed without
    pause, and the Plate's images of tones above the half rate's band. */
static void printSoundChecks (bool quick)
{
    const auto minutes = quick ? 2.0 : 10.0;
    std::printf ("\nendless decay, pink noise at -12 dBFS RMS, mix 100 %% (targets: endless at 1 min <= decay 0.97 + 3 dB;"
                 " at %.0f min <= 1 min + 1 dB; a 0.5 s burst after 30 s within 6 dB of its first seconds)\n", minutes);

    const std::pair<int, const char*> endlessCases[] = { { 0, "Hall" }, { 2, "Plate" }, { -1, "Plate edition" } };

    for (const auto& [algorithm, name] : endlessCases)
    {
        const auto f = lumo::checks::measureEndlessDecay (algorithm, minutes);
        std::printf ("  %-14s decay 0.97 %6.1f dBFS | endless 1 min %6.1f dBFS, %2.0f min %6.1f dBFS | burst %6.1f -> %6.1f dBFS after 30 s\n",
                     name, f.finiteDb, f.oneMinuteDb, minutes, f.laterDb, f.burstStartDb, f.burstLateDb);
        std::fflush (stdout);
    }

    std::printf ("\nplate images: sines at -6 dBFS peak from 12 kHz to Nyquist, loudest other component"
                 " (target under -66 dBFS)\n");

    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (const auto& [algorithm, name] : { std::pair<int, const char*> { 2, "Plate" }, { -1, "Plate edition" } })
        {
            const auto f = lumo::checks::measurePlateAliasing (algorithm, rate);
            std::printf ("  %-14s %4.1f kHz: worst %6.1f dBFS (input %5.0f Hz)\n", name, rate / 1000.0, f.worstImageDb, f.worstInputHz);
            std::fflush (stdout);
        }
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto quick = argc > 1 && std::string (argv[1]) == "--quick";
    const auto seconds = quick ? 2.0 : 20.0;

    // --sound [--quick]: the listening figures alone.
    if (argc > 1 && std::string (argv[1]) == "--sound")
    {
        printSoundChecks (argc > 2 && std::string (argv[2]) == "--quick");
        return 0;
    }

    // --profile NAME: one algorithm alone, stereo, 48 kHz, blocks of 512, for a profiler.
    if (argc > 2 && std::string (argv[1]) == "--profile")
    {
        for (const auto& setup : setups)
            if (juce::String (setup.name).equalsIgnoreCase (argv[2]))
                std::printf ("%s: %.0fx real time\n", setup.name, realTimeFactor (setup, 48000.0, 512, 2, 1.0));

        return 0;
    }

    // --profile-silent NAME: the same instance once its tail has died away, fed silence.
    if (argc > 2 && std::string (argv[1]) == "--profile-silent")
    {
        for (const auto& setup : setups)
            if (juce::String (setup.name).equalsIgnoreCase (argv[2]))
                if (auto processor = makeSilentProcessor (setup))
                    std::printf ("%s, silent: %.0fx real time\n", setup.name, timeSilence (*processor, 1.0));

        return 0;
    }

    std::printf ("LumoVerb benchmark: real-time factor = seconds of audio per second of CPU on one core\n");
    std::printf ("(best of three rounds of %.0f s of noise each)\n\n", seconds);
    std::printf ("%-14s %12s %12s %12s %12s %12s %12s %12s\n", "", "44.1k/64", "44.1k/512", "48k/64", "48k/512", "96k/64", "96k/512", "48k/512 mono");

    std::vector<double> at48k512, at48k64, at96k512;

    for (const auto& setup : setups)
    {
        // Each processor announces its preset folder; the row is printed whole afterwards.
        char row[256];
        auto used = std::snprintf (row, sizeof (row), "%-14s", setup.name);

        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (int block : { 64, 512 })
            {
                const auto factor = realTimeFactor (setup, rate, block, 2, seconds);
                used += std::snprintf (row + used, sizeof (row) - (size_t) used, " %11.0fx", factor);

                if (rate == 48000.0 && block == 512)
                    at48k512.push_back (factor);

                if (rate == 48000.0 && block == 64)
                    at48k64.push_back (factor);

                if (rate == 96000.0 && block == 512)
                    at96k512.push_back (factor);
            }
        }

        std::snprintf (row + used, sizeof (row) - (size_t) used, " %11.0fx", realTimeFactor (setup, 48000.0, 512, 1, seconds));
        std::printf ("%s\n", row);
        std::fflush (stdout);
    }

    // The targets, with the stereo figure at 48 kHz and blocks of 512, and how
    // a higher rate and smaller blocks hold up against it.
    std::printf ("\ntargets (48 kHz, blocks of 512, stereo noise; 96 kHz at least half of it, blocks of 64 at least 80 %% of it):\n");

    const auto verdict = [] (bool met) { return met ? "met" : "missed"; };

    for (size_t i = 0; i < std::size (setups); ++i)
    {
        const auto plate = setups[i].algorithm == 2 || setups[i].algorithm < 0;
        const auto target = plate ? 520.0 : 450.0;
        std::printf ("  %-14s %4.0fx real time (about %d instructions per stereo sample): %4.0fx, %s;"
                     " 96k/512 %4.0fx (%3.0f %%), %s; 48k/64 %4.0fx (%3.0f %%), %s\n",
                     setups[i].name, target, plate ? 400 : 450, at48k512[i], verdict (at48k512[i] >= target),
                     at96k512[i], 100.0 * at96k512[i] / at48k512[i], verdict (at96k512[i] >= 0.5 * at48k512[i]),
                     at48k64[i], 100.0 * at48k64[i] / at48k512[i], verdict (at48k64[i] >= 0.8 * at48k512[i]));
    }

    std::printf ("  where the time goes: bash scripts/instructions-per-sample.sh build/bench/lumoverb_bench NAME, and\n"
                 "  valgrind --tool=callgrind build/bench/lumoverb_bench --profile NAME (README, \"Benchmark\")\n");

    // A silent instance: reported on its own, the targets above are measured with noise.
    std::printf ("\nsilent instance, after its tail has died away (48 kHz, 512, stereo; target: under 5 %% of its running cost)\n");

    for (const auto& setup : setups)
    {
        auto processor = makeSilentProcessor (setup);
        const auto slept = processor->getEngine().isAsleep();
        const auto silent = timeSilence (*processor, 20.0 * seconds);
        const auto running = realTimeFactor (setup, 48000.0, 512, 2, seconds);
        std::printf ("  %-14s %9.0fx real time: %.1f %% of its running cost (%.0fx)%s\n", setup.name, silent,
                     100.0 * running / silent, running, slept ? "" : ", NOT ASLEEP");
        std::fflush (stdout);
    }

    // The block that carries an algorithm switch (stereo, 48 kHz, 512).
    {
        const auto [median, worst] = timeOfChangedBlocks (setups[0], "algorithm", [] (int i) { return (float) ((i + 1) % 4) / 3.0f; });
        std::printf ("\nalgorithm switch block: median %.3f ms, worst %.3f ms (48 kHz, 512 samples, stereo)\n", median, worst);
    }

    // A Plate size update: rebuilds the time-scaled impulse response.
    {
        const auto [median, worst] = timeOfChangedBlocks (setups[4], "size", [] (int i) { return (float) (i % 10) / 9.0f; });
        std::printf ("plate size update block: median %.3f ms, worst %.3f ms\n", median, worst);
    }

    // A preset load from a file (message thread work).
    {
        const auto folder = juce::File::createTempFile ("lumoverb-bench");
        folder.createDirectory();
        LumoVerbAudioProcessor processor (Edition::full(), folder);
        auto& presets = processor.getPresetManager();
        presets.saveUserPreset ("Bench");
        const auto file = presets.getDefaultDirectory().getChildFile ("User Presets").getChildFile ("Bench.lumopreset");

        std::vector<double> times;

        for (int i = 0; i < 50; ++i)
            times.push_back (millisecondsOf ([&] { presets.loadPresetFromFile (file); }));

        std::sort (times.begin(), times.end());
        std::printf ("preset load: median %.3f ms\n", times[times.size() / 2]);
        folder.deleteRecursively();
    }

    // Documents from outside with very many attributes: a preset file of about
    // 900 kB with some 95,000 root attributes, and a state of the same text.
    // Their checks run in linear time (a quadratic duplicate check took
    // seconds here).
    {
        const auto folder = juce::File::createTempFile ("lumoverb-bench");
        folder.createDirectory();
        LumoVerbAudioProcessor processor (Edition::full(), folder);

        juce::String attributes;

        for (int i = 0; attributes.length() < 900000; ++i)
            attributes << " a" << i << "=\"1\"";

        const auto text = "<Parameters" + attributes + "><PARAM id=\"mix\" value=\"0.5\"/></Parameters>";
        const auto file = folder.getChildFile ("Heavy.lumopreset");
        file.replaceWithText (text);

        juce::MemoryBlock state;
        state.append ("VC2!", 4);
        const auto length = (juce::uint32) text.getNumBytesAsUTF8();
        state.append (&length, 4);
        state.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);

        const auto presetMs = millisecondsOf ([&] { processor.getPresetManager().loadPresetFromFile (file); });
        const auto stateMs = millisecondsOf ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
        juce::MemoryBlock saved;
        const auto saveMs = millisecondsOf ([&] { processor.getStateInformation (saved); });

        std::printf ("attribute-heavy documents (%d kB): preset load %.1f ms, state restore %.1f ms, the next save %.3f ms (%d bytes)\n",
                     (int) (text.getNumBytesAsUTF8() / 1024), presetMs, stateMs, saveMs, (int) saved.getSize());
        folder.deleteRecursively();
    }

    // The memory one prepared instance holds (stereo, 48 kHz, 512).
    {
        const auto heapBefore = heapBytesInUse();
        const auto rssBefore = residentKilobytes ("VmRSS:");
        auto processor = makeProcessor (setups[0], 48000.0, 512, 2);
        const auto heapAfter = heapBytesInUse();
        const auto rssAfter = residentKilobytes ("VmRSS:");

        std::printf ("one instance: %.2f MiB of heap, resident set grew by %.2f MiB (peak resident set of this run %.1f MiB)\n",
                     (double) (heapAfter - heapBefore) / (1024.0 * 1024.0), (double) (rssAfter - rssBefore) / 1024.0,
                     (double) residentKilobytes ("VmHWM:") / 1024.0);
    }

    printSoundChecks (quick);
    return 0;
}
