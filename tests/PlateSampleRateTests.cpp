#include "AlgorithmTestSupport.h"

#include <iomanip>
#include <iostream>
#include <sstream>

/* The Plate must sound the same at any host rate from 22.05 kHz up: as loud
   for the same music, and dying away as fast. Measured as a listener's tools
   would: the wet RMS for noise that is the same sound at every rate (white
   noise low-passed at 9 kHz, inside the plate's band at every one of these
   rates), and the broadband T30 of the wet impulse response.

   Lower rates are left out: their band ends below the plate's top octave,
   which dies away faster than the rest, so the decay measures longer than at
   48 kHz, and by more than the tolerance where most of the sound is convolved
   (character 1: T30 +8 % at 16 kHz, +26 % at 8 kHz, whose band ends at
   4 kHz; the level, for noise inside their bands, is 1 dB and 2 dB above).
   The band is missing there, not mistuned. */

using namespace algotest;

namespace
{
    constexpr int blockSize = 512;
    constexpr double referenceRate = 48000.0;

    struct PlateCase
    {
        const char* name;
        bool plateEdition;
        float character;
    };

    std::unique_ptr<LumoVerbAudioProcessor> plateAt (const PlateCase& c, double sampleRate)
    {
        std::map<juce::String, float> values { { "mix", 1.0f }, { "predelayMs", 0.0f }, { "lowCut", 20.0f },
                                               { "highCut", 22000.0f }, { "character", c.character } };

        if (! c.plateEdition)
            values["algorithm"] = (float) plate;

        auto proc = makeProcessor (2, values, blockSize, sampleRate, c.plateEdition ? Edition::plate() : Edition::full());
        runSilence (*proc, 2, 0.5, blockSize);
        return proc;
    }

    /** Seeded white noise through an eighth-order Butterworth low-pass at 9 kHz,
        scaled to -20 dBFS RMS: the same sound whatever the rate. */
    Signal bandLimitedNoise (double sampleRate, double seconds)
    {
        auto s = noise (2, (int) (seconds * sampleRate), 1.0f, 11);
        const auto sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (9000.0f, sampleRate, 8);

        for (auto& channel : s)
        {
            for (const auto& section : sections)
            {
                juce::dsp::IIR::Filter<float> filter (section);

                for (auto& v : channel)
                    v = filter.processSample (v);
            }
        }

        const auto gain = juce::Decibels::decibelsToGain (-20.0) / std::sqrt (power (s, 0, s[0].size()));

        for (auto& channel : s)
            for (auto& v : channel)
                v = (float) (v * gain);

        return s;
    }

    struct Figures
    {
        double levelDb = 0.0, t30 = 0.0;
    };

    Figures measure (const PlateCase& c, double sampleRate)
    {
        RandomSource::ScopedFixedSeed seed (7);
        Figures f;

        {
            // Steady state: the tail has built up well before the second second.
            auto proc = plateAt (c, sampleRate);
            const auto out = process (*proc, bandLimitedNoise (sampleRate, 3.0), blockSize);
            f.levelDb = decibels (power (out, (size_t) (1.5 * sampleRate), (size_t) (3.0 * sampleRate)));
        }

        {
            auto proc = plateAt (c, sampleRate);
            const auto response = process (*proc, impulse (2, (int) (3.5 * sampleRate)), blockSize);
            f.t30 = schroederDecayTime (response, sampleRate, 30.0);
        }

        return f;
    }
}

TEST (PlateSampleRates, LevelAndDecayMatchFortyEightKilohertz)
{
    const PlateCase cases[] = { { "Plate", false, 0.5f }, { "Plate", false, 1.0f },
                                { "plate edition", true, 0.5f }, { "plate edition", true, 1.0f } };

    for (const auto& c : cases)
    {
        const auto reference = measure (c, referenceRate);
        ASSERT_GT (reference.t30, 0.5) << c.name;

        for (const auto rate : { 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
        {
            const auto f = measure (c, rate);

            std::ostringstream label;
            label << c.name << ", character " << c.character << ", at " << rate / 1000.0 << " kHz";

            std::cout << "[ rates    ] " << std::fixed << std::setprecision (2) << label.str() << ": level " << f.levelDb
                      << " dBFS (48 kHz " << reference.levelDb << "), T30 " << f.t30 << " s (48 kHz " << reference.t30 << " s)\n";

            EXPECT_NEAR (f.levelDb, reference.levelDb, 0.5) << label.str();
            EXPECT_NEAR (f.t30 / reference.t30, 1.0, 0.05) << label.str();
        }
    }
}
