#include "dsp/SidechainCompressor.h"
#include "dsp/TiltFilter.h"
#include "dsp/ToneStage.h"

#include <gtest/gtest.h>

namespace
{
    float magnitudeDb (const TiltFilter& tilt, double frequency)
    {
        return (float) juce::Decibels::gainToDecibels (tilt.getMagnitudeForFrequency (frequency));
    }

    TiltFilter preparedTilt (float t)
    {
        TiltFilter tilt;
        tilt.prepare ({ 48000.0, 64, 2 });
        tilt.updateTilt (t);
        return tilt;
    }

    /** Runs a constant detector level through the compressor for `rounds`
        blocks of `n` samples and returns the gain in dB that it applies to a
        constant wet signal at the end. */
    float duckingDbAfter (SidechainCompressor& ducker, float detectorLevel, int rounds, size_t n)
    {
        std::vector<float> detector (n, detectorLevel), wet (n, 1.0f);

        for (int round = 0; round < rounds; ++round)
        {
            std::fill (wet.begin(), wet.end(), 1.0f);
            float* d[] = { detector.data() };
            float* w[] = { wet.data() };
            juce::dsp::AudioBlock<float> wetBlock (w, 1, n);
            ducker.process (juce::dsp::AudioBlock<const float> (d, 1, n), wetBlock);
        }

        return juce::Decibels::gainToDecibels (wet.back(), -200.0f);
    }

    /** The gain in dB once two seconds of a constant detector level have gone through. */
    float settledDuckingDb (SidechainCompressor& ducker, float detectorLevel)
    {
        return duckingDbAfter (ducker, detectorLevel, 20, 4800);
    }

    void applyAmount (SidechainCompressor& ducker, float v)
    {
        ducker.setThreshold ((1.0f - v) * -80.0f);
        ducker.setRatio (19.0f * v + 1.0f);
    }
}

TEST (Tilt, MiddleIsFlatAndTheEndsTiltAroundOneKilohertz)
{
    // Shelves at 1 kHz whose Q grows with the gain (a tenth of it in dB, at least
    // 0.4): at the ends a steep slope with a small overshoot beyond the shelf gain.
    struct Row { float t; float lowDb; float highDb; float at300Db; float at1kDb; float at3kDb; };
    const Row rows[] = {
        { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        { 1.0f, -6.0f, 12.0f, -7.07f, 3.0f, 13.28f },
        { 0.0f, 6.0f, -12.0f, 7.07f, -3.0f, -13.28f },
        { 0.6f, -1.2f, 2.4f, -0.68f, 0.6f, 1.81f },
    };

    for (const auto& row : rows)
    {
        auto tilt = preparedTilt (row.t);
        EXPECT_NEAR (magnitudeDb (tilt, 30.0), row.lowDb, 0.15f) << "t " << row.t;
        EXPECT_NEAR (magnitudeDb (tilt, 18000.0), row.highDb, 0.3f) << "t " << row.t;
        EXPECT_NEAR (magnitudeDb (tilt, 300.0), row.at300Db, 0.05f) << "t " << row.t;
        EXPECT_NEAR (magnitudeDb (tilt, 1000.0), row.at1kDb, 0.05f) << "t " << row.t;
        EXPECT_NEAR (magnitudeDb (tilt, 3000.0), row.at3kDb, 0.05f) << "t " << row.t;
    }

    auto flat = preparedTilt (0.5f);

    for (double f : { 20.0, 200.0, 1000.0, 5000.0, 20000.0 })
        EXPECT_NEAR (magnitudeDb (flat, f), 0.0f, 1.0e-4f) << f << " Hz";
}

TEST (Tilt, NewSampleRateRecomputesFromTheStoredTilt)
{
    TiltFilter tilt;
    tilt.prepare ({ 44100.0, 64, 1 });
    tilt.updateTilt (1.0f);
    tilt.prepare ({ 96000.0, 64, 1 });

    EXPECT_EQ (tilt.getTilt(), 1.0f);
    EXPECT_NEAR (magnitudeDb (tilt, 30000.0), 12.0f, 0.3f);
}

TEST (Ducking, RatioOneNeverDucks)
{
    SidechainCompressor ducker;
    ducker.prepare ({ 48000.0, 4800, 2 });

    EXPECT_FLOAT_EQ (settledDuckingDb (ducker, 4.0f), 0.0f);
    EXPECT_FLOAT_EQ (ducker.getAverageGain (0), 1.0f);
}

TEST (Ducking, AmountSetsThresholdAndRatioTogether)
{
    struct Row { float amount; float detector; float expectedDb; };
    const Row rows[] = {
        { 1.0f, 0.5f, 0.0f },                                                   // default: only above 0 dBFS
        { 1.0f, 2.0f, (1.0f / 20.0f - 1.0f) * 6.0206f },
        { 0.5f, 0.5f, (1.0f / 10.5f - 1.0f) * (-6.0206f + 40.0f) },             // about -30.7 dB
        { 0.25f, 0.01f, (1.0f / 5.75f - 1.0f) * (-40.0f + 60.0f) },
        { 0.5f, 0.01f, 0.0f },                                                  // -40 dB is right at the threshold
    };

    for (const auto& row : rows)
    {
        SidechainCompressor ducker;
        ducker.prepare ({ 48000.0, 4800, 1 });
        applyAmount (ducker, row.amount);

        EXPECT_NEAR (settledDuckingDb (ducker, row.detector), row.expectedDb, 0.05f)
            << "amount " << row.amount << ", detector " << row.detector;
    }
}

TEST (Ducking, SpeedSetsAttackAndReleaseAndSilenceLetsGo)
{
    // The speed knob's ends: 200 ms attack and 1200 ms release, or a tenth of both.
    SidechainCompressor slow, fast;

    for (auto* ducker : { &slow, &fast })
    {
        ducker->prepare ({ 48000.0, 4800, 1 });
        applyAmount (*ducker, 0.5f);
        ducker->setAttack (ducker == &slow ? 200.0f : 20.0f);
        ducker->setRelease (ducker == &slow ? 1200.0f : 120.0f);
    }

    // 30 ms into a loud input the fast one has ducked more than twice as deep...
    const auto slowAttack = duckingDbAfter (slow, 0.5f, 30, 48);
    const auto fastAttack = duckingDbAfter (fast, 0.5f, 30, 48);
    EXPECT_LT (slowAttack, -0.5f);
    EXPECT_LT (fastAttack, 2.0f * slowAttack) << "slow " << slowAttack << " dB, fast " << fastAttack << " dB";

    // ...both end at the same depth...
    EXPECT_LT (settledDuckingDb (slow, 0.5f), -30.0f);
    EXPECT_NEAR (settledDuckingDb (fast, 0.5f), settledDuckingDb (slow, 0.5f), 0.01f);

    // ...and 150 ms into silence the fast one has come back much further.
    const auto slowRelease = duckingDbAfter (slow, 0.0f, 150, 48);
    const auto fastRelease = duckingDbAfter (fast, 0.0f, 150, 48);
    EXPECT_GT (fastRelease, slowRelease + 5.0f) << "slow " << slowRelease << " dB, fast " << fastRelease << " dB";

    EXPECT_NEAR (settledDuckingDb (fast, 0.0f), 0.0f, 1.0e-3f) << "the gain returns to unity in silence";
}

TEST (Ducking, StatisticsPerChannelAndMonoLeavesTheSecondAlone)
{
    SidechainCompressor ducker;
    applyAmount (ducker, 0.5f); // set before preparing: no glide
    ducker.prepare ({ 48000.0, 64, 1 });

    std::vector<float> detector (64, 0.5f), wet (64, 0.25f);
    float* d[] = { detector.data() };
    float* w[] = { wet.data() };
    juce::dsp::AudioBlock<float> wetBlock (w, 1, 64);
    ducker.process (juce::dsp::AudioBlock<const float> (d, 1, 64), wetBlock);

    EXPECT_FLOAT_EQ (ducker.getDetectorRms (0), 0.5f);
    EXPECT_FLOAT_EQ (ducker.getSignalRms (0), 0.25f) << "measured before the gain";
    EXPECT_LT (ducker.getAverageGain (0), 1.0f);
    EXPECT_EQ (ducker.getDetectorRms (1), 0.0f);
    EXPECT_EQ (ducker.getAverageGain (1), 0.0f);
}

TEST (Ducking, ANewAmountGlidesInsteadOfJumping)
{
    // A wet signal held at 1 under a loud detector: the gain follows a new
    // amount within the glide, sample by sample, without a step.
    SidechainCompressor ducker;
    applyAmount (ducker, 1.0f);
    ducker.prepare ({ 48000.0, 480, 1 });

    const auto run = [&ducker] (int blocks)
    {
        std::vector<float> gains;

        for (int b = 0; b < blocks; ++b)
        {
            std::vector<float> detector (480, 0.5f), wet (480, 1.0f);
            float* d[] = { detector.data() };
            float* w[] = { wet.data() };
            juce::dsp::AudioBlock<float> wetBlock (w, 1, 480);
            ducker.process (juce::dsp::AudioBlock<const float> (d, 1, 480), wetBlock);
            gains.insert (gains.end(), wet.begin(), wet.end());
        }

        return gains;
    };

    const auto held = run (20).back();
    applyAmount (ducker, 0.2f);
    const auto moving = run (20);

    EXPECT_FLOAT_EQ (held, 1.0f) << "at full amount the threshold sits at full scale: no ducking";
    EXPECT_NEAR (moving.front(), held, 0.01f) << "no jump at the change";
    EXPECT_LT (moving.back(), 0.1f * held) << "the new amount arrives";

    float largestStep = 0.0f;

    for (size_t i = 1; i < moving.size(); ++i)
        largestStep = std::max (largestStep, std::abs (moving[i] - moving[i - 1]));

    EXPECT_LT (largestStep, 0.01f * held);
}

TEST (ToneStage, OnePassGivesWhatTheFrameworkFiltersGiveToTheBit)
{
    // One channel takes the plain loop, two the paired one.
    for (const int channels : { 1, 2 })
    {
        // Tilt shelves, high cut and low cut as separate framework filters, one after the other.
        const juce::dsp::ProcessSpec spec { 48000.0, 512, (juce::uint32) channels };
        TiltFilter tilt;
        juce::dsp::FirstOrderTPTFilter<float> highCut, lowCut;
        highCut.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
        lowCut.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
        tilt.prepare (spec);
        highCut.prepare (spec);
        lowCut.prepare (spec);

        ToneStage stage;
        stage.prepare (spec);

        juce::Random random (5);
        const struct { float tilt, high, low; int block; } steps[] = {
            { 0.35f, 9000.0f, 120.0f, 512 }, { 0.9f, 2500.0f, 20.0f, 2 }, { 0.5f, 22000.0f * 0.49f, 800.0f, 37 }, { 0.1f, 400.0f, 300.0f, 1 },
        };

        for (const auto& step : steps)
        {
            tilt.updateTilt (step.tilt);
            highCut.setCutoffFrequency (step.high);
            lowCut.setCutoffFrequency (step.low);
            stage.setTilt (step.tilt);
            stage.setHighCut (step.high);
            stage.setLowCut (step.low);

            for (int round = 0; round < 20; ++round)
            {
                juce::AudioBuffer<float> a (channels, step.block);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < step.block; ++i)
                        a.setSample (c, i, round < 10 ? random.nextFloat() - 0.5f : 0.0f);

                juce::AudioBuffer<float> b (a);
                juce::dsp::AudioBlock<float> expected (a), actual (b);
                juce::dsp::ProcessContextReplacing<float> context (expected);
                tilt.process (context);
                highCut.process (context);
                lowCut.process (context);
                stage.process (actual);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < step.block; ++i)
                        ASSERT_EQ (b.getSample (c, i), a.getSample (c, i)) << channels << " channels, tilt " << step.tilt << ", round " << round << ", sample " << i;
            }
        }
    }
}

TEST (Ducking, EverySampleGetsTheGainOfItsOwnLevel)
{
    // Quiet stretches (gains of 1, passed over whole) and bursts over the
    // threshold (a gain per sample), in blocks that do and do not end on the
    // ducker's passes: every wet sample must be the one a sample-by-sample
    // follower and gain computer give, to the bit.
    for (const size_t block : { (size_t) 512, (size_t) 64, (size_t) 37 })
    {
        SidechainCompressor ducker;
        applyAmount (ducker, 0.5f); // set before preparing: no glide
        ducker.setAttack (5.0f);
        ducker.setRelease (50.0f);
        ducker.prepare ({ 48000.0, (juce::uint32) block, 2 });

        PeakEnvelope follower;
        follower.setAttackTime (5.0f);
        follower.setReleaseTime (50.0f);
        follower.prepare (48000.0);
        const auto threshold = std::pow (10.0f, (0.5f * -80.0f) / 20.0f);
        const auto ratio = 19.0f * 0.5f + 1.0f;

        juce::Random random (11);
        constexpr size_t length = 6000;
        std::array<std::vector<float>, 2> dry, wet;

        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < length; ++i)
            {
                const auto loud = (i / 700) % 3 == 1;
                dry[c].push_back ((random.nextFloat() - 0.5f) * (loud ? 0.5f : 0.002f));
                wet[c].push_back (random.nextFloat() - 0.5f);
            }
        }

        auto expected = wet;

        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < length; ++i)
            {
                const auto env = follower.processSample (c, dry[c][i]);
                const auto gain = env < threshold ? 1.0f : std::pow (env * (1.0f / threshold), 1.0f / ratio - 1.0f);
                expected[c][i] *= gain;
            }
        }

        for (size_t start = 0; start < length; start += block)
        {
            const auto n = std::min (block, length - start);
            const float* d[] = { dry[0].data() + start, dry[1].data() + start };
            float* w[] = { wet[0].data() + start, wet[1].data() + start };
            juce::dsp::AudioBlock<float> wetBlock (w, 2, n);
            ducker.process (juce::dsp::AudioBlock<const float> (d, 2, n), wetBlock);
        }

        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < length; ++i)
                ASSERT_EQ (wet[c][i], expected[c][i]) << "blocks of " << block << ", channel " << c << ", sample " << i;
    }
}

TEST (Ducking, BothChannelsInOnePassFollowAsEachAlone)
{
    // The level follower's pass over both channels gives each channel's levels
    // and its "all below the threshold" to the bit, for runs that do and do not
    // fill whole registers, one channel loud while the other stays quiet.
    for (const size_t n : { (size_t) 64, (size_t) 37, (size_t) 3 })
    {
        PeakEnvelope pair, single;

        for (auto* f : { &pair, &single })
        {
            f->setAttackTime (2.0f);
            f->setReleaseTime (80.0f);
            f->prepare (48000.0);
        }

        juce::Random random (5);

        for (int pass = 0; pass < 30; ++pass)
        {
            std::array<std::vector<float>, 2> x;
            const auto loud = pass % 3 == 1;

            for (size_t i = 0; i < n; ++i)
            {
                x[0].push_back ((random.nextFloat() - 0.5f) * (loud ? 0.8f : 0.001f));
                x[1].push_back ((random.nextFloat() - 0.5f) * 0.001f);
            }

            std::array<std::vector<float>, 2> levels, expected;

            for (auto* v : { &levels, &expected })
                for (auto& channel : *v)
                    channel.resize (n);

            std::array<bool, 2> allBelow {};
            pair.processRunStereo (x[0].data(), x[1].data(), levels[0].data(), levels[1].data(), n, 0.01f, allBelow);

            for (size_t c = 0; c < 2; ++c)
            {
                const auto below = single.processRun (c, x[c].data(), expected[c].data(), n, 0.01f);
                ASSERT_EQ (levels[c], expected[c]) << "run of " << n << ", pass " << pass << ", channel " << c;
                ASSERT_EQ (allBelow[c], below) << "run of " << n << ", pass " << pass << ", channel " << c;
            }

            if (loud)
            {
                ASSERT_FALSE (allBelow[0]); // the case is there
            }
        }
    }
}
