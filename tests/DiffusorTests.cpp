/*
 * Tests DiffusorStep<float, 8>: its scaled Hadamard mix, energy preservation, one sample of
 * latency beyond each line's delay, the layout and jitter of delay times, line sizing, the silence
 * after a preparation, seeded draws, and agreement of the vector mix with the scalar one. unit
 * builds a one-hot frame, energy sums squares, and pureMix gives a diffusor with every delay at 0
 * and no flips.
 */
#include "dsp/DiffusorStep.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <limits>
#include <numeric>

namespace
{
    using Diffusor = DiffusorStep<float, 8>;
    using Frame = Diffusor::Frame;

    const juce::dsp::ProcessSpec spec { 48000.0, 32, 2 };

    Frame unit (size_t i)
    {
        Frame x {};
        x[i] = 1.0f;
        return x;
    }

    float energy (const Frame& x)
    {
        return std::inner_product (x.begin(), x.end(), x.begin(), 0.0f);
    }

    /** A diffusor whose lines all have delay 0 and which flips nothing: a pure mix, one sample late. */
    Diffusor pureMix()
    {
        Diffusor d;
        d.prepare (spec);

        d.setDelayTimes ({});

        d.setPolarityFlips ({});
        return d;
    }
}

TEST (Diffusor, HadamardMixIsTheOrthonormalSylvesterMatrix)
{
    // Column c of the mix is the image of the c-th unit vector.
    std::array<Frame, 8> columns {};

    for (size_t c = 0; c < 8; ++c)
    {
        columns[c] = unit (c);
        Diffusor::mix (columns[c]);
    }

    for (size_t r = 0; r < 8; ++r)
    {
        for (size_t c = 0; c < 8; ++c)
        {
            // An entry is positive when r and c share an even number of set bits. For r = 3 and c
            // = 5, r & c = 1 has one bit, so the entry is -1/sqrt(8), or -0.35355338.
            const auto sign = std::bitset<8> (r & c).count() % 2 == 0 ? 1.0f : -1.0f;
            EXPECT_FLOAT_EQ (columns[c][r], sign * 0.35355338f) << "row " << r << ", column " << c;

            const auto dot = std::inner_product (columns[r].begin(), columns[r].end(), columns[c].begin(), 0.0f);
            // Distinct columns must have a dot product of 0 and each column a length of 1, so the
            // mix is orthonormal.
            EXPECT_NEAR (dot, r == c ? 1.0f : 0.0f, 1.0e-6f) << "columns " << r << " and " << c;
        }
    }
}

TEST (Diffusor, ProcessKeepsEnergyWhateverTheSignsAndDelays)
{
    juce::Random random (1234);

    for (int trial = 0; trial < 4; ++trial)
    {
        auto d = pureMix();

        std::array<bool, 8> flips {};

        for (auto& flip : flips)
            flip = random.nextBool();

        // Sign flips and an orthonormal mix both keep the sum of squares, so whatever the random
        // flips, the energy of the delayed frame must match the input's to 1e-5 relative.
        d.setPolarityFlips (flips);

        Frame x {};

        for (auto& v : x)
            v = random.nextFloat() * 2.0f - 1.0f;

        const auto inputEnergy = energy (x);
        d.process (x); // the delayed values come out one sample later

        Frame silence {};
        // The silent frame's output holds the first frame's mixed values, since even a zero delay
        // returns them one process call later.
        d.process (silence);

        EXPECT_NEAR (energy (silence), inputEnergy, 1.0e-5f * inputEnergy) << "trial " << trial;
    }
}

TEST (Diffusor, AnImpulseReachesEveryOutputAfterOneSampleAtOneOverRootEight)
{
    auto d = pureMix();

    auto x = unit (0);
    d.process (x);

    // On the first call the outputs are still the lines' silence.
    for (auto v : x)
        EXPECT_EQ (v, 0.0f);

    Frame next {};
    d.process (next);

    // Column 0 of the mix is all positive, and nothing is flipped, so every output is +1/sqrt(8).
    for (auto v : next)
        EXPECT_FLOAT_EQ (v, 0.35355338f);
}

TEST (Diffusor, DelayLayoutRisesInEqualStepsPlusSpreadAndJitter)
{
    // With a range of 16 the jitter can only be 1, so the layout is exact: steps
    // of 2 plus trunc (i * 0.04 * 10), where 5 * 0.04 * 10 lands just below 2 in float.
    Diffusor d;
    d.setSpreadFactor (0.04f);
    d.setRange (16);
    d.setRingDelay (10.0f);
    d.prepare (spec);

    // Channel i gets 2i + trunc(i × 0.4) + 1. Channel 3 gives 6 + 1 + 1 = 8, and channel 5 gives
    // 10 + trunc(1.9999) + 1 = 12.
    const std::array<int, 8> expected { 1, 3, 5, 8, 10, 12, 15, 17 };
    EXPECT_EQ (d.getDelayTimes(), expected);

}

TEST (Diffusor, JitterStaysWithinAnEighthOfTheRange)
{
    // Over many draws, each channel's delay moves by less than an eighth of
    // the range, never below one sample above its place, and always fits
    // the line sized for it.
    struct Case { int range; float ringDelay; float spread; };
    const Case cases[] = { { 800, 4000.0f, 0.04f }, { 3300, 7008.0f, 0.0354f }, { 96, 500.0f, 0.0424f }, { 7, 50.0f, 0.04f } };

    for (const auto& c : cases)
    {
        std::array<int, 8> lowest, highest;
        lowest.fill (std::numeric_limits<int>::max());
        highest.fill (std::numeric_limits<int>::min());

        for (int seed = 1; seed <= 200; ++seed)
        {
            // Each seed fixes the random draws, so 200 different seeds sample 200 layouts per
            // case.
            RandomSource::ScopedFixedSeed fixed (seed);
            Diffusor d;
            d.setMaximumRange (c.range);
            d.setMaximumRingDelay (c.ringDelay);
            d.setSpreadFactor (c.spread);
            d.prepare (spec);
            d.setRange (c.range);
            d.setRingDelay (c.ringDelay);

            for (size_t i = 0; i < 8; ++i)
            {
                lowest[i] = std::min (lowest[i], d.getDelayTimes()[i]);
                highest[i] = std::max (highest[i], d.getDelayTimes()[i]);
                ASSERT_LT (d.getDelayTimes()[i], d.getMaximumDelays()[i]) << "a drawn delay must fit the sized line; range " << c.range;
            }
        }

        for (size_t i = 0; i < 8; ++i)
        {
            // The spread bound is range / 8 - 2: 800 allows 98, and 7 allows 0, meaning no jitter
            // at all. For ranges of 64 and up, the spread must also exceed range / 16, such as 50
            // for 800.
            EXPECT_LE (highest[i] - lowest[i], std::max (c.range / 8 - 2, 0)) << "range " << c.range << ", channel " << i;

            if (c.range >= 64)
            {
                EXPECT_GT (highest[i] - lowest[i], c.range / 16) << "the jitter uses its room; range " << c.range << ", channel " << i;
            }
        }
    }
}

TEST (Diffusor, EachChannelIsDelayedByItsDelayPlusOneSample)
{
    RandomSource::ScopedFixedSeed seed (5);

    Diffusor d;
    d.setMaximumRange (200);
    d.setMaximumRingDelay (400.0f);
    d.prepare (spec);
    d.setRange (160);
    d.setRingDelay (300.0f);

    for (size_t j = 0; j < 8; ++j)
    {
        // The diffusor is reset before each input channel so no earlier impulse leaks into the
        // next.
        d.reset();
        const auto arrival = d.getDelayTimes()[j] + 1;

        for (int n = 0; n <= arrival; ++n)
        {
            auto x = n == 0 ? unit (j) : Frame {};
            d.process (x);

            for (size_t i = 0; i < 8; ++i)
            {
                // Comparing the Hadamard sign's parity with the channel's flip acts as an
                // exclusive or, so a flipped output inverts the mix's sign.
                const auto sign = (std::bitset<8> (i & j).count() % 2 == 0) != d.getPolarityFlips()[i] ? 1.0f : -1.0f;
                EXPECT_FLOAT_EQ (x[i], n == arrival ? sign * 0.35355338f : 0.0f) << "input " << j << ", output " << i << ", sample " << n;
            }
        }
    }
}

TEST (Diffusor, LinesAreSizedForTheMaximaWithASampleToSpareHoweverOftenItIsPrepared)
{
    Diffusor d;
    d.setMaximumRange (32);
    d.setMaximumRingDelay (12.0f);

    for (int preparation = 0; preparation < 3; ++preparation)
    {
        d.prepare (spec);

        // The last channel's line holds the whole range plus seven spread
        // steps of the ring delay, each maximum a sample longer.
        EXPECT_EQ (d.getMaximumDelays()[7], 33 + (int) std::trunc (7.0f * 0.04f * 13.0f)) << "preparation " << preparation;
        // The maxima are the range and the ring delay each plus a spare sample: 33 and 13. The
        // first line holds 33 / 8 = 4, and the last holds 33 + trunc(7 × 0.04 × 13) = 33 + 3 = 36.
        // They stay the same across repeated preparations.
        EXPECT_EQ (d.getMaximumDelays()[0], 33 / 8) << "preparation " << preparation;
    }
}

TEST (Diffusor, APreparationStartsFromSilence)
{
    RandomSource::ScopedFixedSeed seed (3);
    Diffusor d;
    d.setMaximumRange (64);
    d.prepare (spec);

    Frame x {};
    x[0] = 1.0f;
    d.process (x);

    // The impulse is still inside a line when prepare is called again, so any output over the next
    // 200 frames would be a leftover.
    d.prepare (spec);
    bool silent = true;

    for (int n = 0; n < 200; ++n)
    {
        Frame y {};
        d.process (y);

        for (auto v : y)
            silent = silent && v == 0.0f;
    }

    EXPECT_TRUE (silent) << "what went in before the preparation must not come out after it";
}

TEST (Diffusor, AFixedSeedRepeatsTheDrawsAndTheSystemSeedDoesNot)
{
    const auto draw = []
    {
        Diffusor d;
        d.setMaximumRange (4000);
        d.prepare (spec);
        d.setRange (3200);
        return std::make_pair (d.getDelayTimes(), d.getPolarityFlips());
    };

    {
        RandomSource::ScopedFixedSeed seed (42);
        // Under one fixed seed, two diffusors draw the same delays and flips. Outside it, the
        // system seed should give different delays.
        EXPECT_EQ (draw(), draw());
    }

    // 400 possible jitters per channel: eight equal draws by chance are out of the question.
    EXPECT_NE (draw().first, draw().first);
}

TEST (Diffusor, TheVectorMixGivesTheButterfliesToTheBit)
{
    juce::Random random (77);

    for (int trial = 0; trial < 200; ++trial)
    {
        Frame x {};

        for (auto& v : x)
            v = (random.nextFloat() * 2.0f - 1.0f) * std::pow (10.0f, (float) random.nextInt (12) - 6.0f);

        auto written = x;
        Diffusor::mix (written);

        Frame vector {};
        // The vector Hadamard must equal the scalar mix bit for bit. Inputs span magnitudes from
        // 1e-6 to 1e5, so differences in rounding order would show.
        hadamard8 (SimdFloat8::load (x.data()), Diffusor::hadamardScale).store (vector.data());

        for (size_t i = 0; i < 8; ++i)
            ASSERT_EQ (vector[i], written[i]) << "trial " << trial << ", output " << i;
    }
}
