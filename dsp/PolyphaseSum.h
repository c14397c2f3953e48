#pragma once

#include "DotProduct.h"

/* The two branches of a decimating filter, a run of outputs at a time:
       out[k] = sum over m of even[m] * e[k - m]  +  sum over m of odd[m] * o[k - 1 - m]
   for k from 0 to n - 1, where e and o point at the even and odd input samples
   of output 0 (with the history the taps reach before them). Each output adds
   its terms in that order, the even taps first, whichever path runs, so every
   path gives the same bits; separate multiplies and adds, never fused. */

/** One output the plain way: the order every vector lane keeps. */
inline float polyphaseOutput (const float* even, int numEven, const float* odd, int numOdd, const float* e, const float* o) noexcept
{
    auto y = 0.0f;

    for (int m = 0; m < numEven; ++m)
        y += even[m] * e[-m];

    for (int m = 0; m < numOdd; ++m)
        y += odd[m] * o[-1 - m];

    return y;
}

/** The sums four outputs at a time, on any processor. */
inline void polyphaseSumFourWide (const float* even, int numEven, const float* odd, int numOdd,
                                  const float* e, const float* o, float* out, int n) noexcept
{
    int k = 0;

    for (; k + 8 <= n; k += 8)
    {
        auto a = SimdFloat4::zero(), b = SimdFloat4::zero();

        for (int m = 0; m < numEven; ++m)
        {
            const auto tap = SimdFloat4::broadcast (even[m]);
            a += tap * SimdFloat4::load (e + k - m);
            b += tap * SimdFloat4::load (e + k + 4 - m);
        }

        for (int m = 0; m < numOdd; ++m)
        {
            const auto tap = SimdFloat4::broadcast (odd[m]);
            a += tap * SimdFloat4::load (o + k - 1 - m);
            b += tap * SimdFloat4::load (o + k + 3 - m);
        }

        a.store (out + k);
        b.store (out + k + 4);
    }

    for (; k < n; ++k)
        out[k] = polyphaseOutput (even, numEven, odd, numOdd, e + k, o + k);
}

#if LUMO_SIMD_AVX_DISPATCH
/** The sums sixteen outputs at a time, in two eight-lane registers. */
__attribute__ ((target ("avx"))) inline void polyphaseSumAvx (const float* even, int numEven, const float* odd, int numOdd,
                                                              const float* e, const float* o, float* out, int n) noexcept
{
    int k = 0;

    for (; k + 16 <= n; k += 16)
    {
        auto a = _mm256_setzero_ps(), b = _mm256_setzero_ps();

        for (int m = 0; m < numEven; ++m)
        {
            const auto tap = _mm256_broadcast_ss (even + m);
            a = _mm256_add_ps (a, _mm256_mul_ps (tap, _mm256_loadu_ps (e + k - m)));
            b = _mm256_add_ps (b, _mm256_mul_ps (tap, _mm256_loadu_ps (e + k + 8 - m)));
        }

        for (int m = 0; m < numOdd; ++m)
        {
            const auto tap = _mm256_broadcast_ss (odd + m);
            a = _mm256_add_ps (a, _mm256_mul_ps (tap, _mm256_loadu_ps (o + k - 1 - m)));
            b = _mm256_add_ps (b, _mm256_mul_ps (tap, _mm256_loadu_ps (o + k + 7 - m)));
        }

        _mm256_storeu_ps (out + k, a);
        _mm256_storeu_ps (out + k + 8, b);
    }

    polyphaseSumFourWide (even, numEven, odd, numOdd, e + k, o + k, out + k, n - k);
}
#endif

#if LUMO_SIMD_AVX_DISPATCH
/** `polyphaseSumAvx` for two channels at once, sharing each broadcast tap. */
__attribute__ ((target ("avx"))) inline void polyphaseSumStereoAvx (const float* even, int numEven, const float* odd, int numOdd,
                                                                    const float* e0, const float* o0, const float* e1, const float* o1,
                                                                    float* out0, float* out1, int n) noexcept
{
    int k = 0;

    for (; k + 16 <= n; k += 16)
    {
        auto a0 = _mm256_setzero_ps(), b0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps();

        for (int m = 0; m < numEven; ++m)
        {
            const auto tap = _mm256_broadcast_ss (even + m);
            a0 = _mm256_add_ps (a0, _mm256_mul_ps (tap, _mm256_loadu_ps (e0 + k - m)));
            b0 = _mm256_add_ps (b0, _mm256_mul_ps (tap, _mm256_loadu_ps (e0 + k + 8 - m)));
            a1 = _mm256_add_ps (a1, _mm256_mul_ps (tap, _mm256_loadu_ps (e1 + k - m)));
            b1 = _mm256_add_ps (b1, _mm256_mul_ps (tap, _mm256_loadu_ps (e1 + k + 8 - m)));
        }

        for (int m = 0; m < numOdd; ++m)
        {
            const auto tap = _mm256_broadcast_ss (odd + m);
            a0 = _mm256_add_ps (a0, _mm256_mul_ps (tap, _mm256_loadu_ps (o0 + k - 1 - m)));
            b0 = _mm256_add_ps (b0, _mm256_mul_ps (tap, _mm256_loadu_ps (o0 + k + 7 - m)));
            a1 = _mm256_add_ps (a1, _mm256_mul_ps (tap, _mm256_loadu_ps (o1 + k - 1 - m)));
            b1 = _mm256_add_ps (b1, _mm256_mul_ps (tap, _mm256_loadu_ps (o1 + k + 7 - m)));
        }

        _mm256_storeu_ps (out0 + k, a0);
        _mm256_storeu_ps (out0 + k + 8, b0);
        _mm256_storeu_ps (out1 + k, a1);
        _mm256_storeu_ps (out1 + k + 8, b1);
    }

    polyphaseSumAvx (even, numEven, odd, numOdd, e0 + k, o0 + k, out0 + k, n - k);
    polyphaseSumAvx (even, numEven, odd, numOdd, e1 + k, o1 + k, out1 + k, n - k);
}
#endif

/** The sums of two channels through the same taps. */
inline void polyphaseSumStereo (const float* even, int numEven, const float* odd, int numOdd,
                                const float* e0, const float* o0, const float* e1, const float* o1,
                                float* out0, float* out1, int n) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return polyphaseSumStereoAvx (even, numEven, odd, numOdd, e0, o0, e1, o1, out0, out1, n);
   #endif

    polyphaseSumFourWide (even, numEven, odd, numOdd, e0, o0, out0, n);
    polyphaseSumFourWide (even, numEven, odd, numOdd, e1, o1, out1, n);
}

/** The sums, on the widest vectors the processor has. */
inline void polyphaseSum (const float* even, int numEven, const float* odd, int numOdd,
                          const float* e, const float* o, float* out, int n) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return polyphaseSumAvx (even, numEven, odd, numOdd, e, o, out, n);
   #endif

    polyphaseSumFourWide (even, numEven, odd, numOdd, e, o, out, n);
}
