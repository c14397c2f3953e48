/*
 * Checks RealFft32 against a double-precision DFT. The forward transform must give twice each DFT
 * bin in a packed layout, and the inverse must rebuild samples from that layout with no scaling.
 * Two spectrum-product routines must sum complex bin products over partitions. In the packed
 * layout, place 0 holds real DC and place 16 holds real Nyquist; for bins 1 to 15 the real part
 * sits at k and the imaginary part at 16 + k. Forward followed by inverse therefore scales a
 * signal by 2 × 32 = 64.
 */
#include "dsp/RealFft32.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
    // Fills one block of RealFft32::size values drawn uniformly from [-1, 1). The same seed always
    // gives the same block, so a failure repeats exactly. The inverse test also uses such a block
    // directly as a packed spectrum.
    std::vector<float> randomSignal (unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> x (RealFft32::size);

        for (auto& v : x)
            v = uniform (generator);

        return x;
    }

    /** Bin k of the plain DFT, in double precision. */
    std::complex<double> dft (const std::vector<float>& x, int k)
    {
        // Sums x[n]·e^(−2πi·nk/size) over every sample with no scaling. For a constant 0.5, bin 0
        // is 32 × 0.5 = 16, so the forward transform must give 32 there.
        std::complex<double> sum;

        for (int n = 0; n < RealFft32::size; ++n)
            sum += (double) x[(size_t) n] * std::polar (1.0, -2.0 * 3.14159265358979323846 * n * k / RealFft32::size);

        return sum;
    }
}

TEST (RealFft32, ForwardGivesTwiceTheDftWithTheNyquistBinBesideTheDc)
{
    const RealFft32 fft;
    std::vector<std::vector<float>> signals;

    // Four random signals from seeds 1 to 4, then impulses at 0, 5, …, 30, a constant and an
    // alternating sign, all checked against the same reference.
    for (unsigned seed = 1; seed <= 4; ++seed)
        signals.push_back (randomSignal (seed));

    // Single impulses reach every twiddle alone; a constant and an alternating sign are the two real bins.
    for (int at = 0; at < RealFft32::size; at += 5)
    {
        std::vector<float> impulse (RealFft32::size, 0.0f);
        impulse[(size_t) at] = 1.0f;
        signals.push_back (impulse);
    }

    signals.push_back (std::vector<float> (RealFft32::size, 0.5f));
    std::vector<float> alternating (RealFft32::size);

    for (size_t n = 0; n < alternating.size(); ++n)
        alternating[n] = n % 2 == 0 ? 1.0f : -1.0f;

    signals.push_back (alternating);

    for (size_t s = 0; s < signals.size(); ++s)
    {
        std::vector<float> spectrum (RealFft32::size);
        fft.forward (signals[s].data(), spectrum.data());

        for (int k = 0; k <= 16; ++k)
        {
            const auto expected = 2.0 * dft (signals[s], k);
            // Bins 0 and 16 have no imaginary slot. For a real input their true imaginary part is
            // zero, so zero is what gets compared.
            const auto got = k == 0    ? std::complex<double> (spectrum[0], 0.0)
                           : k == 16   ? std::complex<double> (spectrum[16], 0.0)
                                       : std::complex<double> (spectrum[(size_t) k], spectrum[(size_t) (16 + k)]);
            // A tolerance of 2e-5 holds even for the largest value here: 2 × 32 = 64 in the
            // alternating signal's Nyquist bin.
            ASSERT_NEAR (got.real(), expected.real(), 2.0e-5) << "signal " << s << ", bin " << k;
            ASSERT_NEAR (got.imag(), expected.imag(), 2.0e-5) << "signal " << s << ", bin " << k;
        }
    }
}

TEST (RealFft32, InverseGivesThirtyTwoTimesTheSignalOfASpectrum)
{
    const RealFft32 fft;

    for (unsigned seed = 10; seed < 14; ++seed)
    {
        // A spectrum made up directly: real DC and Nyquist bins, any complex bins between.
        const auto packed = randomSignal (seed);
        std::vector<float> samples (RealFft32::size);
        fft.inverse (packed.data(), samples.data());

        for (int n = 0; n < RealFft32::size; ++n)
        {
            // DC counts once, and Nyquist alternates with the sample's parity; at n = 3, for
            // example, it adds −packed[16].
            double expected = packed[0] + (n % 2 == 0 ? 1.0 : -1.0) * packed[16];

            for (int k = 1; k < 16; ++k)
            {
                const std::complex<double> bin (packed[(size_t) k], packed[(size_t) (16 + k)]);
                // Each of bins 1 to 15 counts twice, for itself and for its conjugate mirror among
                // bins 17 to 31. Hence 2·Re(bin·e^(+2πi·nk/size)), with no 1/size factor.
                expected += 2.0 * (bin * std::polar (1.0, 2.0 * 3.14159265358979323846 * n * k / RealFft32::size)).real();
            }

            ASSERT_NEAR (samples[(size_t) n], expected, 1.0e-4) << "seed " << seed << ", sample " << n;
        }

        // And a round trip: 64 times the input.
        const auto x = randomSignal (seed + 100);
        std::vector<float> spectrum (RealFft32::size), back (RealFft32::size);
        // Forward doubles the DFT and inverse multiplies by 32, which is why the next check
        // expects 64·x[n].
        fft.forward (x.data(), spectrum.data());
        fft.inverse (spectrum.data(), back.data());

        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (back[n], 64.0f * x[n], 1.0e-4f) << n;
    }
}

TEST (RealFft32, SpectrumProductsSumEveryBinAlikeOnEveryPath)
{
    // Random packed spectra, as many pairs as a plate response has partitions.
    for (const auto count : { 1, 2, 29, 36 })
    {
        std::vector<float> x, h;

        // Each partition gets a block of multiplierSize floats, filled by multiplierLayout from
        // h's packed spectrum. x stays packed and contiguous, one block of size floats per
        // partition.
        std::vector<float> multipliers ((size_t) (count * multiplierSize));

        for (int p = 0; p < count; ++p)
        {
            const auto a = randomSignal (200u + (unsigned) p), b = randomSignal (500u + (unsigned) p);
            x.insert (x.end(), a.begin(), a.end());
            h.insert (h.end(), b.begin(), b.end());
            multiplierLayout (b.data(), multipliers.data() + p * multiplierSize);
        }

        std::vector<float> product (RealFft32::size), fourWide (RealFft32::size);
        // Both routines read count partitions and write a single packed product spectrum.
        accumulateSpectrumProducts (x.data(), multipliers.data(), count, product.data());
        // The four-wide result is compared with the plain one value for value further down, with
        // no tolerance, so the two must produce identical floats.
        accumulateSpectrumProductsFourWide (x.data(), multipliers.data(), count, fourWide.data());

        for (int k = 0; k < 16; ++k)
        {
            double re = 0.0, im = 0.0;

            for (int p = 0; p < count; ++p)
            {
                const auto* xs = x.data() + p * RealFft32::size;
                const auto* hs = h.data() + p * RealFft32::size;

                // Places 0 and 16 each hold a real-only bin. The product therefore keeps DC·DC in
                // slot 0 and Nyquist·Nyquist in slot 16, rather than a complex product.
                if (k == 0)
                {
                    re += (double) xs[0] * hs[0];   // DC
                    im += (double) xs[16] * hs[16]; // Nyquist
                }
                else
                {
                    // (a + bi)(c + di) = (ac − bd) + (ad + bc)i, summed over all partitions in
                    // double precision as the reference.
                    re += (double) xs[k] * hs[k] - (double) xs[16 + k] * hs[16 + k];
                    im += (double) xs[k] * hs[16 + k] + (double) xs[16 + k] * hs[k];
                }
            }

            ASSERT_NEAR (product[(size_t) k], re, 1.0e-4) << count << " pairs, bin " << k;
            ASSERT_NEAR (product[(size_t) (16 + k)], im, 1.0e-4) << count << " pairs, bin " << k;
        }

        // Whatever instructions the machine has, the same bits.
        for (size_t i = 0; i < product.size(); ++i)
            ASSERT_EQ (product[i], fourWide[i]) << count << " pairs, place " << i;
    }
}
