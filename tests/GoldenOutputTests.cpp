#include "AlgorithmTestSupport.h"
#include "SourceTree.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

/* A recorded rendering of every algorithm, so that work on the signal path
   that must not change the sound (speed-ups, refactoring) can prove it.

   Each case renders an impulse and, a quarter second later, a short noise
   burst through the whole processor with a fixed random seed, and keeps the
   RMS of every 512-sample block and every 97th raw sample of each channel.

   Run with LUMO_RECORD_GOLDEN=1 to write tests/data/golden_output.txt from the
   present code instead of comparing with it. Only do that for a deliberate
   change of the sound. */

using namespace algotest;

namespace
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;
    constexpr int length = 24000;      // half a second
    constexpr int burstStart = 12000;
    constexpr int burstLength = 480;
    constexpr int rawStep = 97;

    // Float rounding in a different order moves the output by a few parts in a
    // million of its peak; a change of the algorithm moves it far more.
    constexpr double sampleTolerance = 2.0e-5;
    constexpr double rmsRelativeTolerance = 1.0e-4;
    constexpr double rmsAbsoluteTolerance = 1.0e-7;

    struct GoldenCase
    {
        std::string name;
        bool plateEdition = false;
        int channels = 2;
        std::map<juce::String, float> values;
    };

    std::map<juce::String, float> wet()
    {
        return { { "mix", 1.0f }, { "predelayMs", 0.0f }, { "lowCut", 20.0f }, { "highCut", 22000.0f } };
    }

    std::map<juce::String, float> altered (int algorithm)
    {
        auto v = wet();
        v["size"] = 0.15f;
        v["diffusion"] = 0.8f;
        v["decay"] = 0.7f;
        v["modulationWidth"] = 1.0f;
        v["modulationFrequency"] = 3.0f;
        v["dampingIntensity"] = 0.9f;
        v["tilt"] = 0.35f;

        switch (algorithm)
        {
            case hall: v["dampingFreq_hall"] = 2500.0f; break;
            case room: v["dampingFreq_room_er"] = 3000.0f; v["dampingFreq_room_tl"] = 2000.0f; break;
            case ambience: v["dampingFreq_ambience"] = 3500.0f; break;
            default: v["dampingFreq_plate"] = 1800.0f; v["character"] = 0.8f; break;
        }

        return v;
    }

    std::vector<GoldenCase> allCases()
    {
        std::vector<GoldenCase> cases;

        for (const auto channels : { 2, 1 })
        {
            const std::string layout = channels == 2 ? "stereo" : "mono";

            for (const auto algorithm : { hall, room, plate, ambience })
            {
                auto base = wet();
                base["algorithm"] = (float) algorithm;
                auto changed = altered (algorithm);
                changed["algorithm"] = (float) algorithm;

                cases.push_back ({ std::string (nameOf (algorithm)) + "-default-" + layout, false, channels, base });
                cases.push_back ({ std::string (nameOf (algorithm)) + "-altered-" + layout, false, channels, changed });
            }

            cases.push_back ({ "PlateEdition-default-" + layout, true, channels, wet() });
            cases.push_back ({ "PlateEdition-altered-" + layout, true, channels, altered (plate) });
        }

        return cases;
    }

    Signal render (const GoldenCase& c)
    {
        RandomSource::ScopedFixedSeed seed (20240611);

        auto proc = std::make_unique<LumoVerbAudioProcessor> (c.plateEdition ? Edition::plate() : Edition::full());
        const auto set = c.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        proc->setBusesLayout (layout);

        for (const auto& [id, value] : c.values)
            setParameter (*proc, id, value);

        proc->setRateAndBufferSizeDetails (rate, blockSize);
        proc->prepareToPlay (rate, blockSize);

        // A fixed stretch of silence, the same on every run, so that the LFOs
        // stand at the same phase when the signal arrives. The plate takes its
        // response over during preparation, so no waiting is involved.
        runSilence (*proc, c.channels, 0.75, blockSize);

        auto input = impulse (c.channels, length, 1.0f);
        juce::Random random (77);

        for (auto& channel : input)
            for (int i = burstStart; i < burstStart + burstLength; ++i)
                channel[(size_t) i] = 0.5f * (2.0f * random.nextFloat() - 1.0f);

        return process (*proc, input, blockSize);
    }

    struct Recording
    {
        std::vector<std::vector<double>> rms; // [channel][block]
        std::vector<std::vector<double>> raw; // [channel][every rawStep-th sample]
    };

    Recording summarise (const Signal& s)
    {
        Recording r;

        for (const auto& channel : s)
        {
            std::vector<double> rms, raw;

            for (size_t start = 0; start < channel.size(); start += blockSize)
            {
                const auto end = std::min (channel.size(), start + blockSize);
                double sum = 0.0;

                for (auto i = start; i < end; ++i)
                    sum += (double) channel[i] * channel[i];

                rms.push_back (std::sqrt (sum / (double) (end - start)));
            }

            for (size_t i = 0; i < channel.size(); i += rawStep)
                raw.push_back (channel[i]);

            r.rms.push_back (rms);
            r.raw.push_back (raw);
        }

        return r;
    }

    juce::File goldenFile()
    {
        return sourceTree().getChildFile ("tests/data/golden_output.txt");
    }

    void writeLine (std::ostream& out, const std::string& tag, const std::vector<double>& values)
    {
        out << tag << ' ' << values.size();

        for (auto v : values)
        {
            char text[32];
            std::snprintf (text, sizeof (text), " %.9g", v);
            out << text;
        }

        out << '\n';
    }

    /** name -> tag ("rms0", "raw1", ...) -> values */
    using GoldenData = std::map<std::string, std::map<std::string, std::vector<double>>>;

    GoldenData readGolden (const juce::File& file)
    {
        GoldenData data;
        std::ifstream in (file.getFullPathName().toStdString());
        std::string line, current;

        while (std::getline (in, line))
        {
            std::istringstream words (line);
            std::string tag;
            words >> tag;

            if (tag.empty() || tag[0] == '#')
                continue;

            if (tag == "case")
            {
                words >> current;
                continue;
            }

            size_t count = 0;
            words >> count;
            std::vector<double> values (count);

            for (auto& v : values)
                words >> v;

            data[current][tag] = values;
        }

        return data;
    }

    bool recording() { return std::getenv ("LUMO_RECORD_GOLDEN") != nullptr; }
}

TEST (GoldenOutput, EveryAlgorithmSoundsAsRecorded)
{
    const auto cases = allCases();

    if (recording())
    {
        goldenFile().getParentDirectory().createDirectory();
        std::ofstream out (goldenFile().getFullPathName().toStdString());

        out << "# per-block RMS and every " << rawStep << "th sample of each rendering; written by GoldenOutputTests\n";

        for (const auto& c : cases)
        {
            const auto r = summarise (render (c));
            out << "case " << c.name << '\n';

            for (size_t ch = 0; ch < r.rms.size(); ++ch)
            {
                writeLine (out, "rms" + std::to_string (ch), r.rms[ch]);
                writeLine (out, "raw" + std::to_string (ch), r.raw[ch]);
            }
        }

        ASSERT_TRUE (out.good());
        GTEST_SKIP() << "recorded " << goldenFile().getFullPathName();
    }

    ASSERT_TRUE (goldenFile().existsAsFile()) << "no recording at " << goldenFile().getFullPathName();
    const auto golden = readGolden (goldenFile());
    ASSERT_EQ (golden.size(), cases.size());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (golden.count (c.name), 1u);
        const auto& expected = golden.at (c.name);
        const auto output = render (c);
        ASSERT_TRUE (allFinite (output));
        const auto r = summarise (output);

        ASSERT_EQ (expected.size(), 2 * (size_t) c.channels);

        for (size_t ch = 0; ch < (size_t) c.channels; ++ch)
        {
            const auto& rms = expected.at ("rms" + std::to_string (ch));
            const auto& raw = expected.at ("raw" + std::to_string (ch));
            ASSERT_EQ (rms.size(), r.rms[ch].size());
            ASSERT_EQ (raw.size(), r.raw[ch].size());

            int rmsFailures = 0, rawFailures = 0;

            for (size_t i = 0; i < rms.size(); ++i)
                if (std::abs (r.rms[ch][i] - rms[i]) > rmsAbsoluteTolerance + rmsRelativeTolerance * rms[i] && rmsFailures++ < 3)
                    ADD_FAILURE() << "channel " << ch << " block " << i << ": RMS " << r.rms[ch][i] << ", recorded " << rms[i];

            for (size_t i = 0; i < raw.size(); ++i)
                if (std::abs (r.raw[ch][i] - raw[i]) > sampleTolerance && rawFailures++ < 3)
                    ADD_FAILURE() << "channel " << ch << " sample " << i * rawStep << ": " << r.raw[ch][i] << ", recorded " << raw[i];
        }
    }
}

TEST (GoldenOutput, RenderingsAreNotSilentAndDifferBetweenCases)
{
    // Guards the comparison above against recordings that could not fail:
    // silence, or settings that do not reach the algorithm.
    const auto cases = allCases();
    std::map<std::string, Recording> seen;

    for (const auto& c : cases)
    {
        if (c.channels != 2)
            continue;

        const auto output = render (c);
        EXPECT_GT (peak (output, 64, (size_t) length), 1.0e-3f) << c.name;
        seen[c.name] = summarise (output);
    }

    for (const auto* name : { "Hall", "Room", "Plate", "Ambience", "PlateEdition" })
    {
        const auto& a = seen.at (std::string (name) + "-default-stereo").raw[0];
        const auto& b = seen.at (std::string (name) + "-altered-stereo").raw[0];
        double largest = 0.0;

        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));

        EXPECT_GT (largest, 100.0 * sampleTolerance) << name << ": the altered settings must change the sound";
    }

    // Two runs of one case agree exactly: nothing but the code decides the output.
    const auto first = summarise (render (cases.front()));
    const auto second = summarise (render (cases.front()));
    EXPECT_EQ (first.raw, second.raw);
}

TEST (GoldenOutput, EveryAlgorithmRendersTheSameBitsOnEveryPath)
{
    // The AVX kernels and loops are chosen at run time; with them turned off
    // the same renderings come out of the four-lane and plain code, to the bit.
   #if LUMO_SIMD_AVX_DISPATCH
    if (! avxKernelsEnabled())
        GTEST_SKIP() << "this processor runs no AVX";

    for (const auto& c : allCases())
    {
        const auto withAvx = render (c);
        avxKernelsEnabled() = false;
        const auto withoutAvx = render (c);
        avxKernelsEnabled() = true;

        ASSERT_EQ (withAvx.size(), withoutAvx.size()) << c.name;

        for (size_t ch = 0; ch < withAvx.size(); ++ch)
            for (size_t i = 0; i < withAvx[ch].size(); ++i)
                ASSERT_EQ (withAvx[ch][i], withoutAvx[ch][i]) << c.name << ", channel " << ch << ", sample " << i;
    }
   #else
    GTEST_SKIP() << "no AVX path on this target";
   #endif
}
