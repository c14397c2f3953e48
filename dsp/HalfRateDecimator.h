#pragma once

#include "PolyphaseSum.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numeric>
#include <type_traits>
#include <vector>

/** Halves the sample rate without folding what lies above the new Nyquist
    frequency back into the band: a linear-phase low-pass (Kaiser-windowed
    sinc, 70 dB stop band) computed only for the samples that are kept.

    The pass band reaches 10 kHz at 44.1 and 48 kHz and the stop band starts
    at 12 kHz (at higher rates the band edges sit at 5/6 of and at a quarter
    of the rate), so everything below 10 kHz passes untouched while tones
    above 12 kHz are gone before they can fold down. The filter delays by
    half its length, about 1 ms.

    It runs as two polyphase branches: the even taps on the even input samples
    and the odd taps on the odd ones, each a run of outputs at a time (one
    coefficient times consecutive samples per vector operation).
*/
template <typename SampleType, size_t maxChannels = 2>
class HalfRateDecimator
{
public:
    static constexpr double stopBandDb = 70.0;

    /** Designs the filter for a sample rate; allocates. */
    void prepare (double sampleRate)
    {
        const auto stopHz = std::max (sampleRate * 0.25, std::min (12000.0, sampleRate * 0.2721));
        const auto passHz = stopHz * 5.0 / 6.0;
        const auto transition = juce::MathConstants<double>::twoPi * (stopHz - passHz) / sampleRate;

        // Kaiser's estimates of length and shape for the stop band wanted.
        auto length = (int) std::ceil ((stopBandDb - 8.0) / (2.285 * transition)) + 1;
        length |= 1; // odd: a whole-sample delay
        const auto beta = 0.1102 * (stopBandDb - 8.7);

        // The framework's Kaiser-windowed sinc at that length and shape, scaled to unity gain at DC.
        const auto design = juce::dsp::FilterDesign<double>::designFIRLowpassWindowMethod (
            0.5 * (passHz + stopHz), sampleRate, (size_t) length - 1, juce::dsp::WindowingFunction<double>::kaiser, beta);
        const auto* taps = design->getRawCoefficients();
        const auto sum = std::accumulate (taps, taps + length, 0.0);

        coefficients.resize ((size_t) length);

        for (size_t i = 0; i < (size_t) length; ++i)
            coefficients[i] = (SampleType) (taps[i] / sum);

        numTaps = (size_t) length;
        evenTaps.clear();
        oddTaps.clear();

        for (size_t i = 0; i < numTaps; ++i)
            (i % 2 == 0 ? evenTaps : oddTaps).push_back (coefficients[i]);

        // The even branch reaches furthest back; the odd one a sample less.
        historyLength = evenTaps.size();

        for (auto& branch : evens)
            branch.assign (historyLength + chunkLength, SampleType (0));

        for (auto& branch : odds)
            branch.assign (historyLength + chunkLength, SampleType (0));

        reset();
    }

    void reset() noexcept
    {
        for (auto& branch : evens)
            std::fill (branch.begin(), branch.end(), SampleType (0));

        for (auto& branch : odds)
            std::fill (branch.begin(), branch.end(), SampleType (0));

        positions.fill (historyLength);
    }

    /** Reads 2 * numOutputs samples of one channel and writes every second
        filtered one: output k is the filter's output at input 2k. */
    void process (size_t channel, const SampleType* input, SampleType* output, size_t numOutputs) noexcept
    {
        processChannels ({ channel, channel }, 1, { input, input }, { output, output }, numOutputs);
    }

    /** The same for channels 0 and 1 at once (the same outputs as one at a time). */
    void processStereo (const SampleType* left, const SampleType* right, SampleType* outLeft, SampleType* outRight, size_t numOutputs) noexcept
    {
        if (positions[0] != positions[1])
        {
            // Histories fed apart until now: keep them apart.
            process (0, left, outLeft, numOutputs);
            process (1, right, outRight, numOutputs);
            return;
        }

        processChannels ({ 0, 1 }, 2, { left, right }, { outLeft, outRight }, numOutputs);
    }

    size_t getLength() const noexcept { return numTaps; }

    /** The filter's taps, for checks. */
    const std::vector<SampleType>& getCoefficients() const noexcept { return coefficients; }

    /** Gain in dB of the filter at a frequency, for checks. */
    double responseDb (double hz, double sampleRate) const
    {
        std::complex<double> sum;

        for (size_t i = 0; i < coefficients.size(); ++i)
            sum += (double) coefficients[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);

        return 20.0 * std::log10 (std::max (std::abs (sum), 1.0e-15));
    }

private:
    void processChannels (std::array<size_t, 2> channels, size_t count, std::array<const SampleType*, 2> inputs,
                          std::array<SampleType*, 2> outputs, size_t numOutputs) noexcept
    {
        static_assert (std::is_same_v<SampleType, float>, "the vector sums are over floats");

        auto write = positions[channels[0]];

        for (size_t done = 0; done < numOutputs;)
        {
            if (write == historyLength + chunkLength)
            {
                // Keep what the filter still reaches, at the front.
                for (size_t c = 0; c < count; ++c)
                {
                    auto& e = evens[channels[c]];
                    auto& o = odds[channels[c]];
                    std::copy (e.end() - (std::ptrdiff_t) historyLength, e.end(), e.begin());
                    std::copy (o.end() - (std::ptrdiff_t) historyLength, o.end(), o.begin());
                }

                write = historyLength;
            }

            const auto n = std::min (numOutputs - done, historyLength + chunkLength - write);

            for (size_t c = 0; c < count; ++c)
                splitPhases (inputs[c] + 2 * done, evens[channels[c]].data() + write, odds[channels[c]].data() + write, n);

            const auto* e0 = evens[channels[0]].data() + write;
            const auto* o0 = odds[channels[0]].data() + write;

            if (count == 2)
                polyphaseSumStereo (evenTaps.data(), (int) evenTaps.size(), oddTaps.data(), (int) oddTaps.size(), e0, o0,
                                    evens[channels[1]].data() + write, odds[channels[1]].data() + write,
                                    outputs[0] + done, outputs[1] + done, (int) n);
            else
                polyphaseSum (evenTaps.data(), (int) evenTaps.size(), oddTaps.data(), (int) oddTaps.size(), e0, o0, outputs[0] + done, (int) n);

            write += n;
            done += n;
        }

        for (size_t c = 0; c < count; ++c)
            positions[channels[c]] = write;
    }

    /** The even and the odd samples of 2n. */
    static void splitPhases (const float* input, float* even, float* odd, size_t n) noexcept
    {
        size_t k = 0;

        for (; k + 4 <= n; k += 4)
        {
            const auto a = SimdFloat4::load (input + 2 * k), b = SimdFloat4::load (input + 2 * k + 4);
            evenLanes (a, b).store (even + k);
            oddLanes (a, b).store (odd + k);
        }

        for (; k < n; ++k)
        {
            even[k] = input[2 * k];
            odd[k] = input[2 * k + 1];
        }
    }

    static constexpr size_t chunkLength = 256; // outputs taken before the branches' histories are moved back

    std::vector<SampleType> coefficients, evenTaps, oddTaps;
    size_t numTaps = 0, historyLength = 0;
    std::array<std::vector<SampleType>, maxChannels> evens, odds; // each channel's input, split by phase
    std::array<size_t, maxChannels> positions {};
};
