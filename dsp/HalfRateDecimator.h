#pragma once

#include "DotProduct.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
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
        const auto cutoff = 0.5 * (passHz + stopHz) / sampleRate;
        const auto middle = (double) (length - 1) / 2.0;

        coefficients.assign ((size_t) length, SampleType (0));
        double sum = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto t = (double) i - middle;
            const auto sinc = t == 0.0 ? 2.0 * cutoff : std::sin (juce::MathConstants<double>::twoPi * cutoff * t) / (juce::MathConstants<double>::pi * t);
            const auto r = t / middle;
            const auto window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            const auto h = sinc * window;
            coefficients[(size_t) i] = (SampleType) h;
            sum += h;
        }

        for (auto& c : coefficients)
            c = (SampleType) ((double) c / sum);

        // Zeros to a multiple of four taps, for the vector sum; the history
        // holds every sample twice plus the few that the padding reads.
        numTaps = (size_t) length;
        coefficients.resize ((numTaps + 3) / 4 * 4, SampleType (0));

        for (auto& h : history)
            h.assign (2 * numTaps + 4, SampleType (0));

        reset();
    }

    void reset() noexcept
    {
        for (auto& h : history)
            std::fill (h.begin(), h.end(), SampleType (0));

        positions.fill (0);
    }

    /** Reads 2 * numOutputs samples of one channel and writes every second
        filtered one. */
    void process (size_t channel, const SampleType* input, SampleType* output, size_t numOutputs) noexcept
    {
        static_assert (std::is_same_v<SampleType, float>, "the vector sum is over floats");

        const auto length = numTaps;
        auto& h = history[channel];
        auto write = positions[channel];

        for (size_t k = 0; k < numOutputs; ++k)
        {
            for (size_t j = 0; j < 2; ++j)
            {
                // Each sample is stored twice, so that the newest `length` are always contiguous.
                write = write == 0 ? length - 1 : write - 1;
                h[write] = h[write + length] = input[2 * k + j];

                if (j == 0)
                    output[k] = dotProduct (coefficients.data(), h.data() + write, (int) coefficients.size());
            }
        }

        positions[channel] = write;
    }

    size_t getLength() const noexcept { return numTaps; }

    /** Gain in dB of the filter at a frequency, for checks. */
    double responseDb (double hz, double sampleRate) const
    {
        std::complex<double> sum;

        for (size_t i = 0; i < numTaps; ++i)
            sum += (double) coefficients[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);

        return 20.0 * std::log10 (std::max (std::abs (sum), 1.0e-15));
    }

private:
    static double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;

        for (int k = 1; k < 50; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }

        return sum;
    }

    std::vector<SampleType> coefficients; // padded with zeros to a multiple of four
    size_t numTaps = 0;
    std::array<std::vector<SampleType>, maxChannels> history;
    std::array<size_t, maxChannels> positions {};
};
