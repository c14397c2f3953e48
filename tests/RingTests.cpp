/*
 * Tests the eight-channel DiffusionRing (tail) and EarlyRefDiffRing (early reflections) at 48 kHz
 * in blocks of 32. Shared helpers set a ring's lengths without a fade, let sound in, and feed
 * impulses, seeded noise or silence, then collect outputs frame by frame. The tests cover arrival
 * times against the diffusor's delays and Hadamard signs, length changes that wait for the
 * feedback fade to reach zero, cancelling and reverting those changes, damping, modulation depth
 * and reset. They also require bit-identical output between whole blocks and smaller runs, between
 * the dispatching and four-wide kernels, and between a spread stereo input and eight copies.
 */
#include "dsp/DiffusionRing.h"
#include "dsp/EarlyRefDiffRing.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <type_traits>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr size_t block = 32;
    const juce::dsp::ProcessSpec spec { rate, 512, 2 };

    using Tail = DiffusionRing<float, 8>;
    using Early = EarlyRefDiffRing<float, 8>;

    /** Eight channels of one block, and the view the rings process. */
    struct Block
    {
        // `data` owns the samples. `channels` points into this object's own `data` and is set in
        // the constructor.
        std::array<std::array<float, block>, 8> data {};
        std::array<float*, 8> channels {};

        Block()
        {
            for (size_t c = 0; c < 8; ++c)
                channels[c] = data[c].data();
        }

        // A view of all 8 channels over one block of 32 samples.
        juce::dsp::AudioBlock<float> view() { return { channels.data(), 8, block }; }
        void clear() { for (auto& c : data) c.fill (0.0f); }
    };

    /** A ring with every ring delay at `delaySamples` and a diffusor range of `range`. */
    template <typename Ring>
    void setUp (Ring& ring, float delaySamples, int range, float maximumDelay = 2000.0f)
    {
        // The maximum ring delay is set before prepare, and the lengths are placed after it.
        ring.setMaximumRingDelay (maximumDelay);
        ring.prepare (spec);
        ring.setMaximumDiffusorRange (range);
        // Places the ring delay and diffusor range at once, without waiting for a fade.
        ring.setLengthsNow (delaySamples, (float) range);
        // A corner of 20000 is high at 48 kHz, so damping changes little unless a test lowers it.
        ring.setDampingCorner (20000);
    }

    /** One block with a little sound in it: from then on the ring holds sound,
        and changes of its delays wait for the fade. */
    template <typename Ring>
    void letSoundIn (Ring& ring)
    {
        Block b;
        // A small impulse is enough to make the ring hold sound.
        b.data[0][0] = 1.0e-3f;
        auto view = b.view();
        ring.processBlock (view);
    }

    float hadamardSign (size_t row, size_t column, bool flipped)
    {
        // This is the entry of the 8x8 Hadamard matrix: +1 when row & column has an even number of
        // set bits, with the sign inverted when the output's polarity is flipped. For example, row
        // 3 and column 1 give 3 & 1 = 1, one bit, so -1 unless flipped.
        return (std::bitset<8> (row & column).count() % 2 == 0) != flipped ? 1.0f : -1.0f;
    }

    /** Runs `numBlocks` blocks of noise into every channel (the same noise each time). */
    template <typename Ring>
    void feedNoise (Ring& ring, int numBlocks)
    {
        // Seed 7 gives the same noise on every call.
        juce::Random random (7);
        Block b;

        for (int n = 0; n < numBlocks; ++n)
        {
            for (auto& channel : b.data)
                for (auto& v : channel)
                    v = random.nextFloat() - 0.5f;

            auto view = b.view();
            ring.processBlock (view);
        }
    }

    /** The eight outputs, frame by frame, of `numBlocks` blocks after an
        impulse on channel `input`. */
    template <typename Ring>
    std::vector<std::array<float, 8>> impulseResponse (Ring& ring, size_t input, int numBlocks)
    {
        std::vector<std::array<float, 8>> out;
        Block b;

        for (int n = 0; n < numBlocks; ++n)
        {
            b.clear();

            if (n == 0)
                b.data[input][0] = 1.0f;

            auto view = b.view();
            ring.processBlock (view);

            // Turns the channel-major block into one frame of eight outputs per sample.
            for (size_t i = 0; i < block; ++i)
                out.push_back ({ b.data[0][i], b.data[1][i], b.data[2][i], b.data[3][i], b.data[4][i], b.data[5][i], b.data[6][i], b.data[7][i] });
        }

        return out;
    }

    /** Every output is silent but at `arrival`, where it carries the
        diffusor's Hadamard row for `input`, signed and scaled. */
    template <typename Ring>
    void expectOneArrival (const Ring& ring, const std::vector<std::array<float, 8>>& out, size_t input, int arrival)
    {
        for (size_t t = 0; t < out.size(); ++t)
            for (size_t c = 0; c < 8; ++c)
                EXPECT_FLOAT_EQ (out[t][c], (int) t == arrival ? hadamardSign (c, input, ring.getDiffusor().getPolarityFlips()[c]) * 0.35355338f : 0.0f)
                    << "input " << input << ", output " << c << ", sample " << t;
    }

    template <typename Ring>
    bool outputIsSilent (Ring& ring, int numBlocks)
    {
        // Returns false at the first non-zero sample in any channel, and true only if every block
        // is silent.
        Block b;

        for (int n = 0; n < numBlocks; ++n)
        {
            b.clear();
            auto view = b.view();
            ring.processBlock (view);

            for (const auto& channel : b.data)
                for (auto v : channel)
                    if (v != 0.0f)
                        return false;
        }

        return true;
    }
}

//==============================================================================
TEST (DiffusionRing, WithoutFeedbackAnImpulseArrivesAfterTheRingAndDiffusorDelays)
{
    // The seed fixes the diffusor's random delay times and polarity flips.
    RandomSource::ScopedFixedSeed seed (3);

    for (size_t input = 0; input < 8; ++input)
    {
        Tail ring (block, 0.02f);
        setUp (ring, 100.0f, 64);
        ring.setFeedback (0.0f);

        // The arrival is the ring delay of 100, plus this input's diffusor delay, plus one sample.
        // With a diffusor delay of 20 it is 121, and 121 / 32 + 1 = 4 blocks, or 128 frames,
        // include it.
        const auto arrival = 100 + ring.getDiffusor().getDelayTimes()[input] + 1;
        expectOneArrival (ring, impulseResponse (ring, input, arrival / (int) block + 1), input, arrival);
    }
}

TEST (DiffusionRing, DelayChangesWaitForTheFadeToReachZero)
{
    RandomSource::ScopedFixedSeed seed (4);

    Tail ring (block, 0.02f);
    setUp (ring, 400.0f, 64);
    ring.setFeedback (0.5f);
    ring.setMaximumDiffusorRange (200);
    letSoundIn (ring);

    // New lengths are asked for at once and applied by the ring at the fade's zero.
    const auto fadeLength = (int) std::floor (rate * 0.12);
    ring.setRingDelay (900.0f);
    ring.setDiffusorRange (128.0f);
    // The loop length takes the requested ring delay of 900 at once, even though the delays
    // themselves have not moved yet.
    EXPECT_FLOAT_EQ (ring.getLoopLength(), 900.0f + 64.0f) << "the loop length follows the request at once";

    Block b;
    int appliedAt = -1;

    // Runs past the fade's zero, with 64 single samples to spare.
    for (int n = 0; n < fadeLength + 64; ++n)
    {
        b.clear();
        b.data[0][0] = 0.25f;
        // One sample at a time, so the moment of the change can be seen.
        auto view = b.view().getSubBlock (0, 1);
        ring.processBlock (view);

        // The first sample at which the plain delay has moved to 900 is where the change was
        // applied.
        if (appliedAt < 0 && ring.getPlainDelay() == 900)
        {
            appliedAt = n;
            EXPECT_EQ (ring.getDiffusor().getRange(), 128);
            EXPECT_FLOAT_EQ (ring.getAppliedRingDelay(), 900.0f);
            EXPECT_TRUE (ring.isFading()) << "the feedback fades back in after the change";
        }

        if (appliedAt < 0)
        {
            EXPECT_EQ (ring.getPlainDelay(), 400) << "sample " << n;
            // The swept delay stays near 400 rather than jumping toward 900, so the modulated
            // delays hold back as well.
            EXPECT_LT (ring.getSweptDelay (1).samples, 410) << "the modulated lengths wait too, sample " << n;
            EXPECT_EQ (ring.getDiffusor().getRange(), 64) << "sample " << n;
        }
    }

    // The ramp reaches exactly zero on its last step.
    EXPECT_EQ (appliedAt, fadeLength - 1);
}

TEST (DiffusionRing, CancellingTheFadeBeforeZeroAppliesNothing)
{
    Tail ring (block, 0.02f);
    setUp (ring, 400.0f, 64);
    letSoundIn (ring);

    ring.setRingDelay (900.0f);

    // 5760 / 32 = 180 blocks of fade. The change is cancelled after 90, halfway down.
    const auto fadeBlocks = (int) std::floor (rate * 0.12) / (int) block;
    Block b;

    for (int n = 0; n < fadeBlocks / 2; ++n)
    {
        auto view = b.view();
        ring.processBlock (view);
    }

    ring.cancelLengthChange();

    // 720 further blocks, long past where the fade would have reached zero.
    for (int n = 0; n < 4 * fadeBlocks; ++n)
    {
        auto view = b.view();
        ring.processBlock (view);
    }

    EXPECT_EQ (ring.getPlainDelay(), 400);
    EXPECT_FLOAT_EQ (ring.getAppliedRingDelay(), 400.0f);
}

TEST (DiffusionRing, AFadeThatFindsNothingToChangeStillComesBack)
{
    Tail ring (block, 0.02f);
    setUp (ring, 400.0f, 64);
    letSoundIn (ring);

    // Turned away and back before the fade reaches zero: nothing is left to change there.
    ring.setRingDelay (900.0f);
    ring.setRingDelay (400.0f);
    EXPECT_TRUE (ring.isFading());

    // ceil(5760 / 32) = 180. Running 2 * 180 + 2 blocks leaves room for the fade to go down to
    // zero and come all the way back up.
    const auto fadeBlocks = (int) std::ceil (rate * 0.12 / (double) block);
    Block b;

    for (int n = 0; n < 2 * fadeBlocks + 2; ++n)
    {
        auto view = b.view();
        ring.processBlock (view);
    }

    EXPECT_FLOAT_EQ (ring.getFadeGain(), 1.0f);
    EXPECT_FALSE (ring.isFading());
}

TEST (DiffusionRing, DampingIntensityBlendsTheLowPassIntoTheFeedback)
{
    // Energy of the tail: a seeded ring with feedback 0.9 is filled with 20 blocks of noise, then
    // the squares of 200 silent blocks of output are summed.
    const auto tailEnergy = [] (float intensity, int corner)
    {
        RandomSource::ScopedFixedSeed seed (8);
        Tail ring (block, 0.02f);
        setUp (ring, 300.0f, 64);
        ring.setFeedback (0.9f);
        ring.setDampingIntensity (intensity);
        ring.setDampingCorner (corner);

        feedNoise (ring, 20);

        Block b;
        double sum = 0.0;

        for (int n = 0; n < 200; ++n)
        {
            b.clear();
            auto view = b.view();
            ring.processBlock (view);

            for (const auto& channel : b.data)
                for (auto v : channel)
                    sum += (double) v * v;
        }

        return sum;
    };

    // Undamped, the corner does not matter; fully damped, a low corner takes energy out.
    EXPECT_DOUBLE_EQ (tailEnergy (0.0f, 500), tailEnergy (0.0f, 15000));
    EXPECT_LT (tailEnergy (1.0f, 500), 0.5 * tailEnergy (1.0f, 15000));
    // At the same low corner, full intensity removes more energy than half.
    EXPECT_LT (tailEnergy (1.0f, 500), tailEnergy (0.5f, 500));
}

TEST (DiffusionRing, ModulationSweepsOnlyTheTwoFractionalDelays)
{
    struct Case { float intensity; float base; float depth; };
    // Each case gives a modulation intensity, a base ring delay and the LFO depth expected for
    // them. For example, 0.02 at 1000 samples gives 38, while 0.0005 gives no depth at all.
    const Case cases[] = { { 0.0f, 1000.0f, 0.0f }, { 0.0005f, 1000.0f, 0.0f }, { 0.02f, 1000.0f, 38.0f }, { 0.01f, 1500.0f, 28.0f } };

    for (const auto& c : cases)
    {
        Tail ring (block, 0.02f);
        // The intensity is set before setUp, and the depth is checked once the lengths are placed.
        ring.setModulationIntensity (c.intensity);
        setUp (ring, c.base, 64, 2000.0f);
        ring.setModulationRate (2.0f);

        EXPECT_FLOAT_EQ (ring.getSineLfo().getDepth(), c.depth);
        EXPECT_FLOAT_EQ (ring.getCosineLfo().getDepth(), c.depth);

        float lowest = 1.0e9f, highest = -1.0e9f;
        Block b;

        // 48000 / 32 = 1500 blocks, one second. At 2 Hz that is two full LFO cycles, so the whole
        // swing is seen.
        for (int n = 0; n < (int) (rate / block); ++n)
        {
            auto view = b.view();
            ring.processBlock (view);

            EXPECT_EQ (ring.getPlainDelay(), (int) c.base) << "the six plain ring delays stay put";

            const auto& d = ring.getSweptDelay (1);
            // The swept length is its whole samples plus its fraction.
            const auto length = (float) d.samples + d.fraction;
            lowest = std::min (lowest, length);
            highest = std::max (highest, length);
        }

        // The tolerance is 5% of the depth plus 0.01, so a depth of 0 must sweep by less than
        // 0.01.
        EXPECT_NEAR (highest - lowest, c.depth, 0.05f * c.depth + 0.01f) << "intensity " << c.intensity;
    }
}

//==============================================================================
TEST (EarlyReflectionRing, WithoutFeedbackItIsTheDiffusorAlone)
{
    RandomSource::ScopedFixedSeed seed (11);

    for (size_t input = 0; input < 8; ++input)
    {
        Early ring (block, 0.0354f);
        setUp (ring, 200.0f, 96);
        ring.setFeedback (0.0f);

        // No ring delay appears in the arrival: with feedback 0, the early ring's output is only
        // the diffusor's delay plus one sample.
        const auto arrival = ring.getDiffusor().getDelayTimes()[input] + 1;
        // The arrival must fall inside the 8 blocks (256 frames) rendered below.
        ASSERT_LT (arrival, (int) block * 8);

        expectOneArrival (ring, impulseResponse (ring, input, 8), input, arrival);
    }
}

TEST (EarlyReflectionRing, FeedbackRepeatsTheOutputAfterTheRingDelay)
{
    RandomSource::ScopedFixedSeed seed (12);

    Early ring (block, 0.0354f);
    setUp (ring, 150.0f, 64);
    ring.setFeedback (0.5f);
    // With damping off, the recirculated copy reaches the output unfiltered.
    ring.setDampingIntensity (0.0f);

    Block b;
    std::vector<float> out0;

    for (int n = 0; n < 30; ++n)
    {
        b.clear();

        if (n == 0)
            b.data[0][0] = 1.0f;

        auto view = b.view();
        ring.processBlock (view);
        out0.insert (out0.end(), b.data[0].begin(), b.data[0].end());
    }

    // Nothing reaches the output before the first diffusor arrival.
    const auto first = ring.getDiffusor().getDelayTimes()[0] + 1;

    for (int t = 0; t < first; ++t)
    {
        EXPECT_EQ (out0[(size_t) t], 0.0f);
    }

    // The recirculated copies come back one ring delay (plus one sample) later and
    // pass the diffusor again, so the second wave starts at first + 151 + the shortest diffusor delay.
    const auto shortest = *std::min_element (ring.getDiffusor().getDelayTimes().begin(), ring.getDiffusor().getDelayTimes().end()) + 1;
    // For example, a first arrival at 41 and a shortest diffusor path of 11 put the second wave at
    // 41 + 151 + 11 = 203.
    const auto second = first + 151 + shortest;

    for (int t = first + 1; t < second; ++t)
    {
        EXPECT_EQ (out0[(size_t) t], 0.0f) << "sample " << t;
    }

    double later = 0.0;

    for (size_t t = (size_t) second; t < out0.size(); ++t)
        later += std::abs (out0[t]);

    // Output after the second wave starts shows that the feedback did carry sound round the ring.
    EXPECT_GT (later, 0.1);
}

TEST (EarlyReflectionRing, DelayChangesWaitForTheFadeToReachZero)
{
    RandomSource::ScopedFixedSeed seed (13);

    Early ring (block, 0.0354f);
    setUp (ring, 300.0f, 64);
    ring.setFeedback (0.4f);
    letSoundIn (ring);

    // A fade of 0.08 s, which is 3840 samples at 48 kHz.
    const auto fadeLength = (int) std::floor (rate * 0.08);
    // A fractional request: the whole ring delay becomes 700, while the applied delay keeps the
    // full 700.5.
    ring.setRingDelay (700.5f);

    Block b;
    int appliedAt = -1;

    for (int n = 0; n < fadeLength + 32; ++n)
    {
        // One sample at a time, so the moment of the change can be seen.
        b.clear();
        auto view = b.view().getSubBlock (0, 1);
        ring.processBlock (view);

        if (appliedAt < 0 && ring.getWholeRingDelay() == 700)
            appliedAt = n;

        if (appliedAt < 0)
        {
            EXPECT_EQ (ring.getWholeRingDelay(), 300) << "sample " << n;
        }
    }

    // The change lands on the fade's last step, sample 3839.
    EXPECT_EQ (appliedAt, fadeLength - 1);

    EXPECT_EQ (ring.getWholeRingDelay(), 700);

    EXPECT_FLOAT_EQ (ring.getAppliedRingDelay(), 700.5f);
}

// A typed suite, so the same test body runs once for each ring type.
template <typename Ring>
class BothRings : public testing::Test {};

using RingTypes = testing::Types<Tail, Early>;
TYPED_TEST_SUITE (BothRings, RingTypes);

TYPED_TEST (BothRings, ResetSilencesTheRing)
{
    TypeParam ring (block, 0.02f);
    setUp (ring, 300.0f, 64);
    ring.setFeedback (0.9f);
    ring.setDampingIntensity (0.5f);

    // Only the tail ring is given a modulation intensity here, and if constexpr keeps the call out
    // of the early ring's build.
    if constexpr (std::is_same_v<TypeParam, Tail>)
        ring.setModulationIntensity (0.02f);

    feedNoise (ring, 100);
    // Reset comes after 100 blocks of noise at feedback 0.9, when the ring is full of sound.
    ring.reset();

    EXPECT_TRUE (outputIsSilent (ring, 100));
}

TEST (Rings, WhileSilentRequestedDelaysApplyAtOnce)
{
    // After a preparation or a reset nothing sounds, so nothing can click:
    // the first sound must meet the requested delays and a full feedback.
    Tail tail (block, 0.02f);
    setUp (tail, 400.0f, 64);
    // Requested while nothing sounds yet, so the delay and range must be applied in the very next
    // block.
    tail.setRingDelay (900.0f);
    tail.setDiffusorRange (32.0f);

    Early early (block, 0.0354f);
    setUp (early, 300.0f, 64);
    early.setRingDelay (700.0f);

    Block b;
    b.data[0][0] = 1.0f;
    auto view = b.view();
    tail.processBlock (view);
    EXPECT_EQ (tail.getPlainDelay(), 900);
    EXPECT_EQ (tail.getDiffusor().getRange(), 32);
    EXPECT_FALSE (tail.isFading());
    EXPECT_EQ (tail.getFadeGain(), 1.0f);
    // After the impulse the ring holds sound, so later requests have to wait for the fade.
    EXPECT_TRUE (tail.isHoldingSound());

    b.clear();
    b.data[0][0] = 1.0f;
    // `view` still points at b's channels, which now hold a fresh impulse for the early ring.
    early.processBlock (view);
    EXPECT_EQ (early.getWholeRingDelay(), 700);
    EXPECT_EQ (early.getFadeGain(), 1.0f);

    // Once sound is in, the next request waits for the fade again; a reset makes the ring silent.
    tail.setRingDelay (500.0f);
    b.clear();
    tail.processBlock (view);
    // Still 900, because the request for 500 now waits for the fade.
    EXPECT_EQ (tail.getPlainDelay(), 900);

    tail.reset();
    EXPECT_FALSE (tail.isHoldingSound());
    // After the reset the ring is silent again, so 500 applies within this block.
    tail.processBlock (view);
    EXPECT_EQ (tail.getPlainDelay(), 500);
}

//==============================================================================
/* The rings work in runs of samples; a run of one sample is the plain
   sample-by-sample order. Both must give the same output to the bit, through
   a length change (whose fade reaches zero inside a block), a decay and a
   damping-intensity glide and the swept delays. */
template <typename Ring>
std::vector<float> renderInRuns (Ring& ring, size_t samplesPerCall, int numBlocks)
{
    // Seed 11 gives the same noise for every rendering, whatever the run length.
    juce::Random random (11);
    std::vector<float> out;
    Block b;

    for (int n = 0; n < numBlocks; ++n)
    {
        for (auto& channel : b.data)
            for (auto& v : channel)
                v = random.nextFloat() - 0.5f;

        // At block 3, a length change and a damping-intensity glide begin. At block 5, a decay
        // change follows while the fade is still running.
        if (n == 3)
        {
            ring.setRingDelay (700.0f);
            ring.setDiffusorRange (96.0f);
            ring.setDampingIntensity (0.3f);
        }

        if (n == 5)
            ring.setFeedback (0.2f);

        // Every samplesPerCall used (32, 8, 2, 1) divides 32, so the sub-blocks tile the block
        // exactly.
        for (size_t start = 0; start < block; start += samplesPerCall)
        {
            auto view = b.view().getSubBlock (start, samplesPerCall);
            ring.processBlock (view);
        }

        for (const auto& channel : b.data)
            out.insert (out.end(), channel.begin(), channel.end());
    }

    return out;
}

TEST (Rings, RunsGiveWhatSampleBySampleGives)
{
    // 5760 / 32 = 180 blocks of fade. Rendering 540 blocks covers the change, its fade and well
    // beyond.
    const auto fadeBlocks = (int) (rate * 0.12) / (int) block;

    for (const auto callSize : { (size_t) 32, (size_t) 8, (size_t) 2 })
    {
        std::vector<float> tailRuns, tailSamples, earlyRuns, earlySamples;

        for (const auto perCall : { callSize, (size_t) 1 })
        {
            // The seed is set inside the loop, so the run rendering and the sample-by-sample
            // rendering get identical diffusors.
            RandomSource::ScopedFixedSeed seed (5);
            Tail tail (block, 0.05f);
            tail.setModulationIntensity (0.04f);
            setUp (tail, 400.0f, 64);
            tail.setMaximumDiffusorRange (200);
            tail.setFeedback (0.8f);
            tail.setModulationRate (3.0f);
            (perCall == 1 ? tailSamples : tailRuns) = renderInRuns (tail, perCall, 3 * fadeBlocks);

            Early early (block, 0.0354f);
            setUp (early, 300.0f, 48);
            early.setMaximumDiffusorRange (200);
            early.setFeedback (0.7f);
            (perCall == 1 ? earlySamples : earlyRuns) = renderInRuns (early, perCall, 3 * fadeBlocks);
        }

        ASSERT_EQ (tailRuns.size(), tailSamples.size());

        for (size_t i = 0; i < tailRuns.size(); ++i)
            ASSERT_EQ (tailRuns[i], tailSamples[i]) << "tail, " << callSize << " samples per call, sample " << i;

        for (size_t i = 0; i < earlyRuns.size(); ++i)
            ASSERT_EQ (earlyRuns[i], earlySamples[i]) << "early reflections, " << callSize << " samples per call, sample " << i;
    }
}

TEST (Rings, RunKernelsGiveTheSameBitsOnEveryPath)
{
    // Whatever instructions the machine has (the dispatching kernels take AVX
    // where it runs), the same bits as the four-lane code, for runs that fill
    // whole registers and runs that end in a remainder.
    juce::Random random (11);
    // Fills a vector with uniform values in [-1, 1).
    const auto fill = [&] (std::vector<float>& v) { for (auto& x : v) x = random.nextFloat() * 2.0f - 1.0f; };

    // 27, 5 and 1 leave remainders after any whole register; 32, 16 and 8 fill whole registers.
    for (const auto n : { 32, 27, 16, 8, 5, 1 })
    {
        std::vector<float> source (8 * 32), addend (8 * 32), frames (8 * 32), framesFourWide (8 * 32);
        std::vector<float> outA (8 * 32), outB (8 * 32);
        fill (source);
        fill (addend);

        std::array<const float*, 8> in {}, add {};
        std::array<float*, 8> a {}, b {};

        for (size_t c = 0; c < 8; ++c)
        {
            in[c] = source.data() + 32 * c;
            add[c] = addend.data() + 32 * c;
            a[c] = outA.data() + 32 * c;
            b[c] = outB.data() + 32 * c;
        }

        // Interleaves the channels into frames, so channel c of sample k lands at 8 * k + c, as
        // checked just below.
        framesFromChannels (in.data(), frames.data(), n);
        framesFromChannelsFourWide (in.data(), framesFourWide.data(), n);
        ASSERT_EQ (frames, framesFourWide) << "frames from channels, run of " << n;

        for (size_t k = 0; k < (size_t) n; ++k)
            for (size_t c = 0; c < 8; ++c)
                ASSERT_EQ (frames[8 * k + c], in[c][k]) << "frames from channels, run of " << n;

        // Runs both without addends and with one addend channel per output.
        for (const auto* addends : { (const float* const*) nullptr, (const float* const*) add.data() })
        {
            std::fill (outA.begin(), outA.end(), 0.0f);
            std::fill (outB.begin(), outB.end(), 0.0f);
            channelsFromFrames (frames.data(), a.data(), n, addends);
            channelsFromFramesFourWide (frames.data(), b.data(), n, addends);
            ASSERT_EQ (outA, outB) << "channels from frames, run of " << n;

            for (size_t k = 0; k < (size_t) n; ++k)
                for (size_t c = 0; c < 8; ++c)
                    ASSERT_EQ (outA[32 * c + k], in[c][k] + (addends != nullptr ? add[c][k] : 0.0f)) << n;
        }

        const std::array<float, 8> scales { 0.35f, -0.35f, 0.35f, 0.35f, -0.35f, 0.35f, -0.35f, -0.35f };
        // Mixes into `a` and `b`, which already hold the equal results of channelsFromFrames, so
        // both paths start from the same bits.
        DiffusorStep<float, 8>::mixRun (in.data(), a.data(), n, scales.data());
        DiffusorStep<float, 8>::mixRunFourWide (in.data(), b.data(), n, scales.data());
        ASSERT_EQ (outA, outB) << "diffusor mix, run of " << n;

        {
            // With the extra outputs: what the output held before, and the output scaled per sample.
            std::vector<float> runGains (32), previousA (8 * 32), previousB (8 * 32), scaledA (8 * 32), scaledB (8 * 32),
                               framesA (8 * 32), framesB (8 * 32);
            fill (runGains);
            auto heldA = outA;
            auto heldB = outB;
            std::array<float*, 8> pa {}, pb {};

            for (size_t c = 0; c < 8; ++c)
            {
                pa[c] = previousA.data() + 32 * c;
                pb[c] = previousB.data() + 32 * c;
            }

            const std::array<float, 8> otherScales { -0.35f, -0.35f, 0.35f, -0.35f, 0.35f, 0.35f, 0.35f, -0.35f };
            // The extra outputs, as checked below, receive what the output held before this mix,
            // and the new output interleaved and scaled by runGains per sample.
            DiffusorStep<float, 8>::mixRun (in.data(), a.data(), n, otherScales.data(), { pa.data(), scaledA.data(), runGains.data() });
            DiffusorStep<float, 8>::mixRunFourWide (in.data(), b.data(), n, otherScales.data(), { pb.data(), scaledB.data(), runGains.data() });
            ASSERT_EQ (outA, outB) << "diffusor mix with extra outputs, run of " << n;
            ASSERT_EQ (previousA, previousB) << "diffusor mix, previous output, run of " << n;
            ASSERT_EQ (scaledA, scaledB) << "diffusor mix, scaled frames, run of " << n;

            // With no previous-output pointer and no gains, the frames receive the new output
            // interleaved and unscaled.
            DiffusorStep<float, 8>::mixRun (in.data(), a.data(), n, otherScales.data(), { nullptr, framesA.data(), nullptr });
            DiffusorStep<float, 8>::mixRunFourWide (in.data(), b.data(), n, otherScales.data(), { nullptr, framesB.data(), nullptr });
            ASSERT_EQ (framesA, framesB) << "diffusor mix, frames, run of " << n;

            for (size_t c = 0; c < 8; ++c)
                for (size_t k = 0; k < (size_t) n; ++k)
                {
                    ASSERT_EQ (previousA[32 * c + k], heldA[32 * c + k]) << n;
                    ASSERT_EQ (scaledA[8 * k + c], outA[32 * c + k] * runGains[k]) << n;
                    ASSERT_EQ (framesA[8 * k + c], outA[32 * c + k]) << n;
                }
        }

        std::vector<float> intensities (32), gains (32);
        fill (intensities);
        fill (gains);

        // A zero input shows a filter's state as its output.
        const auto sameState = [] (DampingLowPass<float, 8> first, DampingLowPass<float, 8> second)
        {
            for (size_t c = 0; c < 8; ++c)
                if (first.processSample (c, 0.0f) != second.processSample (c, 0.0f))
                    return false;

            return true;
        };

        for (const auto* frameScales : { (const float*) nullptr, (const float*) gains.data() })
        {
            DampingLowPass<float, 8> one, other;
            // A first-order section with b0 = b1 = 0.3, a0 = 1 and a1 = -0.4. The same
            // coefficients on both filters allow a bit-for-bit comparison.
            one.setCoefficients (juce::dsp::IIR::Coefficients<float> (0.3f, 0.3f, 1.0f, -0.4f));
            other.setCoefficients (juce::dsp::IIR::Coefficients<float> (0.3f, 0.3f, 1.0f, -0.4f));
            auto x = source, y = source;

            for (int pass = 0; pass < 3; ++pass) // the state carries from run to run
            {
                one.blendRun (x.data(), intensities.data(), frameScales, n);
                // The four-wide path is given the same pointer for source and destination, so it
                // blends in place like blendRun.
                other.blendRunFourWide (y.data(), y.data(), intensities.data(), frameScales, n);
                ASSERT_EQ (x, y) << "damping blend, run of " << n << ", pass " << pass;
                ASSERT_TRUE (sameState (one, other)) << "damping state, run of " << n;
            }
        }

        {
            // From one place into another, as the early ring reads its history.
            DampingLowPass<float, 8> one, other;
            one.setCoefficients (juce::dsp::IIR::Coefficients<float> (0.2f, 0.2f, 1.0f, -0.6f));
            other.setCoefficients (juce::dsp::IIR::Coefficients<float> (0.2f, 0.2f, 1.0f, -0.6f));
            std::vector<float> x (8 * 32), y (8 * 32), z = source;
            // blendRunInto writes the blend into `x` and reads `source` without changing it; `z`
            // keeps a copy to prove that.
            one.blendRunInto (source.data(), x.data(), intensities.data(), n);
            other.blendRunFourWide (source.data(), y.data(), intensities.data(), nullptr, n);
            ASSERT_EQ (x, y) << "damping blend into another place, run of " << n;
            ASSERT_EQ (source, z) << "the source stays as it was";
            ASSERT_TRUE (sameState (one, other));
        }
    }
}

TEST (EarlyReflectionRing, AStereoInputSpreadInPlaceGivesWhatCopiesGive)
{
    // The ring reads the stereo input through eight pointers (even channels the
    // left, odd ones the right, the output written over the left and right
    // themselves) to the same bits as from eight copies, through a length change.
    RandomSource::ScopedFixedSeed seed (5); // the same diffusor delays and signs for both
    // Two rings, one fed eight copies and one fed eight pointers into a stereo pair.
    Early copied (block, 0.0354f), spread (block, 0.0354f);

    for (auto* ring : { &copied, &spread })
    {
        setUp (*ring, 300.0f, 48);
        ring->setMaximumDiffusorRange (200);
        ring->setFeedback (0.7f);
    }

    juce::Random random (3);

    for (int n = 0; n < 200; ++n)
    {
        if (n == 3)
            for (auto* ring : { &copied, &spread })
                ring->setRingDelay (500.0f);

        std::array<float, block> left {}, right {};

        for (size_t k = 0; k < block; ++k)
        {
            // 100 blocks of noise, then silence, so the later blocks compare only the
            // recirculating tail.
            left[k] = n < 100 ? random.nextFloat() - 0.5f : 0.0f;
            right[k] = n < 100 ? random.nextFloat() - 0.5f : 0.0f;
        }

        Block a;

        // The copied input: every even channel is the left signal and every odd channel the right.
        for (size_t c = 0; c < 8; ++c)
            a.data[c] = c % 2 == 0 ? left : right;

        auto copiedView = a.view();
        copied.processBlock (copiedView);

        Block b;
        b.data[0] = left;
        b.data[1] = right;
        std::array<const float*, 8> input {};

        for (size_t c = 0; c < 8; ++c)
            input[c] = b.channels[c % 2];

        auto spreadView = b.view();
        // The overload that takes separate input pointers reads from `input` and writes into
        // `spreadView`.
        spread.processBlock (input, spreadView);

        for (size_t c = 0; c < 8; ++c)
            for (size_t k = 0; k < block; ++k)
                ASSERT_EQ (a.data[c][k], b.data[c][k]) << "block " << n << ", channel " << c << ", sample " << k;
    }
}
