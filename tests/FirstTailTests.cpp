#include "AlgorithmTestSupport.h"

/* The first sound after a preparation, or after an algorithm switch, must get
   the whole tail: the rings start silent, so the delays that the first
   settings ask for apply at once instead of through a fade that would cut
   whatever sounds meanwhile. */

using namespace algotest;

namespace
{
    constexpr int blockSize = 512;
    constexpr double rate = 48000.0;

    struct FirstTailCase
    {
        int algorithm;
        const Edition& edition;
        const char* name;
        double seconds;
    };

    const FirstTailCase firstTailCases[] = {
        { hall, Edition::full(), "Hall", 5.0 },
        { room, Edition::full(), "Room", 2.5 },
        { plate, Edition::full(), "Plate", 5.0 },
        { ambience, Edition::full(), "Air", 1.5 },
        { plate, Edition::plate(), "Plate edition", 5.0 },
    };

    std::map<juce::String, float> valuesFor (const FirstTailCase& c)
    {
        auto values = wetOnly (c.algorithm);

        if (&c.edition == &Edition::plate())
            values.erase ("algorithm");

        return values;
    }

    double t30 (const Signal& response) { return schroederDecayTime (response, rate, 30.0); }
}

TEST (FirstTail, AnImpulseRightAfterPreparationDecaysLikeOneASecondLater)
{
    for (const auto& c : firstTailCases)
    {
        const auto length = (int) (c.seconds * rate);

        // The same diffusion in both instances, so that only the moment of the impulse differs.
        RandomSource::ScopedFixedSeed seed (9);
        auto first = makeProcessor (2, valuesFor (c), blockSize, rate, c.edition);
        const auto atOnce = t30 (process (*first, impulse (2, length), blockSize));

        auto later = makeProcessor (2, valuesFor (c), blockSize, rate, c.edition);
        runSilence (*later, 2, 1.0, blockSize);
        const auto settled = t30 (process (*later, impulse (2, length), blockSize));

        ASSERT_GT (settled, 0.1) << c.name;
        EXPECT_NEAR (atOnce, settled, 0.05 * settled) << c.name << ": T30 " << atOnce << " s against " << settled << " s";
    }
}

TEST (FirstTail, AnImpulseRightAfterASwitchDecaysLikeOneASecondLater)
{
    for (const auto& c : firstTailCases)
    {
        if (&c.edition != &Edition::full())
            continue;

        const auto length = (int) (c.seconds * rate);
        const auto from = c.algorithm == hall ? room : hall;

        const auto switched = [&] (double waitSeconds)
        {
            RandomSource::ScopedFixedSeed seed (9);
            auto proc = settledProcessor (2, wetOnly (from), blockSize, rate);
            setParameter (*proc, "algorithm", (float) c.algorithm);

            if (waitSeconds > 0.0)
                runSilence (*proc, 2, waitSeconds, blockSize);

            return t30 (process (*proc, impulse (2, length), blockSize));
        };

        const auto atOnce = switched (0.0);
        const auto settled = switched (1.0);

        ASSERT_GT (settled, 0.1) << c.name;
        EXPECT_NEAR (atOnce, settled, 0.05 * settled) << c.name << ": T30 " << atOnce << " s against " << settled << " s";
    }
}
