#pragma once

#include "SimdFloat4.h"

// On x86-64 with GCC or Clang the sum also has an AVX form, chosen at run time
// (LUMO_SIMD_AVX_DISPATCH, from SimdFloat4.h).

#if LUMO_SIMD_AVX_DISPATCH
/** The same sums as `dotProduct`, lane for lane (the low and high halves of each
    eight-lane register are two of the four-lane sums), so the result is the
    same to the bit; separate multiplies and adds, never fused. */
__attribute__ ((target ("avx"))) inline float dotProductAvx (const float* a, const float* b, int n) noexcept
{
    auto s01 = _mm256_setzero_ps(), s23 = _mm256_setzero_ps();
    int i = 0;

    for (; i + 16 <= n; i += 16)
    {
        s01 = _mm256_add_ps (s01, _mm256_mul_ps (_mm256_loadu_ps (a + i), _mm256_loadu_ps (b + i)));
        s23 = _mm256_add_ps (s23, _mm256_mul_ps (_mm256_loadu_ps (a + i + 8), _mm256_loadu_ps (b + i + 8)));
    }

    auto s0 = _mm256_castps256_ps128 (s01);

    for (; i < n; i += 4)
        s0 = _mm_add_ps (s0, _mm_mul_ps (_mm_loadu_ps (a + i), _mm_loadu_ps (b + i)));

    const auto s1 = _mm256_extractf128_ps (s01, 1);
    const auto s2 = _mm256_castps256_ps128 (s23);
    const auto s3 = _mm256_extractf128_ps (s23, 1);
    const auto total = _mm_add_ps (_mm_add_ps (s0, s1), _mm_add_ps (s2, s3));

    float lanes[4];
    _mm_storeu_ps (lanes, total);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
#endif

/** Sum of a[i] * b[i] over `n` (a multiple of 4) taps, in a fixed order:
    four four-lane sums over blocks of 16 taps, the rest into the first. */
inline float dotProduct (const float* a, const float* b, int n) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return dotProductAvx (a, b, n);
   #endif

    auto s0 = SimdFloat4::zero(), s1 = SimdFloat4::zero(), s2 = SimdFloat4::zero(), s3 = SimdFloat4::zero();
    int i = 0;

    for (; i + 16 <= n; i += 16)
    {
        s0 += SimdFloat4::load (a + i) * SimdFloat4::load (b + i);
        s1 += SimdFloat4::load (a + i + 4) * SimdFloat4::load (b + i + 4);
        s2 += SimdFloat4::load (a + i + 8) * SimdFloat4::load (b + i + 8);
        s3 += SimdFloat4::load (a + i + 12) * SimdFloat4::load (b + i + 12);
    }

    for (; i < n; i += 4)
        s0 += SimdFloat4::load (a + i) * SimdFloat4::load (b + i);

    return ((s0 + s1) + (s2 + s3)).sum();
}
