#include "DecayAnalysis.h"
#include "TestHelpers.h"
#include "dsp/RandomSource.h"

#include <gtest/gtest.h>

#include <functional>

using lumo::test::FrameRig;

namespace
{
    constexpr double rate = 48000.0;

    /** A frame around pass-through algorithms with a flat tone stage: the Air
        slot (its neutral tilt is exactly the middle), high cut at the top of
        its range, low cut at the bottom. */
    struct FlatFrame : FrameRig
    {
        FlatFrame (float mix, float preDelayMs, int maxBlock = 4096, int channels = 2)
        {
            set ("algorithm", 3.0f);
            set ("mix", mix);
            set ("predelayMs", preDelayMs);
            set ("highCut", 22000.0f);
            set ("lowCut", 20.0f);
            prepare (rate, maxBlock, channels);
        }

        std::vector<float> runMono (std::vector<float> x, int blockSize)
        {
            return run ({ std::move (x) }, blockSize)[0];
        }
    };

    std::vector<float> noise (int length, int seed)
    {
        juce::Random random (seed);
        std::vector<float> x ((size_t) length);

        for (auto& s : x)
            s = random.nextFloat() - 0.5f;

        return x;
    }
}

TEST (Engine, WetPathIsDelayedByTheBlockAdapterAndThePreDelay)
{
    struct Row { float preDelayMs; size_t arrival; };
    const Row rows[] = { { 0.0f, 32 }, { 1.0f, 80 }, { 20.0f, 992 }, { 250.0f, 12032 } };

    for (const auto& row : rows)
    {
        FlatFrame frame (1.0f, row.preDelayMs);
        const auto out = frame.run ({ lumo::test::impulse (16384), lumo::test::impulse (16384) }, 512);

        for (const auto& channel : out)
        {
            EXPECT_EQ (lumo::test::peak (channel, 0, 32), 0.0f) << "the adapter's first 32 samples are silent";
            EXPECT_EQ (lumo::test::indexOfPeak (channel), row.arrival) << row.preDelayMs << " ms";
            EXPECT_EQ (lumo::test::peak (channel, 0, row.arrival), 0.0f) << row.preDelayMs << " ms";
        }
    }
}

TEST (Engine, DryIsNotDelayedAndWetFollowsTheSineLaw)
{
    // A 1500 Hz sine repeats every 32 samples, so the wet copy lines up with
    // the dry one and the output amplitude is the sum of the two gains.
    for (float mix : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f })
    {
        FlatFrame frame (mix, 0.0f);
        const auto out = frame.runMono (lumo::test::sine (24000, 1500.0, rate, 0.5f), 480);

        const auto halfPi = juce::MathConstants<float>::halfPi;
        const auto expected = 0.5f * (std::sin (halfPi * (1.0f - mix)) + std::sin (halfPi * mix));

        EXPECT_NEAR (lumo::test::peak (out, 12000), expected, 0.005f) << "mix " << mix;
        EXPECT_NEAR (std::abs (out[0]), 0.0f, 1.0e-6f);
        EXPECT_NEAR (out[8], 0.5f * std::sin (halfPi * (1.0f - mix)), 1.0e-5f) << "before the wet arrives only dry sounds";
    }
}

namespace
{
    /** Renders once per host block size; every rendering must match the first. */
    void expectAlikeInEveryBlockSize (std::initializer_list<int> blockSizes,
                                      const std::function<std::vector<float> (int)>& render)
    {
        std::vector<float> reference;

        for (int blockSize : blockSizes)
        {
            const auto out = render (blockSize);

            if (reference.empty())
            {
                reference = out;
                continue;
            }

            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR (out[i], reference[i], 1.0e-6f) << "block size " << blockSize << ", sample " << i;
        }
    }
}

TEST (Engine, HostBlockSizeDoesNotChangeTheOutput)
{
    const auto input = noise (20000, 3);

    expectAlikeInEveryBlockSize ({ 4096, 1, 31, 32, 512 }, [&] (int blockSize)
    {
        FlatFrame frame (0.7f, 13.0f);
        return frame.runMono (input, blockSize);
    });
}

// The tone settings glide in the engine, sample by sample, so a move sounds
// the same whatever blocks the host sends (a glide counted in host blocks
// would take eight times longer in blocks of 512 than in blocks of 64).
TEST (Engine, AToneMoveGlidesAlikeInEveryHostBlockSize)
{
    const auto before = noise (4096, 5);
    const auto after = noise (24000, 6);

    expectAlikeInEveryBlockSize ({ 64, 512, 4096 }, [&] (int blockSize)
    {
        FlatFrame frame (1.0f, 0.0f);
        frame.runMono (before, blockSize);
        frame.set ("tilt", 0.9f);
        frame.set ("highCut", 2000.0f);
        return frame.runMono (after, blockSize);
    });
}

TEST (Engine, BlocksLongerThanPreparedAreProcessedInPieces)
{
    const auto input = noise (8192, 5);

    FlatFrame reference (0.5f, 5.0f, 4096);
    FlatFrame oversized (0.5f, 5.0f, 100);

    const auto expected = reference.runMono (input, 4096);
    const auto out = oversized.runMono (input, 4096);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], 1.0e-6f) << "sample " << i;
}

TEST (Engine, MonoLayoutRunsEveryStageOnOneChannel)
{
    FlatFrame frame (1.0f, 10.0f, 256, 1);
    const auto out = frame.runMono (lumo::test::impulse (4096), 256);

    EXPECT_EQ (lumo::test::indexOfPeak (out), 32u + 480u);
    EXPECT_GT (lumo::test::peak (out), 0.8f); // an impulse loses some height in the high cut
}

TEST (Engine, PreDelayGlidesToANewTimeOverAThirdOfASecond)
{
    FlatFrame frame (1.0f, 0.0f, 480);
    auto& handler = frame.routes.getHandler();
    constexpr int spacing = 2880; // an impulse every 60 ms, longer than the longest delay here

    std::vector<float> input (48000, 0.0f);

    for (size_t i = 0; i < input.size(); i += spacing)
        input[i] = 1.0f;

    std::vector<float> output;
    output.reserve (input.size());

    for (size_t start = 0; start < input.size(); start += 480)
    {
        if (start == 4800) // 100 ms in, the pre-delay is set to 50 ms
            frame.set ("predelayMs", 50.0f);

        std::vector<float> block (input.begin() + (long) start, input.begin() + (long) start + 480);
        float* channels[] = { block.data() };
        handler.pollUpdates();
        frame.engine.process (juce::dsp::AudioBlock<float> (channels, 1, 480));
        output.insert (output.end(), block.begin(), block.end());
    }

    // Where does each impulse come out? Look for the strongest sample in the
    // window that follows it.
    std::vector<int> delays;

    for (size_t i = 0; i + spacing < output.size(); i += spacing)
    {
        size_t best = i;

        for (size_t j = i; j < i + spacing; ++j)
            if (std::abs (output[j]) > std::abs (output[best]))
                best = j;

        delays.push_back ((int) (best - i));
    }

    EXPECT_EQ (delays.front(), 32);

    for (size_t k = 1; k < delays.size(); ++k)
        EXPECT_GE (delays[k], delays[k - 1] - 1) << "the delay only grows during the glide";

    EXPECT_EQ (delays.back(), 32 + 2400);

    // 300 ms after the change (at 400 ms) the glide is over; halfway through it is not.
    const auto atHalfway = delays[(4800 + 7200) / spacing];
    EXPECT_GT (atHalfway, 32 + 400);
    EXPECT_LT (atHalfway, 32 + 2000);
    EXPECT_EQ (delays[(4800 + 14400) / spacing + 1], 32 + 2400);
    EXPECT_GE (delays.size(), 15u);
}

TEST (Engine, AlgorithmSwitchCrossesOverWithoutAStepAndAppliesTheNewTilt)
{
    FlatFrame frame (1.0f, 100.0f, 480);
    const auto tone = lumo::test::sine (48000, 10000.0, rate, 0.25f);

    const auto air = frame.runMono (tone, 480);
    const auto airLevel = lumo::test::peak (air, 24000);

    frame.set ("algorithm", 0.0f); // Hall: the middle of the tilt knob is slightly dark
    const auto hall = frame.runMono (tone, 480);

    // Both slots pass the same signal through: fading one out while the other
    // fades in must leave it whole, without a step, a gap or a doubling.
    const auto largestStep = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        float step = 0.0f;

        for (size_t i = from + 1; i < to; ++i)
            step = std::max (step, std::abs (x[i] - x[i - 1]));

        return step;
    };

    EXPECT_LT (largestStep (hall, 0, 4800), 1.2f * largestStep (air, 24000, 48000));
    EXPECT_GT (lumo::test::peak (hall, 0, 4800), 0.8f * airLevel) << "the pre-delayed sound is not dropped";

    const auto hallLevel = lumo::test::peak (hall, 24000);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (hallLevel / airLevel), -1.2f, 0.2f);
}

TEST (Engine, UnknownAlgorithmIndexSelectsTheLastAndSaysSo)
{
    FlatFrame frame (1.0f, 0.0f);

    testing::internal::CaptureStdout();
    frame.engine.setAlgorithm (7.0f);
    const auto said = testing::internal::GetCapturedStdout();

    EXPECT_EQ (said, "Unused algorithm selection index 7\n");
    EXPECT_EQ (frame.engine.getActiveAlgorithm(), 3u);

    const auto out = frame.runMono (lumo::test::impulse (1024), 256);
    EXPECT_EQ (lumo::test::indexOfPeak (out), 32u) << "and it still processes audio";
}

TEST (Engine, StartsWithoutSweepingTheSmoothedParameters)
{
    // The high cut and the tilt go through per-block smoothers; a fresh engine
    // must start at their present values, not sweep up from zero.
    FlatFrame settled (1.0f, 0.0f, 64);
    settled.runMono (std::vector<float> (64 * 200, 0.0f), 64);
    const auto expected = settled.runMono (lumo::test::sine (6400, 12000.0, rate, 0.25f), 64);

    FlatFrame fresh (1.0f, 0.0f, 64);
    const auto out = fresh.runMono (lumo::test::sine (6400, 12000.0, rate, 0.25f), 64);

    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR (out[i], expected[i], 1.0e-5f) << "sample " << i;
}

TEST (Engine, ANewSampleRateKeepsTheDecayTime)
{
    // The same Hall prepared at 96 kHz directly, and at 48 kHz first then
    // again at 96 kHz as a host does when its rate changes.
    auto render = [] (bool preparedBefore)
    {
        RandomSource::ScopedFixedSeed seed (9);
        LumoVerbAudioProcessor processor;
        lumo::test::setPlain (processor.getValueTreeState(), "mix", 1.0f);

        if (preparedBefore)
        {
            processor.prepareToPlay (48000.0, 512);
            juce::AudioBuffer<float> warm (2, 512);
            warm.clear();
            juce::MidiBuffer midi;
            processor.processBlock (warm, midi);
        }

        processor.prepareToPlay (96000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;

        for (int b = 0; b < 96000 * 6 / 512; ++b)
        {
            block.clear();

            if (b == 0)
                block.setSample (0, 0, 1.0f);

            processor.processBlock (block, midi);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        }

        return lumo::analysis::measureDecayTime (out, 96000.0);
    };

    const auto fresh = render (false);
    const auto reprepared = render (true);

    ASSERT_GT (fresh, 1.0);
    EXPECT_NEAR (reprepared, fresh, fresh * 0.05);
}
