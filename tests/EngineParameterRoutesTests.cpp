/*
 * Checks that the processor's parameter routes tie each parameter ID to exactly one engine setter,
 * with 20 IDs in the full edition and 15 in the plate edition. The other tests drive LumoVerb
 * without a processor or parameter set. They check that it rings longer at a longer decay, that
 * the character setting changes the plate's sound in both editions, and that settings given before
 * a new preparation or an algorithm switch are applied again afterwards. energy sums the squares
 * in doubles over [from, min(to, size)).
 */
#include "AlgorithmTestSupport.h"
#include "TestHelpers.h"
#include "processor/AlgorithmFacts.h"

#include <gtest/gtest.h>

// The engine takes its settings through typed setters only; the processor's
// routes are the one place that ties parameter IDs to them.

namespace
{
    double energy (const std::vector<float>& x, size_t from, size_t to)
    {
        double e = 0.0;

        for (size_t i = from; i < std::min (to, x.size()); ++i)
            e += (double) x[i] * (double) x[i];

        return e;
    }
}

TEST (EngineParameterRoutes, EveryParameterOfEachEditionDrivesExactlyOneSetter)
{
    for (const auto* edition : { &Edition::full(), &Edition::plate() })
    {
        LumoVerbAudioProcessor processor (*edition);
        auto& handler = processor.getParameterHandler();
        const auto ids = handler.getParameterIds();

        EXPECT_EQ (ids.size(), edition->plateOnly ? (size_t) 15 : (size_t) 20) << edition->name;

        for (const auto& id : ids)
            EXPECT_EQ (handler.getNumUpdateFunctions (id), 1) << edition->name << ": " << id;
    }
}

TEST (EngineParameterRoutes, TheEngineRunsOnItsOwnWithTheSettingsItIsGiven)
{
    // No parameter set at all: the ranges come as records, the settings
    // through the setters, as a host-free renderer would use it.
    const RandomSource::ScopedFixedSeed seed (3);
    // The engine receives its ranges as records, one per algorithm, placed in the array by
    // reverbAlgorithm::indexOf.
    std::array<AlgorithmRanges, LumoVerb::numAlgorithms> ranges;

    for (const auto algorithm : reverbAlgorithm::all)
        ranges[reverbAlgorithm::indexOf (algorithm)] = AlgorithmFacts::of (algorithm).ranges;

    constexpr double rate = 48000.0;
    const auto length = (size_t) (2.0 * rate);

    const auto render = [&] (float decay)
    {
        LumoVerb engine (false, ranges, 250.0f);
        engine.prepare ({ rate, 512, 1 });
        engine.setMix (1.0f);
        engine.setPreDelay (0.0f);
        engine.setHighCut (22000.0f);
        engine.setLowCut (20.0f);
        engine.setDecay (decay);

        auto x = lumo::test::impulse ((int) length);

        // Two seconds at 48 kHz is 96000 samples, which is 187.5 blocks of 512, so the last block
        // is clamped to 256 samples.
        for (size_t start = 0; start < length; start += 512)
        {
            float* channel = x.data() + start;
            engine.process (juce::dsp::AudioBlock<float> (&channel, 1, std::min ((size_t) 512, length - start)));
        }

        return x;
    };

    const auto shortTail = render (0.2f);
    const auto longTail = render (0.9f);
    // The late window runs from 1 to 1.5 seconds. The long decay must put more than 100 times the
    // short decay's energy there.
    const auto late = [&] (const std::vector<float>& x) { return energy (x, (size_t) rate, (size_t) (1.5 * rate)); };

    EXPECT_GT (energy (shortTail, 0, (size_t) (0.2 * rate)), 1.0e-4) << "the Hall sounds";
    EXPECT_GT (late (longTail), 100.0 * late (shortTail)) << "a longer decay rings on";
}

TEST (EngineParameterRoutes, CharacterReachesThePlateThroughThePoll)
{
    // Once read by the plate from the parameter itself; now it arrives like
    // every other setting, in both editions.
    for (const auto* edition : { &Edition::full(), &Edition::plate() })
    {
        const auto render = [&] (float character)
        {
            const RandomSource::ScopedFixedSeed seed (5);
            auto values = algotest::wetOnly (algotest::plate);
            values["character"] = character;

            // The plate-only edition has no algorithm parameter, so that value is removed before
            // the processor is made.
            if (edition->plateOnly)
                values.erase ("algorithm");

            auto proc = algotest::makeProcessor (1, values, 256, 48000.0, *edition);
            return algotest::process (*proc, algotest::noise (1, 24000, 0.5f, 9), 256)[0];
        };

        const auto digital = render (0.0f);
        const auto vintage = render (1.0f);

        double difference = 0.0;

        for (size_t i = 0; i < digital.size(); ++i)
            difference += std::pow ((double) digital[i] - (double) vintage[i], 2.0);

        // The squared difference between the renders must exceed a tenth of the vintage render's
        // energy, so character must audibly change the plate.
        EXPECT_GT (difference, 0.1 * energy (vintage, 0, vintage.size())) << edition->name;
    }
}

TEST (EngineParameterRoutes, TheEngineKeepsItsSettingsThroughANewPreparationAndASwitch)
{
    // Much of what the setters set depends on the rate and the algorithm; the
    // engine applies what it was given again itself, with no parameter set
    // around it to ask. Each rendering must match an engine given the same
    // settings after that preparation or switch.
    std::array<AlgorithmRanges, LumoVerb::numAlgorithms> ranges;

    for (const auto algorithm : reverbAlgorithm::all)
        ranges[reverbAlgorithm::indexOf (algorithm)] = AlgorithmFacts::of (algorithm).ranges;

    const auto give = [] (LumoVerb& engine)
    {
        engine.setMix (1.0f);
        engine.setPreDelay (12.0f);
        engine.setHighCut (3000.0f);
        engine.setLowCut (200.0f);
        engine.setTilt (0.3f);
        engine.setDecay (0.8f);
        engine.setSize (0.2f);
        engine.setDiffusion (0.9f);
        engine.setModulationWidth (0.0f);
        engine.setDampingIntensity (0.9f);

        for (const auto algorithm : reverbAlgorithm::all)
        {
            engine.setDampingFrequency (algorithm, 1500.0f);
            engine.setEarlyDampingFrequency (algorithm, 2500.0f);
        }
    };

    const auto render = [] (LumoVerb& engine)
    {
        constexpr size_t length = 24000, block = 256;
        auto x = lumo::test::impulse ((int) length);

        for (size_t start = 0; start < length; start += block)
        {
            float* channel = x.data() + start;
            engine.process (juce::dsp::AudioBlock<float> (&channel, 1, std::min (block, length - start)));
        }

        return x;
    };

    // In the first case only the rate changes, from 44100 to 96000. In the second the rate stays
    // at 96000 and the algorithm changes to 1. Each case renders twice under seed 7, with the
    // settings given before the second preparation and switch in one render and after them in the
    // other.
    struct Case { const char* what; double firstRate; float algorithm; };
    const Case cases[] = { { "a new rate", 44100.0, 0.0f }, { "a switch to the Room", 96000.0, 1.0f } };

    for (const auto& c : cases)
    {
        std::vector<float> kept, givenAfter;

        {
            const RandomSource::ScopedFixedSeed seed (7);
            LumoVerb engine (false, ranges, 250.0f);
            engine.prepare ({ c.firstRate, 256, 1 });
            give (engine);
            engine.prepare ({ 96000.0, 256, 1 });
            engine.setAlgorithm (c.algorithm);
            kept = render (engine);
        }

        {
            const RandomSource::ScopedFixedSeed seed (7);
            LumoVerb engine (false, ranges, 250.0f);
            engine.prepare ({ c.firstRate, 256, 1 });
            engine.prepare ({ 96000.0, 256, 1 });
            engine.setAlgorithm (c.algorithm);
            give (engine);
            givenAfter = render (engine);
        }

        // The peak check keeps two silent renders from passing as a match.
        ASSERT_GT (lumo::test::peak (givenAfter, 0, givenAfter.size()), 1.0e-3f) << c.what;

        float difference = 0.0f;

        for (size_t i = 0; i < kept.size(); ++i)
            difference = std::max (difference, std::abs (kept[i] - givenAfter[i]));

        // The two renders may differ by at most 1e-6 at any sample.
        EXPECT_LE (difference, 1.0e-6f) << c.what;
    }
}
