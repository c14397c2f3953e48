/*
 * Drives each of the four algorithms end to end through the algotest helpers. Each test builds or
 * settles a processor with a map of parameter values, runs test signals through it in host blocks,
 * and measures the output: exact silence and latency, onset offsets, Schroeder decay times, window
 * powers and sample-by-sample differences between two runs. Runs that are compared to each other
 * build their processors under the same RandomSource seed and with modulation that cannot drift.
 * The Plate gets looser tolerances and explicit waits because its convolution response is prepared
 * on another thread.
 */
#include "AlgorithmTestSupport.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace algotest;

namespace
{
    // Must equal the 48 kHz default that settledProcessor and makeProcessor use, because samples()
    // converts seconds to sample counts with this rate and not with the processor's.
    constexpr double rate = 48000.0;
    // Ordered like AlgorithmIndex, so nameOf and AlgorithmFacts lookups see the same index the
    // processor is given.
    constexpr int allAlgorithms[] = { hall, room, plate, ambience };

    // Takes `values` by copy and overwrites or adds each entry of `more`, so the later map wins;
    // for example, with ({ decay 0.5 }, { decay 0.25, mix 1 }) gives decay 0.25 and mix 1.
    std::map<juce::String, float> with (std::map<juce::String, float> values, const std::map<juce::String, float>& more)
    {
        for (const auto& [id, value] : more)
            values[id] = value;

        return values;
    }

    // Rounds up, so any fractional sample becomes a whole one; 0.1 s gives 4800 samples and 2.0 s
    // gives 96000.
    int samples (double seconds) { return (int) std::ceil (seconds * rate); }

    /** Largest difference between two signals of the same shape. */
    float maxDifference (const Signal& a, const Signal& b)
    {
        float d = 0.0f;

        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                d = std::max (d, std::abs (a[c][i] - b[c][i]));

        return d;
    }

    // Noise at half scale for the whole length, then zeroes from the burst's end onward; (2, 0.1,
    // 1.0) keeps 4800 noisy samples and 43200 zeros per channel. When both durations are equal,
    // the fill is empty and the whole signal stays noise.
    Signal burstThenSilence (int channels, double burstSeconds, double totalSeconds, juce::int64 seed)
    {
        auto s = noise (channels, samples (totalSeconds), 0.5f, seed);

        for (auto& c : s)
            std::fill (c.begin() + samples (burstSeconds), c.end(), 0.0f);

        return s;
    }
}

//==============================================================================
TEST (Algorithms, ImpulseResponseIsFiniteAndStartsAfterTheBlockAdapter)
{
    // Each test that needs repeatable output sets the seed before building its processors; the
    // comparing tests below do it inside their loops so every compared run starts alike.
    RandomSource::ScopedFixedSeed seed (1);

    for (const auto algorithm : allAlgorithms)
    {
        for (const auto channels : { 1, 2 })
        {
            auto proc = settledProcessor (channels, wetOnly (algorithm));
            // 96000 samples in 512-sample host blocks, which is 187.5 blocks, so the last host
            // block is a short one of 256.
            const auto response = process (*proc, impulse (channels, samples (2.0)), 512);
            const auto label = std::string (nameOf (algorithm)) + (channels == 1 ? " mono" : " stereo");

            ASSERT_TRUE (allFinite (response)) << label;
            // Indices 0 to 31 must be exactly zero: the block adapter's latency lets no sample
            // through earlier, whatever the algorithm.
            EXPECT_EQ (peak (response, 0, 32), 0.0f) << label << ": nothing before the 32-sample adapter delay";
            // The window from 32 to 4800 samples must already hold some reverb, so a silent or
            // late-starting algorithm fails here rather than in the decay check.
            EXPECT_GT (peak (response, 32, (size_t) samples (0.1)), 1.0e-3f) << label << ": the reverb must start";

            // The comparator orders by magnitude, so max_element finds the loudest sample of each
            // channel whatever its sign; a dead right channel fails even when the left is loud.
            for (const auto& channel : response)
                EXPECT_GT (std::abs (*std::max_element (channel.begin(), channel.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); })), 1.0e-3f)
                    << label << ": every channel sounds";

            // Two seconds is longer than the default decay of Room and Ambience and shorter than Hall's and Plate's.
            const auto early = power (response, 0, (size_t) samples (0.3));
            // The early window covers samples 0 to 14400 and the late one 81600 to 96000; the late
            // power must lie at least 10 dB below the early power.
            const auto late = power (response, (size_t) samples (1.7), (size_t) samples (2.0));
            EXPECT_LT (decibels (late), decibels (early) - 10.0) << label << ": the response dies away";
        }
    }
}

TEST (Algorithms, TheRightOutputIsOffsetByEachRoomsDelay)
{
    RandomSource::ScopedFixedSeed seed (2);

    // Both rings see left and right at once, so the right output's first sound
    // lags the left one's by the offset alone.
    struct Case { int algorithm; int offsetMs; };
    // Offsets are in milliseconds and are converted at 48 kHz below: Hall 8 ms is 384 samples,
    // Ambience 4 ms is 192, Plate 5 ms is 240, and Room expects both sides to start together.
    const Case cases[] = { { hall, 8 }, { room, 0 }, { ambience, 4 }, { plate, 5 } };

    for (const auto& c : cases)
    {
        auto proc = settledProcessor (2, wetOnly (c.algorithm));
        const auto out = process (*proc, impulse (2, samples (0.2)), 512);

        // Returns the first index above 1e-6 in magnitude, or -1 for a channel that never sounds.
        auto firstSound = [] (const std::vector<float>& x)
        {
            for (size_t i = 0; i < x.size(); ++i)
                if (std::abs (x[i]) > 1.0e-6f)
                    return (int) i;

            return -1;
        };

        const auto left = firstSound (out[0]);
        const auto right = firstSound (out[1]);
        // Also rejects -1 from a silent left channel before the difference is taken.
        ASSERT_GE (left, 32) << nameOf (c.algorithm);
        EXPECT_EQ (right - left, (int) (c.offsetMs * rate / 1000.0)) << nameOf (c.algorithm);
    }
}

TEST (Algorithms, MeasuredDecayTimeFollowsTheDecayLaw)
{
    RandomSource::ScopedFixedSeed seed (3);

    for (const auto algorithm : allAlgorithms)
    {
        std::vector<double> measured, nominal;

        // Three points spread over the parameter range, so the law is checked over its curve and
        // not just at one value.
        for (const auto decay : { 0.25f, 0.5f, 0.75f })
        {
            // Undamped and unmodulated, every frequency decays at the loop's rate.
            const auto values = with (wetOnly (algorithm), { { "decay", decay }, { "dampingIntensity", 0.0f }, { "modulationWidth", 0.0f } });
            auto proc = settledProcessor (2, values);

            const auto expected = nominalDecayTime (algorithm, decay);
            // Long enough to reach the fit's -25 dB end, which an exponential decay passes at
            // 25/60 of its decay time, plus 0.5 s of margin; an expected 2 s gives 2.1 s, or
            // 100800 samples.
            const auto response = process (*proc, impulse (2, samples (0.8 * expected + 0.5)), 512);
            // A range of 20 fits the curve between -5 and -25 dB; 0 comes back when the curve
            // never gets below -25 dB within the response.
            const auto t20 = schroederDecayTime (response, rate, 20.0);

            std::cout << "[ decay    ] " << nameOf (algorithm) << " decay " << decay << ": law " << expected << " s, measured T20 " << t20 << " s\n";

            // ASSERT ends the whole test, so a zero result is not also reported by the two range
            // checks below it.
            ASSERT_GT (t20, 0.0) << nameOf (algorithm) << " decay " << decay;
            EXPECT_GT (t20, 0.8 * expected) << nameOf (algorithm) << " decay " << decay;
            EXPECT_LT (t20, 1.35 * expected) << nameOf (algorithm) << " decay " << decay;

            measured.push_back (t20);
            nominal.push_back (expected);
        }

        // Longer with more decay, and by about the factor the law gives.
        EXPECT_LT (measured[0], measured[1]) << nameOf (algorithm);
        EXPECT_LT (measured[1], measured[2]) << nameOf (algorithm);

        // Compares the spread between the shortest and longest decay with the law's spread; for
        // example, law times of 1 s and 3 s with measured times of 1.1 s and 3.0 s give (3.0 /
        // 1.1) / 3, about 0.91.
        const auto ratio = (measured[2] / measured[0]) / (nominal[2] / nominal[0]);
        EXPECT_GT (ratio, 0.8) << nameOf (algorithm);
        EXPECT_LT (ratio, 1.25) << nameOf (algorithm);
    }
}

TEST (Algorithms, MonoIsTheLeftOfAStereoRunWithEqualChannels)
{
    // The Plate convolves a mono input with the left half of its response
    // only, so it is not expected to match; the other rooms must.
    for (const auto algorithm : { hall, room, ambience })
    {
        RandomSource::ScopedFixedSeed seed (4);

        auto stereoInput = burstThenSilence (2, 0.1, 1.0, 77);
        // Equal channels make the stereo run the case that a mono input should reproduce.
        stereoInput[1] = stereoInput[0];
        const Signal monoInput { stereoInput[0] };

        auto stereo = settledProcessor (2, wetOnly (algorithm));
        auto mono = settledProcessor (1, wetOnly (algorithm));

        const auto stereoOut = process (*stereo, stereoInput, 512);
        const auto monoOut = process (*mono, monoInput, 512);

        ASSERT_GT (peak (monoOut), 1.0e-3f);
        // The tolerance scales with the stereo peak, so the check is relative: one millionth of
        // the loudest output sample.
        EXPECT_LE (maxDifference (monoOut, Signal { stereoOut[0] }), 1.0e-6f * peak (stereoOut)) << nameOf (algorithm);
    }
}

TEST (Algorithms, HostBlockSizeDoesNotChangeTheWetOutput)
{
    // Built once and shared by every block size, so only the host blocking differs between runs.
    const auto input = burstThenSilence (2, 0.1, 0.8, 99);

    for (const auto algorithm : allAlgorithms)
    {
        // No modulation and a fixed size, so no LFO phase or response rebuild can make two runs
        // differ.
        const auto values = with (wetOnly (algorithm), { { "modulationWidth", 0.0f }, { "size", 0.5f } });

        Signal reference;

        // The first size, 512, becomes the reference; 1 and 31 do not divide the algorithms'
        // 32-sample blocks, and 4096 spans many of them.
        for (const auto blockSize : { 512, 1, 31, 32, 4096 })
        {
            RandomSource::ScopedFixedSeed seed (5);
            // Settling also runs in the tested block size; runSilence pads to whole 32-sample
            // blocks, so the input reaches the Plate's decimation on the same sample parity in
            // every run.
            auto proc = settledProcessor (2, values, blockSize);
            const auto out = process (*proc, input, blockSize);

            ASSERT_TRUE (allFinite (out));

            if (reference.empty())
            {
                reference = out;
                ASSERT_GT (peak (reference), 1.0e-3f) << nameOf (algorithm);
                continue;
            }

            // The Plate's convolution may run its partitions at another phase: rounding only.
            const auto tolerance = (algorithm == plate ? 1.0e-4f : 1.0e-6f) * peak (reference);
            EXPECT_LE (maxDifference (out, reference), tolerance) << nameOf (algorithm) << ", blocks of " << blockSize;
        }
    }
}

TEST (Algorithms, SwitchingStartsTheNewAlgorithmFromSilenceWithItsValues)
{
    struct Case { int from, to; };
    // Each algorithm appears once as source and once as destination.
    const Case cases[] = { { hall, room }, { room, plate }, { plate, ambience }, { ambience, hall } };

    const std::map<juce::String, float> values { { "mix", 1.0f }, { "predelayMs", 0.0f }, { "decay", 0.6f }, { "size", 0.3f },
                                                 { "diffusion", 0.7f }, { "modulationFrequency", 2.5f }, { "modulationWidth", 0.8f },
                                                 { "dampingIntensity", 0.4f } };
    // 32-sample host blocks match the algorithms' own block length.
    constexpr int block = 32;

    for (const auto& c : cases)
    {
        const auto label = std::string (nameOf (c.from)) + " to " + nameOf (c.to);

        // The Plate's response arrives from another thread after a varying number
        // of blocks; with its delays swept, the LFO phase would count them.
        auto caseValues = with (values, { { "algorithm", (float) c.from } });

        if (c.to == plate)
            caseValues["modulationWidth"] = 0.0f;

        // Runs `from` with the given input, switches to `to`, and returns the
        // first moments after the switch and the response to an impulse.
        const auto run = [&] (const Signal& before, Signal& afterSwitch)
        {
            // Both calls of `run` build their processor under this seed, so the noise-primed and
            // silence-primed runs start from identical state.
            RandomSource::ScopedFixedSeed seed (6);
            auto proc = settledProcessor (2, caseValues, block);
            process (*proc, before, block);

            setParameter (*proc, "algorithm", (float) c.to);
            // The 0.2 s captured here holds the old algorithm's fade-out, which the checks below
            // inspect.
            afterSwitch = process (*proc, silence (2, samples (0.2)), block);
            EXPECT_EQ (proc->getEngine().getActiveAlgorithm(), (size_t) c.to) << label;

            if (c.to == plate)
            {
                EXPECT_TRUE (waitForPlateResponse (*proc, 2, values.at ("size"), block)) << label;
            }

            // Every value reached the new algorithm, including the ones its preparation resets.
            const auto& rings = ringPairOf (*proc, (size_t) c.to);
            EXPECT_FLOAT_EQ (rings.getTail().getSineLfo().getFrequency(), 2.5f) << label;
            EXPECT_EQ (rings.getTail().getModulationIntensity() > 0.0f, caseValues["modulationWidth"] > 0.0f) << label;
            const auto dampingIntensity = AbstractAlgorithm::curve (0.4f, c.to == plate ? 0.7f : 0.6f);
            EXPECT_NEAR (rings.getTail().getDampingIntensity(), dampingIntensity, 1.0e-6f) << label;
            // Feedback strictly between 0.5 and 1 shows the decay value reached the new rings
            // without producing an endless loop.
            EXPECT_LT (rings.getTail().getFeedback(), 1.0f) << label;
            EXPECT_GT (rings.getTail().getFeedback(), 0.5f) << label;

            // A one-second impulse response from the new algorithm, compared across the two runs
            // afterwards.
            return process (*proc, impulse (2, samples (1.0)), block);
        };

        Signal afterNoise, afterSilence;
        // withTail follows a second of half-scale noise; fresh follows a second of silence.
        const auto withTail = run (noise (2, samples (1.0), 0.5f, 8), afterNoise);
        const auto fresh = run (silence (2, samples (1.0)), afterSilence);

        // The old tail fades out over the switch fade instead of being cut, and
        // never reaches the new algorithm; what remains later is the tone
        // stage's own decay, far below hearing.
        const auto fadeEnd = (size_t) samples (LumoVerb::switchFadeSeconds) + 64;
        // fadeEnd is the switch fade's length in samples plus 64 samples; the noise-primed run
        // must still sound within it.
        EXPECT_GT (peak (afterNoise, 0, fadeEnd), 1.0e-3f) << label << ": the old tail fades out rather than stopping dead";
        // From 5760 samples on, that is 0.12 s, the output must stay below 1e-5.
        EXPECT_LT (peak (afterNoise, (size_t) samples (0.12)), 1.0e-5f) << label << ": the old tail must not reach the new algorithm";
        // With silence before the switch, nothing at all may come out while switching.
        EXPECT_EQ (peak (afterSilence), 0.0f) << label;
        ASSERT_TRUE (allFinite (withTail)) << label;
        ASSERT_GT (peak (fresh), 1.0e-3f) << label;

        const auto tolerance = (c.to == plate ? 1.0e-4f : 1.0e-6f) * peak (fresh);
        // The new algorithm's impulse response must not depend on what the old one was playing,
        // within rounding.
        EXPECT_LE (maxDifference (withTail, fresh), tolerance) << label;
    }
}

TEST (Algorithms, OutputStaysFiniteForAnyValuesAndInputs)
{
    struct Preset { const char* name; std::map<juce::String, float> values; };
    const Preset presets[] = {
        { "lowest", { { "decay", 0.0f }, { "size", 0.0f }, { "diffusion", 0.0f }, { "modulationFrequency", 0.0f }, { "modulationWidth", 0.0f },
                      { "dampingIntensity", 0.0f }, { "character", 0.0f }, { "predelayMs", 0.0f }, { "dampingFreq_hall", 20.0f },
                      { "dampingFreq_room_er", 20.0f }, { "dampingFreq_room_tl", 20.0f }, { "dampingFreq_ambience", 20.0f }, { "dampingFreq_plate", 20.0f } } },
        { "highest", { { "decay", 1.0f }, { "size", 1.0f }, { "diffusion", 1.0f }, { "modulationFrequency", 8.0f }, { "modulationWidth", 1.0f },
                       { "dampingIntensity", 1.0f }, { "character", 1.0f }, { "mix", 1.0f }, { "dampingFreq_hall", 22000.0f },
                       { "dampingFreq_room_er", 22000.0f }, { "dampingFreq_room_tl", 22000.0f }, { "dampingFreq_ambience", 22000.0f },
                       { "dampingFreq_plate", 11000.0f } } },
        { "mixed", { { "decay", 0.999f }, { "size", 0.0f }, { "diffusion", 1.0f }, { "modulationFrequency", 8.0f }, { "modulationWidth", 1.0f },
                     { "dampingIntensity", 0.0f }, { "character", 0.5f }, { "mix", 1.0f } } },
    };

    struct Input { const char* name; Signal signal; };
    // 19200 samples per input.
    const auto length = samples (0.4);
    // Alternating ±1e-40 is below the smallest normal float, so every input sample is subnormal.
    auto denormal = silence (2, length);

    for (auto& c : denormal)
        for (size_t i = 0; i < c.size(); ++i)
            c[i] = (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e-40f;

    Input inputs[] = { { "silence", silence (2, length) }, { "full-scale noise", noise (2, length, 1.0f, 10) },
                       { "DC", Signal (2, std::vector<float> ((size_t) length, 1.0f)) }, { "denormals", denormal } };

    for (const auto algorithm : allAlgorithms)
    {
        for (const auto& preset : presets)
        {
            // Not settled: values take effect while the inputs run. The same processor runs all
            // four inputs in turn, so each input starts on the state the previous one left.
            auto proc = makeProcessor (2, with (preset.values, { { "algorithm", (float) algorithm } }), 256);

            for (const auto& input : inputs)
            {
                const auto out = process (*proc, input.signal, 256);
                EXPECT_TRUE (allFinite (out)) << nameOf (algorithm) << ", " << preset.name << ", " << input.name;

                // Only "highest" sets decay to 1, so its endless Hall and Plate runs are checked
                // for finiteness only; every other case must also stay below 50.
                if (preset.values.at ("decay") < 1.0f || algorithm == room || algorithm == ambience)
                {
                    EXPECT_LT (peak (out), 50.0f) << nameOf (algorithm) << ", " << preset.name << ", " << input.name;
                }
            }
        }
    }
}

TEST (Algorithms, OtherSampleRatesKeepTheDampingStable)
{
    // Damping corners near or above the Nyquist frequency of a low rate, the
    // deepest modulation, and a decay just below the endless one.
    const std::map<juce::String, float> values { { "mix", 1.0f }, { "decay", 0.999f }, { "size", 1.0f }, { "dampingIntensity", 1.0f },
                                                 { "modulationFrequency", 8.0f }, { "modulationWidth", 1.0f },
                                                 { "dampingFreq_hall", 22000.0f }, { "dampingFreq_room_er", 22000.0f },
                                                 { "dampingFreq_room_tl", 22000.0f }, { "dampingFreq_ambience", 22000.0f },
                                                 { "dampingFreq_plate", 11000.0f } };

    for (const auto sampleRate : { 22050.0, 44100.0, 96000.0 })
    {
        for (const auto algorithm : allAlgorithms)
        {
            // Built unsettled at each rate, so the algorithm switch and smoothers run during the
            // noise.
            auto proc = makeProcessor (2, with (values, { { "algorithm", (float) algorithm } }), 512, sampleRate);
            // 1.5 s at the tested rate; the first third (0.5 s) stays noise and the rest is
            // zeroed.
            const auto length = (int) (sampleRate * 1.5);
            auto input = noise (2, length, 1.0f, 13);

            for (auto& c : input)
                std::fill (c.begin() + length / 3, c.end(), 0.0f);

            const auto out = process (*proc, input, 512);
            const auto label = std::string (nameOf (algorithm)) + " at " + std::to_string ((int) sampleRate) + " Hz";

            ASSERT_TRUE (allFinite (out)) << label;
            EXPECT_LT (peak (out), 50.0f) << label;
            // The output must not be silent either, so damping corners near Nyquist must not
            // remove the whole signal.
            EXPECT_GT (peak (out), 1.0e-3f) << label;
        }
    }
}

TEST (Algorithms, BelowFullDecayTheTailDiesAway)
{
    for (const auto algorithm : allAlgorithms)
    {
        // The longest decay that is not endless: just below the top for Hall
        // and Plate, the top itself for Room and Ambience.
        const auto decay = algorithm == hall || algorithm == plate ? 0.999f : 1.0f;
        auto proc = settledProcessor (2, with (wetOnly (algorithm), { { "decay", decay } }));

        // A second of full-scale noise fills the rings before the six seconds of silence measured
        // next.
        process (*proc, noise (2, samples (1.0), 1.0f, 11), 512);
        const auto tail = process (*proc, silence (2, samples (6.0)), 512);

        ASSERT_TRUE (allFinite (tail)) << nameOf (algorithm);
        EXPECT_LT (peak (tail), 10.0f) << nameOf (algorithm);

        // Windows 1 to 2 s and 5 to 6 s into the tail, whose centres lie 4 s apart.
        const auto first = decibels (power (tail, (size_t) samples (1.0), (size_t) samples (2.0)));
        const auto last = decibels (power (tail, (size_t) samples (5.0), (size_t) samples (6.0)));
        // The law loses 60 dB per decay time, so over 4 s a 10 s decay promises 24 dB, and the
        // check needs more than 12 dB.
        const auto promisedDrop = 60.0 * 4.0 / nominalDecayTime (algorithm, decay);

        std::cout << "[ tail     ] " << nameOf (algorithm) << " decay " << decay << ": " << first - last << " dB in 4 s, law " << promisedDrop << " dB\n";
        EXPECT_GT (first - last, 0.5 * promisedDrop) << nameOf (algorithm);
    }
}

TEST (Algorithms, AtFullDecayTheHallAndPlateTailsHold)
{
    for (const auto algorithm : { hall, plate })
    {
        auto proc = settledProcessor (2, with (wetOnly (algorithm), { { "decay", 1.0f } }));

        // Burst and total are both 0.2 s, so this whole input is noise.
        process (*proc, burstThenSilence (2, 0.2, 0.2, 12), 512);
        const auto tail = process (*proc, silence (2, samples (8.0)), 512);

        ASSERT_TRUE (allFinite (tail)) << nameOf (algorithm);

        // The damping takes the highs out early; what is left recirculates without loss.
        const auto at4 = decibels (power (tail, (size_t) samples (3.0), (size_t) samples (4.0)));
        const auto at8 = decibels (power (tail, (size_t) samples (7.0), (size_t) samples (8.0)));

        std::cout << "[ endless  ] " << nameOf (algorithm) << ": " << at4 << " dB at 3-4 s, " << at8 << " dB at 7-8 s\n";
        EXPECT_GT (at4, -60.0) << nameOf (algorithm);
        // Within 3 dB over four seconds: the remaining energy neither decays nor builds up.
        EXPECT_NEAR (at8, at4, 3.0) << nameOf (algorithm);
    }
}
