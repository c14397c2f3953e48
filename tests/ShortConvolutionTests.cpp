#include "dsp/ShortConvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 24000.0;

    juce::AudioBuffer<float> randomResponse (int channels, int length, int seed)
    {
        juce::AudioBuffer<float> r (channels, length);
        juce::Random random (seed);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                r.setSample (c, i, (random.nextFloat() - 0.5f) * std::exp (-4.0f * (float) i / (float) length));

        return r;
    }

    /** The response as the convolution uses it at the same rate: scaled so that the louder channel has energy 1/64. */
    std::vector<std::vector<double>> normalised (const juce::AudioBuffer<float>& r)
    {
        double loudest = 0.0;

        for (int c = 0; c < r.getNumChannels(); ++c)
        {
            double sum = 0.0;

            for (int i = 0; i < r.getNumSamples(); ++i)
                sum += (double) r.getSample (c, i) * r.getSample (c, i);

            loudest = std::max (loudest, sum);
        }

        std::vector<std::vector<double>> out ((size_t) r.getNumChannels());

        for (int c = 0; c < r.getNumChannels(); ++c)
            for (int i = 0; i < r.getNumSamples(); ++i)
                out[(size_t) c].push_back (r.getSample (c, i) * 0.125 / std::sqrt (loudest));

        return out;
    }

    /** Runs `input` through in blocks of `block`, channel by channel output. */
    std::vector<std::vector<float>> run (ShortConvolution& conv, std::vector<std::vector<float>> input, int block)
    {
        const auto length = (int) input[0].size();

        for (int start = 0; start < length; start += block)
        {
            const auto n = std::min (block, length - start);
            std::vector<float*> channels;

            for (auto& ch : input)
                channels.push_back (ch.data() + start);

            conv.process (channels.data(), (int) channels.size(), n);
        }

        return input;
    }

    std::vector<std::vector<float>> noise (int channels, int length, int seed)
    {
        juce::Random random (seed);
        std::vector<std::vector<float>> x ((size_t) channels, std::vector<float> ((size_t) length));

        for (auto& ch : x)
            for (auto& v : ch)
                v = random.nextFloat() * 2.0f - 1.0f;

        return x;
    }
}

TEST (ShortConvolution, MatchesTheDirectSumForEveryChannelAndBlockSize)
{
    // Lengths inside the first partition of 16 taps, on and either side of the
    // partition edges, and as long as the plate's; calls that end on, inside and
    // across partitions.
    for (const auto length : { 1, 7, 15, 16, 17, 32, 33, 64, 359, 601 })
    {
        for (const auto block : { 16, 5, 1, 37, 64 })
        {
            const auto response = randomResponse (2, length, length);
            ShortConvolution conv;
            conv.prepare (rate, 2, length);
            conv.loadResponse (response, rate, true);
            ASSERT_EQ (conv.getResponseLength(), length);

            const auto input = noise (2, 3000, 5);
            const auto output = run (conv, input, block);
            const auto h = normalised (response);

            for (size_t c = 0; c < 2; ++c)
            {
                for (size_t n = 0; n < input[c].size(); ++n)
                {
                    double expected = 0.0;

                    for (size_t k = 0; k < h[c].size() && k <= n; ++k)
                        expected += h[c][k] * input[c][n - k];

                    ASSERT_NEAR (output[c][n], expected, 2.0e-6) << "length " << length << ", block " << block << ", channel " << c << ", sample " << n;
                }
            }
        }
    }
}

TEST (ShortConvolution, TrimsQuietEndsAndResamplesToTheWorkingRate)
{
    juce::AudioBuffer<float> response (2, 400);
    response.clear();

    for (int i = 100; i < 300; ++i)
        response.setSample (i < 200 ? 0 : 1, i, 0.5f);

    response.setSample (0, 20, 1.0e-5f);  // below -80 dB: trimmed away
    response.setSample (1, 350, 1.0e-3f); // above: kept

    ShortConvolution conv;
    conv.prepare (rate, 2, 1000);
    conv.loadResponse (response, rate, true);
    EXPECT_EQ (conv.getResponseLength(), 251);

    // Declared at twice the working rate: half as many samples.
    conv.loadResponse (response, 2.0 * rate, true);
    EXPECT_EQ (conv.getResponseLength(), 126);

    // Mono takes the first channel only: the trimmed range ends with it.
    conv.loadResponse (response, rate, false);
    EXPECT_EQ (conv.getResponseLength(), 100);
}

TEST (ShortConvolution, ANewResponseWhileSoundRunsCrossfadesFromTheOld)
{
    const auto first = randomResponse (1, 200, 1);
    const auto second = randomResponse (1, 300, 2);
    const auto input = noise (1, 4000, 9);
    const auto fadeLength = (int) std::floor (rate * ShortConvolution::crossfadeSeconds);

    // On a partition edge and inside a partition, in calls of a partition and of a few samples.
    struct Case { int switchAt, block; };

    for (const auto [switchAt, block] : { Case { 1600, 16 }, Case { 1603, 16 }, Case { 1605, 5 }, Case { 1609, 3 } })
    {
        SCOPED_TRACE ("switch at " + std::to_string (switchAt) + ", calls of " + std::to_string (block));
        const auto render = [&, switchAt = switchAt, block = block] (const juce::AudioBuffer<float>* a, const juce::AudioBuffer<float>* b)
        {
            ShortConvolution conv;
            conv.prepare (rate, 1, 300);
            conv.loadResponse (*a, rate, false);
            auto head = std::vector<std::vector<float>> { std::vector<float> (input[0].begin(), input[0].begin() + switchAt) };
            auto tail = std::vector<std::vector<float>> { std::vector<float> (input[0].begin() + switchAt, input[0].end()) };
            auto out = run (conv, head, block)[0];

            if (b != nullptr)
                conv.loadResponse (*b, rate, false);

            const auto rest = run (conv, tail, block)[0];
            out.insert (out.end(), rest.begin(), rest.end());
            return out;
        };

        const auto onlyFirst = render (&first, nullptr);
        const auto onlySecond = render (&second, nullptr);
        const auto switched = render (&first, &second);

        for (int n = 0; n < (int) input[0].size(); ++n)
        {
            const auto i = (size_t) n;

            if (n < switchAt)
            {
                ASSERT_EQ (switched[i], onlyFirst[i]) << n;
            }
            else if (n >= switchAt + fadeLength)
            {
                ASSERT_NEAR (switched[i], onlySecond[i], 1.0e-6f) << n;
            }
            else
            {
                const auto oldWeight = 1.0f - (float) (n - switchAt + 1) / (float) fadeLength;
                ASSERT_NEAR (switched[i], oldWeight * onlyFirst[i] + (1.0f - oldWeight) * onlySecond[i], 1.0e-5f) << n;
            }
        }
    }
}

TEST (ShortConvolution, GivesTheSameBitsHoweverTheInputIsCut)
{
    // The first partition is summed in one order and the later ones are worked
    // out once per partition, so how a host cuts its blocks cannot change a bit.
    const auto response = randomResponse (2, 357, 3);
    const auto input = noise (2, 2000, 4);

    const auto render = [&] (int block)
    {
        ShortConvolution conv;
        conv.prepare (rate, 2, 357);
        conv.loadResponse (response, rate, true);
        return run (conv, input, block);
    };

    const auto reference = render (16);

    for (const auto block : { 1, 3, 5, 17, 64, 100 })
    {
        const auto output = render (block);

        for (size_t c = 0; c < 2; ++c)
            for (size_t n = 0; n < input[c].size(); ++n)
                ASSERT_EQ (output[c][n], reference[c][n]) << "block " << block << ", channel " << c << ", sample " << n;
    }
}

TEST (ShortConvolution, MonoInputToAStereoConvolutionLeavesTheSecondHistorySilent)
{
    // A call with one channel feeds the second with silence: stereo again later,
    // the second channel hears only what came after.
    const auto response = randomResponse (2, 100, 8);
    const auto input = noise (2, 400, 6);

    ShortConvolution conv;
    conv.prepare (rate, 2, 100);
    conv.loadResponse (response, rate, true);
    auto first = std::vector<std::vector<float>> { std::vector<float> (input[0].begin(), input[0].begin() + 200) };
    run (conv, first, 16);
    auto rest = std::vector<std::vector<float>> { std::vector<float> (input[0].begin() + 200, input[0].end()),
                                                  std::vector<float> (input[1].begin() + 200, input[1].end()) };
    const auto output = run (conv, rest, 16);
    const auto h = normalised (response);

    for (size_t n = 0; n < 200; ++n)
    {
        double expected = 0.0;

        for (size_t k = 0; k < h[1].size() && k <= n; ++k)
            expected += h[1][k] * input[1][200 + n - k];

        ASSERT_NEAR (output[1][n], expected, 2.0e-6) << n;
    }
}

TEST (ShortConvolution, ANormalisedGainCarriesOverToOtherWorkingRates)
{
    // Two decaying tones, recorded at 48 kHz: a response every rate here can hold.
    constexpr double recordedRate = 48000.0;
    juce::AudioBuffer<float> response (1, 480);

    for (int i = 0; i < response.getNumSamples(); ++i)
    {
        const auto t = (double) i / recordedRate;
        response.setSample (0, i, (float) (std::exp (-500.0 * t) * (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * t)
                                                                  + std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t))));
    }

    // Steady-state gain in dB for a sine, at a working rate, normalised at `levelRate` (0: at the working rate).
    auto gainDb = [&] (double workingRate, double levelRate, double hz)
    {
        ShortConvolution conv;
        conv.prepare (workingRate, 1, (int) std::ceil (0.011 * workingRate), levelRate);
        conv.loadResponse (response, recordedRate, false);

        const auto length = (int) (0.1 * workingRate);
        std::vector<std::vector<float>> input (1, std::vector<float> ((size_t) length));

        for (int i = 0; i < length; ++i)
            input[0][(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / workingRate);

        const auto output = run (conv, input, 64);
        double in = 0.0, out = 0.0;

        for (auto i = (size_t) length / 2; i < (size_t) length; ++i)
        {
            in += (double) input[0][i] * input[0][i];
            out += (double) output[0][i] * output[0][i];
        }

        return 10.0 * std::log10 (out / in);
    };

    for (const auto hz : { 1000.0, 3000.0 })
    {
        const auto reference = gainDb (rate, rate, hz);

        for (const auto workingRate : { 2.0 * rate, 4.0 * rate, 8.0 * rate })
            EXPECT_NEAR (gainDb (workingRate, rate, hz), reference, 0.25) << hz << " Hz at " << workingRate;

        // Normalised afresh at eight times the rate, the same response would be 9 dB louder.
        EXPECT_NEAR (gainDb (8.0 * rate, 0.0, hz) - reference, 9.0, 0.5) << hz << " Hz";
    }
}
