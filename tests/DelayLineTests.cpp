/*
 * Tests the delay lines, the fractional and block delays, the trigonometric LFOs, the wave table
 * and floorOf. Most tests build two objects that should agree, such as sample-by-sample against
 * block processing, calls against skips, or a leader against a follower. They then demand
 * bit-identical results, so any change in rounding order fails them. Fixed seeds for juce::Random
 * keep the random inputs the same from run to run.
 */
#include "dsp/Delay.h"
#include "dsp/TrigonometricLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

TEST (DelayLine, ZeroDelayOnANewLineReturnsTheSampleJustWritten)
{
    DelayLine<float> line;
    line.setDelay ({ 0, 0.0f });

    // A line set only to delay 0 reports a size of 3. Each get right after a write returns that
    // same sample, so a zero delay reads the slot just written.
    EXPECT_EQ (line.size(), 3);

    for (float x : { 0.5f, -0.25f, 1.0f, 0.125f })
    {
        line.write (x);
        EXPECT_EQ (line.get(), x);
    }
}

// With delay d, the output at step i is the sample written at step i - d, whose value is i + 1 -
// d. Until d steps have passed, the line's initial zeros come out. For delay 2, steps 0 and 1 give
// 0, and step 2 gives 1.
TEST (DelayLine, WholeDelaysReturnOlderSamples)
{
    for (int delay : { 1, 2, 7, 64 })
    {
        DelayLine<float> line;
        line.setDelay ({ delay, 0.0f });

        std::vector<float> out;

        for (int i = 0; i < 100; ++i)
        {
            line.write ((float) (i + 1));
            out.push_back (line.get());
        }

        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (out[(size_t) i], i >= delay ? (float) (i + 1 - delay) : 0.0f) << "delay " << delay << " step " << i;
    }
}

TEST (DelayLine, ThiranFractionBorrowsAWholeSampleBelowTheThreshold)
{
    // The allpass y[n] = a x[n-s] + x[n-s-1] - a y[n-1] answers an impulse with
    // silence until sample s, then a, then 1 - a^2: its whole part s and its
    // coefficient a show in the first samples it gives.
    struct Row { DelayValue in; int samples; float alpha; };
    // The alpha column is (1 - d) / (1 + d) for the delay d the allpass ends up carrying. A
    // borrowed 1.5 gives -0.5 / 2.5 = -0.2, and the unborrowed 0.3 gives 0.7 / 1.3.
    const Row rows[] = {
        { { 5, 0.5f }, 4, -0.2f },          // 0.5 borrows a sample: 4 + 1.5
        { { 5, 0.7f }, 5, 0.3f / 1.7f },
        { { 0, 0.3f }, 0, 0.7f / 1.3f },    // nothing to borrow from
        { { 3, 0.0f }, 2, 0.0f },           // 2 + 1.0: the plain sample, through the allpass
    };

    for (const auto& row : rows)
    {
        FractionalDelayLine<float> line;
        line.setDelay (row.in);
        std::vector<float> out;

        // Taking row.samples + 2 outputs covers the silent lead, then a, then 1 - a^2.
        for (int i = 0; i < row.samples + 2; ++i)
        {
            line.write (i == 0 ? 1.0f : 0.0f);
            out.push_back (line.get());
        }

        const auto label = std::to_string (row.in.samples) + " + " + std::to_string (row.in.fraction);

        for (int i = 0; i < row.samples; ++i)
            EXPECT_EQ (out[(size_t) i], 0.0f) << label << ", sample " << i;

        EXPECT_NEAR (out[(size_t) row.samples], row.alpha, 1.0e-6f) << label;
        EXPECT_NEAR (out[(size_t) row.samples + 1], 1.0f - row.alpha * row.alpha, 1.0e-6f) << label;
    }
}

TEST (DelayLine, FractionalDelayOfASineHasTheRightPhase)
{
    // An allpass-interpolated delay of 10.3 samples on a slow sine.
    FractionalDelay<float> delay;
    delay.setMaximumDelay (64);
    delay.setDelaySamples (10.3f);

    // The sine runs at 0.01 cycles per sample. The first 200 outputs are left out of the error so
    // the allpass's start-up transient has died away before the phase is judged against sin(w(i -
    // 10.3)).
    const double w = 2.0 * juce::MathConstants<double>::pi * 0.01;
    float maxError = 0.0f;

    for (int i = 0; i < 2000; ++i)
    {
        const auto y = delay.processSample ((float) std::sin (w * i));

        if (i > 200)
            maxError = std::max (maxError, std::abs (y - (float) std::sin (w * (i - 10.3))));
    }

    EXPECT_LT (maxError, 2.0e-3f);
}

TEST (DelayLine, ExactFractionOfZeroReadsThePlainSample)
{
    FractionalDelayLine<float> line;
    line.setDelay ({ 0, 0.0f });

    // The allpass's coefficient is 1 here, so its memory of the last output
    // must cancel exactly for every next sample to come out as it went in.
    for (float x : { 0.75f, -0.25f, 0.5f })
    {
        line.write (x);
        EXPECT_EQ (line.get(), x);
    }
}

TEST (DelayLine, RealDelaysAreClampedIntoTheBuffer)
{
    FractionalDelay<float> delay;
    delay.setMaximumDelay (100);
    const auto size = delay.getBufferSize();

    struct Row { float samples; int whole; };
    // Negative, infinite and NaN delays all land on 0, and 0.4 keeps a whole part of 0. Any delay
    // too long for the buffer stops at its size minus 3, so 1e6 gives size - 3, while 100 fits and
    // stays 100.
    const Row rows[] = { { -5.0f, 0 }, { 0.0f, 0 }, { 0.4f, 0 }, { 50.25f, 50 }, { 100.0f, 100 }, { 1.0e6f, size - 3 },
                         { std::numeric_limits<float>::infinity(), 0 }, { std::nanf (""), 0 } };

    for (const auto& row : rows)
    {
        delay.setDelaySamples (row.samples);
        EXPECT_EQ (delay.getDelay().samples, row.whole) << row.samples;
        EXPECT_EQ (delay.getBufferSize(), size) << "setting a delay never grows the buffer";
    }
}

TEST (DelayLine, ClearSilencesTheBufferButKeepsTheDelay)
{
    Delay<float> delay;
    delay.setMaximumDelay (8);
    delay.setDelaySamples (4.0f);

    // Eight samples of 1.0 fill the line before clear. The eight silent outputs afterwards show
    // that no stored 1.0 survived, at a delay that is still 4.
    for (int i = 0; i < 8; ++i)
        delay.processSample (1.0f);

    delay.clear();
    EXPECT_EQ (delay.getDelay().samples, 4);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (delay.processSample (0.0f), 0.0f);
}

TEST (Lfo, UpdateIntervalHoldsTheValueBetweenRecomputations)
{
    TrigonometricLfo<float, TrigonometricFunctionTypes::sine> lfo;
    lfo.configure (2, 128, 1);
    lfo.setStart (1000.0f, 2.0f);
    lfo.initialize();
    lfo.prepare ({ 48000.0, 32, 1 });

    std::vector<float> values;

    for (int i = 0; i < 40; ++i)
        values.push_back (lfo.getNextLFOValue());

    // The value is recomputed only on every second call, so outputs come in equal pairs: 0 and 1,
    // 2 and 3, and so on.
    for (size_t i = 0; i + 1 < values.size(); i += 2)
        EXPECT_EQ (values[i], values[i + 1]) << i;

    // The oscillator runs at 48000 * 0.5 / 2 = 12 kHz: 1 kHz is 12 recomputations per cycle.
    for (size_t k = 0; k + 12 < values.size() / 2; ++k)
        EXPECT_NEAR (values[2 * k], values[2 * (k + 12)], 0.02f);

    // A depth of 2 spans -1 to 1, so the largest magnitude over the run should be close to 1.
    float peak = 0.0f;

    for (auto v : values)
        peak = std::max (peak, std::abs (v));

    EXPECT_NEAR (peak, 1.0f, 0.05f) << "depth is peak to peak";
}

TEST (Lfo, DepthChangesRescaleTheHeldValue)
{
    TrigonometricLfo<float, TrigonometricFunctionTypes::cosine> lfo;
    lfo.initialize();
    lfo.prepare ({ 44100.0, 32, 1 });
    lfo.configure (4, 128, 1);

    // The cosine starts at phase -pi, and the default depth of 2 gives an amplitude of 1, so the
    // first value is about -1.
    const auto first = lfo.getNextLFOValue();
    EXPECT_NEAR (first, -1.0f, 1.0e-3f) << "cos(-pi) at half the default depth of 2";

    // Changing the depth rescales the value already held without recomputing it: going from 2 to 1
    // halves -1 to -0.5.
    lfo.setDepth (1.0f);
    EXPECT_NEAR (lfo.getValue(), first * 0.5f, 1.0e-6f);

    lfo.setDepth (0.0f);
    EXPECT_EQ (lfo.getValue(), 0.0f);
    lfo.setDepth (3.0f);
    EXPECT_EQ (lfo.getValue(), 0.0f) << "from zero depth the value stays at zero until it is recomputed";
    EXPECT_EQ (lfo.getNextLFOValue(), 0.0f);
}

TEST (DelayLine, FloorOfIsTheLibraryFloor)
{
    const float values[] = { 0.0f, -0.0f, 0.25f, 0.999999f, 1.0f, 1.5f, 2.0f - 1.0e-7f, -0.25f, -1.0f, -1.5f, 700.49994f, 1234567.8f,
                             8388607.5f, 8388608.0f, -8388607.5f, 3.0e9f, -3.0e9f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min() };

    // The cases cover signed zeros, values just under whole numbers, the 2^23 boundary beyond
    // which floats have no fraction, magnitudes past the int range such as 3e9, infinities and
    // denormals. EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of a zero result is not
    // checked.
    for (const auto v : values)
        EXPECT_EQ (floorOf (v), std::floor (v)) << v;

    EXPECT_TRUE (std::isnan (floorOf (std::numeric_limits<float>::quiet_NaN())));

    juce::Random random (3);

    for (int i = 0; i < 10000; ++i)
    {
        // Random values are spread over about -2500 to 2500.
        const auto v = (random.nextFloat() - 0.5f) * 5000.0f;
        ASSERT_EQ (floorOf (v), std::floor (v)) << v;
    }
}

template <typename DelayType>
class DelayBlocks : public testing::Test {};

using DelayTypes = testing::Types<Delay<float>, FractionalDelay<float>>;
TYPED_TEST_SUITE (DelayBlocks, DelayTypes);

TYPED_TEST (DelayBlocks, ABlockAtAConstantDelayGivesWhatSampleBySampleGives)
{
    // Whole and fractional delays, none and the longest the buffer allows, and
    // blocks that start at every kind of write position (the block path checks
    // its wraps once per run, and runs a wrapped read in pieces).
    const struct { int maximum; float delay; int block; } cases[] = {
        { 64, 10.0f, 7 }, { 64, 10.4f, 7 }, { 64, 61.0f, 5 }, { 64, 60.7f, 64 }, { 64, 0.0f, 3 }, { 64, 1.3f, 100 },
        { 64, 5.0f, 64 }, { 64, 64.0f, 5 }, { 400, 384.0f, 32 }, { 400, 1.0f, 100 }, { 1000, 480.0f, 512 }, { 1000, 999.0f, 33 },
    };

    for (const auto& c : cases)
    {
        // The two delays are set up alike. One is fed per sample and the other per block, with the
        // same random input, and ASSERT_EQ demands bit-identical outputs. Blocks of 100 on a
        // maximum of 64 are longer than the delay itself.
        TypeParam bySample, byBlock;

        for (auto* d : { &bySample, &byBlock })
        {
            d->setMaximumDelay (c.maximum);
            d->setDelaySamples (c.delay);
        }

        juce::Random random (7);

        // Forty rounds carry the write position past the buffer's end several times, so blocks
        // begin at varied offsets from the wrap.
        for (int round = 0; round < 40; ++round)
        {
            std::vector<float> x ((size_t) c.block);

            for (auto& v : x)
                v = random.nextFloat() - 0.5f;

            auto expected = x;

            for (auto& v : expected)
                v = bySample.processSample (v);

            byBlock.processBlock (x.data(), x.size());

            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (x[i], expected[i]) << "delay " << c.delay << ", block " << c.block << ", round " << round << ", sample " << i;
        }
    }
}

TEST (Lfo, TheWaveTableReadsWhatTheFrameworksLookupTableReads)
{
    const auto sine = [] (float x) { return std::sin (x + 0.3f); };
    const auto pi = juce::MathConstants<float>::pi;

    // WaveTable must match juce's LookupTableTransform bit for bit, through both operator() and
    // the batch process, at three table sizes.
    for (const size_t points : { (size_t) 128, (size_t) 9600, (size_t) 19200 })
    {
        juce::dsp::LookupTableTransform<float> reference (sine, -pi, pi, points);
        WaveTable<float> table;
        table.initialise (sine, -pi, pi, points);

        juce::Random random (points);
        std::vector<float> x (1001), batch (1001);

        for (auto& v : x)
            v = (random.nextFloat() * 2.2f - 1.1f) * pi; // beyond both ends too

        // The exact ends of the range are forced in so both edges are checked, alongside the
        // random inputs out to 1.1 pi on either side.
        x[0] = -pi;
        x[1] = pi;
        table.process (x.data(), batch.data(), x.size());

        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_EQ (table (x[i]), reference (x[i])) << points << " points, x = " << x[i];
            ASSERT_EQ (batch[i], reference (x[i])) << points << " points, x = " << x[i] << " (in a batch)";
        }
    }
}

TEST (Lfo, ValuesForARunAreThoseOfTwoCallsPerSample)
{
    using Lfo = TrigonometricLfo<float, TrigonometricFunctionTypes::cosine>;

    const auto make = [] (Lfo& lfo, int countdown)
    {
        lfo.configure (2, 9600, countdown);
        lfo.setStart (3.0f, 37.0f);
        lfo.initialize();
        lfo.prepare ({ 48000.0, 32, 1 });
        lfo.setFrequency (3.0f);
    };

    // Each slot of a run must equal the second of two getNextLFOValue calls. The check runs with
    // countdowns of 1 and 2, and afterwards the value and the countdown must also agree, so a run
    // leaves the same state as the calls.
    for (const auto countdown : { 1, 2 })
    {
        Lfo byCalls, byRuns;
        make (byCalls, countdown);
        make (byRuns, countdown);

        std::vector<float> run (32);

        // Long enough for the phase to wrap several times.
        for (int block = 0; block < 2000; ++block)
        {
            byRuns.nextValuesAtTwoCallsPerSample (run.data(), run.size());

            for (size_t k = 0; k < run.size(); ++k)
            {
                byCalls.getNextLFOValue();
                ASSERT_EQ (run[k], byCalls.getNextLFOValue()) << "block " << block << ", sample " << k << ", countdown " << countdown;
            }
        }

        EXPECT_EQ (byRuns.getValue(), byCalls.getValue());
        EXPECT_EQ (byRuns.getCountdown(), byCalls.getCountdown());
    }
}

TEST (Lfo, AnOscillatorThatStepsWithAnotherFollowsItExactly)
{
    using Sine = TrigonometricLfo<float, TrigonometricFunctionTypes::sine>;
    using Cosine = TrigonometricLfo<float, TrigonometricFunctionTypes::cosine>;

    const auto make = [] (auto& lfo)
    {
        lfo.configure (2, 9600, 2);
        lfo.setStart (3.0f, 21.0f);
        lfo.initialize();
        lfo.prepare ({ 48000.0, 32, 1 });
        lfo.setFrequency (2.5f);
    };

    // The follower turns the leader's phases into cosine values. These must equal those of an
    // identical cosine that advances by itself, through runs and through skips of 64 to 68 calls
    // every third block.
    Sine leader;
    Cosine alone, follower;
    make (leader);
    make (alone);
    make (follower);
    ASSERT_TRUE (follower.stepsWith (leader));

    std::vector<float> inputs (32), fromLeader (32), own (32);

    for (int block = 0; block < 3000; ++block)
    {
        if (block % 3 == 2)
        {
            // Silence skipped: odd counts too, so that the countdown moves.
            const auto calls = (size_t) (64 + block % 5);
            leader.skip (calls);
            alone.skip (calls);
            follower.skipAlongside (leader, calls);
            ASSERT_EQ (follower.getValue(), alone.getValue()) << "block " << block;
            continue;
        }

        if (! follower.stepsWith (leader))
        {
            // An odd skip leaves the countdowns where one call of a pair recomputes: still alike.
            FAIL() << "the two stopped stepping alike, block " << block;
        }

        // The leader writes its phases for the run, the follower takes the leader's phase, and the
        // same phases are turned into the follower's values. Meanwhile the lone cosine computes
        // its run its own way for comparison.
        leader.phasesForRun (inputs.data(), inputs.size());
        follower.followPhaseOf (leader);
        follower.valuesFromPhases (inputs.data(), fromLeader.data(), inputs.size());
        alone.nextValuesAtTwoCallsPerSample (own.data(), own.size());

        for (size_t k = 0; k < own.size(); ++k)
            ASSERT_EQ (fromLeader[k], own[k]) << "block " << block << ", sample " << k;
    }
}

TEST (Lfo, SkippingCallsLeavesItWhereMakingThemWould)
{
    using Lfo = TrigonometricLfo<float, TrigonometricFunctionTypes::sine>;

    const auto make = [] (Lfo& lfo)
    {
        lfo.configure (2, 9600, 1);
        lfo.setStart (3.0f, 30.0f);
        lfo.initialize();
        lfo.prepare ({ 48000.0, 32, 1 });
        lfo.setFrequency (7.0f);
    };

    Lfo called, skipped;
    make (called);
    make (skipped);

    // Counts of calls that end on either call of a pair, long enough to wrap the phase.
    for (const size_t calls : { (size_t) 64, (size_t) 1, (size_t) 7, (size_t) 64, (size_t) 2, (size_t) 5000, (size_t) 3, (size_t) 40001, (size_t) 64 })
    {
        for (size_t i = 0; i < calls; ++i)
            called.getNextLFOValue();

        skipped.skip (calls);
        ASSERT_EQ (skipped.getValue(), called.getValue()) << calls << " calls";
        ASSERT_EQ (skipped.getCountdown(), called.getCountdown()) << calls << " calls";
    }

    // The hundred calls after the skips check that the rest of the state, not only the value and
    // countdown, agrees.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (skipped.getNextLFOValue(), called.getNextLFOValue()) << "call " << i << " after the skips";
}
