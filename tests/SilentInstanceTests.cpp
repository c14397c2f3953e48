// An instance whose input and tail have gone silent stops computing, and
// sound arriving later meets the state it would have met anyway.

#include "AlgorithmTestSupport.h"

#include <gtest/gtest.h>

using namespace algotest;

namespace
{
    constexpr int block = 256;

    struct Setup { const Edition* edition; int algorithm; const char* name; };

    const Setup setups[] {
        { &Edition::full(), hall, "Hall" },
        { &Edition::full(), room, "Room" },
        { &Edition::full(), plate, "Plate" },
        { &Edition::full(), ambience, "Air" },
        { &Edition::plate(), plate, "Plate edition" },
    };

    std::map<juce::String, float> valuesFor (const Setup& s)
    {
        auto values = wetOnly (s.algorithm);

        if (s.edition->plateOnly)
            values.erase ("algorithm");

        return values;
    }

    float peakOf (const Signal& s, size_t from, size_t to)
    {
        float p = 0.0f;

        for (const auto& channel : s)
            for (size_t i = from; i < std::min (to, channel.size()); ++i)
                p = std::max (p, std::abs (channel[i]));

        return p;
    }

    /** Index of the first sample from which every channel stays exactly zero; the length if none. */
    size_t zeroFrom (const Signal& s)
    {
        size_t last = 0;

        for (const auto& channel : s)
            for (size_t i = 0; i < channel.size(); ++i)
                if (channel[i] != 0.0f)
                    last = std::max (last, i + 1);

        return last;
    }
}

TEST (SilentInstance, FallsAsleepOnlyOnceTheTailIsBelowHearingAndWakesOnTheNextSample)
{
    for (const auto& s : setups)
    {
        RandomSource::ScopedFixedSeed seed (11);
        auto proc = makeProcessor (2, valuesFor (s), block, 48000.0, *s.edition);
        process (*proc, noise (2, 24000, 0.5f, 4), block);
        EXPECT_FALSE (proc->getEngine().isAsleep()) << s.name;

        const auto tail = process (*proc, silence (2, 48000 * 12), block);
        ASSERT_TRUE (proc->getEngine().isAsleep()) << s.name << ": still computing after 12 s of silence";

        // No cut: what came last before the zeros was far below hearing.
        const auto end = zeroFrom (tail);
        ASSERT_LT (end, tail[0].size()) << s.name;
        EXPECT_GT (end, (size_t) 24000) << s.name << ": asleep while the tail still sounded";
        EXPECT_LT (peakOf (tail, end - 4800, end), 1.0e-7f) << s.name;

        // One sample of sound wakes it, in the block it arrives in.
        auto input = silence (2, block);
        input[0][100] = 0.5f;
        process (*proc, input, block);
        EXPECT_FALSE (proc->getEngine().isAsleep()) << s.name;
        const auto after = process (*proc, silence (2, 24000), block);
        EXPECT_GT (peakOf (after, 0, after[0].size()), 1.0e-3f) << s.name << ": the impulse rings";
    }
}

TEST (SilentInstance, AnEndlessTailNeverSleepsWhileItRings)
{
    for (const auto algorithm : { hall, plate })
    {
        auto values = wetOnly (algorithm);
        values["decay"] = 1.0f;
        auto proc = makeProcessor (2, values, block);
        process (*proc, noise (2, 24000, 0.5f, 5), block);

        const auto tail = process (*proc, silence (2, 48000 * 6), block);
        EXPECT_FALSE (proc->getEngine().isAsleep()) << nameOf (algorithm);
        EXPECT_GT (peakOf (tail, tail[0].size() - 4800, tail[0].size()), 1.0e-3f) << nameOf (algorithm);
    }
}

TEST (SilentInstance, SettingsChangedWhileAsleepApplyWhenSoundReturns)
{
    // Without modulation the response does not depend on how long the silence
    // lasted, so the woken instance must answer like a fresh one with the new values.
    const std::map<juce::String, float> changed { { "decay", 0.25f }, { "size", 0.8f }, { "diffusion", 0.3f },
                                                  { "dampingIntensity", 0.7f }, { "tilt", 0.3f }, { "predelayMs", 12.0f } };

    for (const auto& s : setups)
    {
        auto values = valuesFor (s);
        values["modulationWidth"] = 0.0f;

        const auto respond = [&] (LumoVerbAudioProcessor& proc)
        {
            runSilence (proc, 2, 1.0, block);
            auto input = silence (2, 48000);
            input[0][0] = input[1][0] = 0.5f;
            return process (proc, input, block);
        };

        RandomSource::ScopedFixedSeed seed (12);

        auto woken = makeProcessor (2, values, block, 48000.0, *s.edition);
        process (*woken, noise (2, 9600, 0.5f, 6), block);
        runSilence (*woken, 2, 12.0, block);
        ASSERT_TRUE (woken->getEngine().isAsleep()) << s.name;

        for (const auto& [id, value] : changed)
            setParameter (*woken, id, value);

        auto freshValues = values;

        for (const auto& [id, value] : changed)
            freshValues[id] = value;

        auto fresh = makeProcessor (2, freshValues, block, 48000.0, *s.edition);

        const auto a = respond (*woken);
        const auto b = respond (*fresh);
        const auto loudest = peakOf (b, 0, b[0].size());
        ASSERT_GT (loudest, 1.0e-3f) << s.name;

        float difference = 0.0f;

        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                difference = std::max (difference, std::abs (a[c][i] - b[c][i]));

        EXPECT_LT (difference, 1.0e-4f * loudest) << s.name;
    }
}

TEST (SilentInstance, AWokenInstanceAnswersLikeOneThatStayedAwake)
{
    // With the tail's modulation running: asleep, its LFOs must move on as
    // processing would have moved them. The Plate's rings run at half the host
    // rate from 44.1 kHz up and at the host rate below, so both are checked.
    const std::pair<size_t, double> cases[] = { { 0, 48000.0 }, { 2, 48000.0 }, { 2, 22050.0 }, { 4, 22050.0 } }; // setup, rate

    for (const auto& [index, rate] : cases)
    {
        const auto* s = &setups[index];
        auto values = valuesFor (*s);
        values["modulationWidth"] = 1.0f;
        values["modulationFrequency"] = 3.1f;
        const auto silentSamples = (int) (11.3 * rate);

        RandomSource::ScopedFixedSeed seed (13);
        auto sleeper = makeProcessor (2, values, block, rate, *s->edition);
        auto waker = makeProcessor (2, values, block, rate, *s->edition);

        for (auto* proc : { sleeper.get(), waker.get() })
            process (*proc, noise (2, (int) (0.5 * rate), 0.5f, 7), block);

        process (*sleeper, silence (2, silentSamples), block);
        ASSERT_TRUE (sleeper->getEngine().isAsleep()) << s->name << " at " << rate;

        // A whisper far below hearing (-140 dBFS) keeps the other one computing.
        auto whisper = silence (2, silentSamples);

        for (auto& channel : whisper)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = (i & 1) != 0 ? 1.0e-7f : -1.0e-7f;

        process (*waker, whisper, block);
        ASSERT_FALSE (waker->getEngine().isAsleep()) << s->name << " at " << rate;

        auto input = silence (2, (int) rate);
        input[0][0] = input[1][0] = 0.5f;
        const auto a = process (*sleeper, input, block);
        const auto b = process (*waker, input, block);
        const auto loudest = peakOf (b, 0, b[0].size());
        ASSERT_GT (loudest, 1.0e-3f) << s->name;

        float difference = 0.0f;

        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                difference = std::max (difference, std::abs (a[c][i] - b[c][i]));

        EXPECT_LT (difference, 1.0e-4f * loudest) << s->name << " at " << rate;
    }
}
