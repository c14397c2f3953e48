#pragma once

#include "DotProduct.h"
#include "SimdFloat4.h"

#include <array>
#include <cmath>

/** A 32-point real FFT and its inverse, for the partitions of a short
    convolution: small enough to live in registers, with no allocation and no
    tables beyond its own few twiddles.

    The 32 real samples are taken as 16 complex ones (even samples real, odd
    imaginary), transformed by a 16-point FFT done as a 4 x 4 matrix (four-point
    transforms across registers, twiddles, a transpose, four-point transforms
    again, which leaves the result in natural order), and split into the real
    signal's spectrum.

    A spectrum is 32 floats: the real parts of bins 0 to 15, then their
    imaginary parts, with the Nyquist bin's (real) value in the place of bin 0's
    imaginary part, which is always zero. Neither direction scales: `forward`
    gives twice the spectrum and `inverse` 32 times the signal, so a round trip
    gives 64 times the input (fold the factor into one of the spectra).
*/
class RealFft32
{
public:
    static constexpr int size = 32;

    RealFft32()
    {
        const auto pi = 3.14159265358979323846;

        for (int k2 = 0; k2 < 4; ++k2)
        {
            for (int n1 = 0; n1 < 4; ++n1)
            {
                const auto angle = 2.0 * pi * n1 * k2 / 16.0;
                innerCos[(size_t) k2][(size_t) n1] = (float) std::cos (angle);
                innerSin[(size_t) k2][(size_t) n1] = (float) -std::sin (angle);
            }
        }

        for (int k = 0; k < 16; ++k)
        {
            const auto angle = 2.0 * pi * k / 32.0;
            outerCos[(size_t) k] = (float) std::cos (angle);
            outerSin[(size_t) k] = (float) -std::sin (angle);
        }
    }

    /** Spectrum (twice the DFT) of 32 samples; `spectrum` must not overlap `samples`. */
    LUMO_INLINE_BODY void forward (const float* samples, float* spectrum) const noexcept
    {
        // Even samples as the real parts, odd ones as the imaginary parts.
        SimdFloat4 re[4], im[4];

        for (int row = 0; row < 4; ++row)
        {
            const auto a = SimdFloat4::load (samples + 8 * row), b = SimdFloat4::load (samples + 8 * row + 4);
            re[row] = evenLanes (a, b);
            im[row] = oddLanes (a, b);
        }

        fft16<false> (re, im);

        // Bin k from Z[k] and Z[16 - k]: E = Z + conj R, D = Z - conj R, X = E - i W D.
        const auto firstRe = firstLane (re[0]), firstIm = firstLane (im[0]);

        for (int j = 0; j < 4; ++j)
        {
            const auto rRe = firstThenReversed (re[(4 - j) & 3], re[3 - j]);
            const auto rIm = firstThenReversed (im[(4 - j) & 3], im[3 - j]);
            const auto eRe = re[j] + rRe, eIm = im[j] - rIm;
            const auto dRe = re[j] - rRe, dIm = im[j] + rIm;
            const auto wRe = SimdFloat4::load (outerCos.data() + 4 * j), wIm = SimdFloat4::load (outerSin.data() + 4 * j);
            auto xRe = eRe + wRe * dIm + wIm * dRe;
            auto xIm = eIm - wRe * dRe + wIm * dIm;

            if (j == 0)
                xIm = withFirstLane (xIm, 2.0f * (firstRe - firstIm)); // the Nyquist bin

            xRe.store (spectrum + 4 * j);
            xIm.store (spectrum + 16 + 4 * j);
        }
    }

    /** 32 times the signal whose DFT is `spectrum`; `samples` must not overlap `spectrum`. */
    LUMO_INLINE_BODY void inverse (const float* spectrum, float* samples) const noexcept
    {
        SimdFloat4 xRe[4], xIm[4], re[4], im[4];

        for (int j = 0; j < 4; ++j)
        {
            xRe[j] = SimdFloat4::load (spectrum + 4 * j);
            xIm[j] = SimdFloat4::load (spectrum + 16 + 4 * j);
        }

        const auto nyquist = firstLane (xIm[0]);
        xIm[0] = withFirstLane (xIm[0], 0.0f);

        // Back to the 16 complex values: Z = E + i conj (W) D, from bins k and 16 - k.
        for (int j = 0; j < 4; ++j)
        {
            auto rRe = firstThenReversed (xRe[(4 - j) & 3], xRe[3 - j]);
            auto rIm = firstThenReversed (xIm[(4 - j) & 3], xIm[3 - j]);

            if (j == 0)
            {
                // Bin 16 is the Nyquist bin, real.
                rRe = withFirstLane (rRe, nyquist);
                rIm = withFirstLane (rIm, 0.0f);
            }

            const auto eRe = xRe[j] + rRe, eIm = xIm[j] - rIm;
            const auto dRe = xRe[j] - rRe, dIm = xIm[j] + rIm;
            const auto wRe = SimdFloat4::load (outerCos.data() + 4 * j), wIm = SimdFloat4::load (outerSin.data() + 4 * j);
            const auto oRe = dRe * wRe + dIm * wIm;
            const auto oIm = dIm * wRe - dRe * wIm;
            re[j] = eRe - oIm;
            im[j] = eIm + oRe;
        }

        fft16<true> (re, im);

        for (int row = 0; row < 4; ++row)
        {
            interleaveLow (re[row], im[row]).store (samples + 8 * row);
            interleaveHigh (re[row], im[row]).store (samples + 8 * row + 4);
        }
    }

private:
    /** Four-point transforms across the four registers (lane by lane). */
    template <bool inverse>
    static LUMO_INLINE_BODY void fft4 (SimdFloat4* re, SimdFloat4* im) noexcept
    {
        const auto aRe = re[0] + re[2], aIm = im[0] + im[2];
        const auto bRe = re[0] - re[2], bIm = im[0] - im[2];
        const auto cRe = re[1] + re[3], cIm = im[1] + im[3];
        const auto dRe = re[1] - re[3], dIm = im[1] - im[3];

        re[0] = aRe + cRe;
        im[0] = aIm + cIm;
        re[2] = aRe - cRe;
        im[2] = aIm - cIm;

        // Bins 1 and 3 take d times -i (forward) or +i (inverse).
        if constexpr (inverse)
        {
            re[1] = bRe - dIm;
            im[1] = bIm + dRe;
            re[3] = bRe + dIm;
            im[3] = bIm - dRe;
        }
        else
        {
            re[1] = bRe + dIm;
            im[1] = bIm - dRe;
            re[3] = bRe - dIm;
            im[3] = bIm + dRe;
        }
    }

    /** 16-point complex FFT, element 4 * row + lane, in natural order in and out. */
    template <bool inverse>
    LUMO_INLINE_BODY void fft16 (SimdFloat4* re, SimdFloat4* im) const noexcept
    {
        fft4<inverse> (re, im);

        for (int k2 = 1; k2 < 4; ++k2)
        {
            const auto c = SimdFloat4::load (innerCos[(size_t) k2].data());
            const auto s = SimdFloat4::load (innerSin[(size_t) k2].data());
            const auto r = re[k2], i = im[k2];

            if constexpr (inverse)
            {
                re[k2] = r * c + i * s;
                im[k2] = i * c - r * s;
            }
            else
            {
                re[k2] = r * c - i * s;
                im[k2] = r * s + i * c;
            }
        }

        transpose4 (re[0], re[1], re[2], re[3]);
        transpose4 (im[0], im[1], im[2], im[3]);
        fft4<inverse> (re, im);
    }

    std::array<std::array<float, 4>, 4> innerCos {}, innerSin {}; // W16^(n1 k2), forward sign
    std::array<float, 16> outerCos {}, outerSin {};                // W32^k, forward sign
};

/** A spectrum laid out as the multiplier of `accumulateSpectrumProducts`:
    four runs of 16 (A, B, C, D) such that each bin of the product is
    (x.re A - x.im B) + i (x.re C + x.im D). For bins 1 to 15 that is the
    complex product (A = D = re, B = C = im); in the place of bin 0, which holds
    the DC value as its real part and the Nyquist value as its imaginary part,
    it multiplies each by its own (A = DC, D = Nyquist, B = C = 0). */
inline void multiplierLayout (const float* spectrum, float* multiplier) noexcept
{
    for (int k = 0; k < 16; ++k)
    {
        multiplier[k] = spectrum[k];
        multiplier[16 + k] = k == 0 ? 0.0f : spectrum[16 + k];
        multiplier[32 + k] = k == 0 ? 0.0f : spectrum[16 + k];
        multiplier[48 + k] = spectrum[k == 0 ? 16 : k];
    }
}

inline constexpr int multiplierSize = 2 * RealFft32::size;

#if LUMO_SIMD_AVX_DISPATCH
/** `accumulateSpectrumProducts` eight bins at a time: per bin the same
    multiplies and adds in the same order, so the same bits. */
__attribute__ ((target ("avx"))) inline void accumulateSpectrumProductsAvx (const float* x, const float* h, int count, float* product) noexcept
{
    auto re0 = _mm256_setzero_ps(), re1 = _mm256_setzero_ps(), im0 = _mm256_setzero_ps(), im1 = _mm256_setzero_ps();

    for (int p = 0; p < count; ++p, x += RealFft32::size, h += multiplierSize)
    {
        const auto xRe0 = _mm256_loadu_ps (x), xRe1 = _mm256_loadu_ps (x + 8);
        const auto xIm0 = _mm256_loadu_ps (x + 16), xIm1 = _mm256_loadu_ps (x + 24);

        re0 = _mm256_add_ps (re0, _mm256_sub_ps (_mm256_mul_ps (xRe0, _mm256_loadu_ps (h)), _mm256_mul_ps (xIm0, _mm256_loadu_ps (h + 16))));
        re1 = _mm256_add_ps (re1, _mm256_sub_ps (_mm256_mul_ps (xRe1, _mm256_loadu_ps (h + 8)), _mm256_mul_ps (xIm1, _mm256_loadu_ps (h + 24))));
        im0 = _mm256_add_ps (im0, _mm256_add_ps (_mm256_mul_ps (xRe0, _mm256_loadu_ps (h + 32)), _mm256_mul_ps (xIm0, _mm256_loadu_ps (h + 48))));
        im1 = _mm256_add_ps (im1, _mm256_add_ps (_mm256_mul_ps (xRe1, _mm256_loadu_ps (h + 40)), _mm256_mul_ps (xIm1, _mm256_loadu_ps (h + 56))));
    }

    _mm256_storeu_ps (product, re0);
    _mm256_storeu_ps (product + 8, re1);
    _mm256_storeu_ps (product + 16, im0);
    _mm256_storeu_ps (product + 24, im1);
}
#endif

/** `accumulateSpectrumProducts` four bins at a time, on any processor. */
inline void accumulateSpectrumProductsFourWide (const float* x, const float* h, int count, float* product) noexcept
{
    SimdFloat4 sumRe[4] { SimdFloat4::zero(), SimdFloat4::zero(), SimdFloat4::zero(), SimdFloat4::zero() };
    SimdFloat4 sumIm[4] { SimdFloat4::zero(), SimdFloat4::zero(), SimdFloat4::zero(), SimdFloat4::zero() };

    for (int p = 0; p < count; ++p, x += RealFft32::size, h += multiplierSize)
    {
        for (int v = 0; v < 4; ++v)
        {
            const auto xRe = SimdFloat4::load (x + 4 * v), xIm = SimdFloat4::load (x + 16 + 4 * v);
            sumRe[v] += xRe * SimdFloat4::load (h + 4 * v) - xIm * SimdFloat4::load (h + 16 + 4 * v);
            sumIm[v] += xRe * SimdFloat4::load (h + 32 + 4 * v) + xIm * SimdFloat4::load (h + 48 + 4 * v);
        }
    }

    for (int v = 0; v < 4; ++v)
    {
        sumRe[v].store (product + 4 * v);
        sumIm[v].store (product + 16 + 4 * v);
    }
}

/** The sum over `count` pairs of a spectrum (`RealFft32::size` floats, in its
    layout) and a multiplier (`multiplierSize` floats, see `multiplierLayout`)
    of their bin-by-bin products, into `product`: the spectrum of the sum of
    the circular convolutions. */
inline void accumulateSpectrumProducts (const float* x, const float* h, int count, float* product) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return accumulateSpectrumProductsAvx (x, h, count, product);
   #endif

    accumulateSpectrumProductsFourWide (x, h, count, product);
}
