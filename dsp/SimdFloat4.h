#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define LUMO_SIMD_SSE2 1
#elif defined(__ARM_NEON) || defined(__ARM_NEON__)
 #include <arm_neon.h>
 #define LUMO_SIMD_NEON 1
#endif

// On x86-64 with GCC or Clang the hot kernels also have an AVX form, chosen at run time.
#if LUMO_SIMD_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
 #define LUMO_SIMD_AVX_DISPATCH 1
 #define LUMO_AVX_TARGET __attribute__ ((target ("avx")))
 // A body inlined into both a plain and an AVX-target function: in the latter the
 // same four-lane operations take the three-operand AVX encoding (fewer register
 // copies), with the same results.
 #define LUMO_INLINE_BODY inline __attribute__ ((always_inline))
#else
 #define LUMO_INLINE_BODY inline
#endif

#include <array>

#if LUMO_SIMD_AVX_DISPATCH
/** Whether the AVX kernels run: where the processor has AVX (asked once),
    unless a test has turned them off to compare the other paths with them. */
inline bool& avxKernelsEnabled() noexcept
{
    static bool enabled = __builtin_cpu_supports ("avx");
    return enabled;
}

inline bool cpuHasAvx() noexcept { return avxKernelsEnabled(); }

/** Transposes eight registers as the rows of an 8 x 8 matrix (exact: only moves lanes). */
LUMO_AVX_TARGET inline void transpose8Avx (__m256* r) noexcept
{
    const auto t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const auto t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const auto t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const auto t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const auto u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const auto u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const auto u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const auto u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

/** destination[k] = source[k] for `n` samples, eight at a time. */
LUMO_AVX_TARGET inline void copyRunAvx (float* destination, const float* source, int n) noexcept
{
    int k = 0;

    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps (destination + k, _mm256_loadu_ps (source + k));

    for (; k < n; ++k)
        destination[k] = source[k];
}

/** destination[k] = a[k] * b[k] for `n` samples, eight at a time. */
LUMO_AVX_TARGET inline void multiplyRunAvx (float* destination, const float* a, const float* b, int n) noexcept
{
    int k = 0;

    for (; k + 8 <= n; k += 8)
        _mm256_storeu_ps (destination + k, _mm256_mul_ps (_mm256_loadu_ps (a + k), _mm256_loadu_ps (b + k)));

    for (; k < n; ++k)
        destination[k] = a[k] * b[k];
}
#endif

/** Four floats side by side: SSE2 on x86-64, NEON on ARM, plain code elsewhere.
    Unlike juce::dsp::SIMDRegister it loads from and stores to unaligned
    addresses. Every operation is a separate multiply or add (never a fused
    multiply-add), so all three paths give the same results to the bit. */
struct SimdFloat4
{
#if LUMO_SIMD_SSE2
    __m128 v;

    static SimdFloat4 load (const float* p) noexcept         { return { _mm_loadu_ps (p) }; }
    static SimdFloat4 broadcast (float x) noexcept           { return { _mm_set1_ps (x) }; }
    static SimdFloat4 zero() noexcept                        { return { _mm_setzero_ps() }; }
    void store (float* p) const noexcept                     { _mm_storeu_ps (p, v); }
    friend SimdFloat4 operator+ (SimdFloat4 a, SimdFloat4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend SimdFloat4 operator* (SimdFloat4 a, SimdFloat4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend SimdFloat4 operator- (SimdFloat4 a, SimdFloat4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
#elif LUMO_SIMD_NEON
    float32x4_t v;

    static SimdFloat4 load (const float* p) noexcept         { return { vld1q_f32 (p) }; }
    static SimdFloat4 broadcast (float x) noexcept           { return { vdupq_n_f32 (x) }; }
    static SimdFloat4 zero() noexcept                        { return { vdupq_n_f32 (0.0f) }; }
    void store (float* p) const noexcept                     { vst1q_f32 (p, v); }
    friend SimdFloat4 operator+ (SimdFloat4 a, SimdFloat4 b) noexcept { return { vaddq_f32 (a.v, b.v) }; }
    friend SimdFloat4 operator* (SimdFloat4 a, SimdFloat4 b) noexcept { return { vmulq_f32 (a.v, b.v) }; }
    friend SimdFloat4 operator- (SimdFloat4 a, SimdFloat4 b) noexcept { return { vsubq_f32 (a.v, b.v) }; }
#else
    float v[4];

    static SimdFloat4 load (const float* p) noexcept         { return { { p[0], p[1], p[2], p[3] } }; }
    static SimdFloat4 broadcast (float x) noexcept           { return { { x, x, x, x } }; }
    static SimdFloat4 zero() noexcept                        { return broadcast (0.0f); }
    void store (float* p) const noexcept                     { for (int i = 0; i < 4; ++i) p[i] = v[i]; }
    friend SimdFloat4 operator+ (SimdFloat4 a, SimdFloat4 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3] } }; }
    friend SimdFloat4 operator* (SimdFloat4 a, SimdFloat4 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3] } }; }
    friend SimdFloat4 operator- (SimdFloat4 a, SimdFloat4 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3] } }; }
#endif

    SimdFloat4& operator+= (SimdFloat4 b) noexcept { return *this = *this + b; }

    /** The lanes a, b, c, d of this register, in that order. */
    template <int a, int b, int c, int d>
    SimdFloat4 shuffle() const noexcept
    {
       #if LUMO_SIMD_SSE2
        return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (d, c, b, a)) };
       #else
        float lanes[4];
        store (lanes);
        const float picked[4] { lanes[a], lanes[b], lanes[c], lanes[d] };
        return load (picked);
       #endif
    }

    /** (lane 0 + lane 1) + (lane 2 + lane 3). */
    float sum() const noexcept
    {
        float lanes[4];
        store (lanes);
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
};

/** Eight floats as two halves of four: one frame of the rings' eight channels. */
struct SimdFloat8
{
    SimdFloat4 lo, hi;

    static SimdFloat8 load (const float* p) noexcept   { return { SimdFloat4::load (p), SimdFloat4::load (p + 4) }; }
    static SimdFloat8 broadcast (float x) noexcept     { return { SimdFloat4::broadcast (x), SimdFloat4::broadcast (x) }; }
    void store (float* p) const noexcept               { lo.store (p); hi.store (p + 4); }

    friend SimdFloat8 operator+ (SimdFloat8 a, SimdFloat8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
    friend SimdFloat8 operator- (SimdFloat8 a, SimdFloat8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
    friend SimdFloat8 operator* (SimdFloat8 a, SimdFloat8 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
};

/** destination[k] = a[k] * b[k] for `n` samples (the destination may be either source). */
inline void multiplyRun (float* destination, const float* a, const float* b, int n) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return multiplyRunAvx (destination, a, b, n);
   #endif

    int k = 0;

    for (; k + 4 <= n; k += 4)
        (SimdFloat4::load (a + k) * SimdFloat4::load (b + k)).store (destination + k);

    for (; k < n; ++k)
        destination[k] = a[k] * b[k];
}

/** destination[k] = a[k] + b[k] for `n` samples (the destination may be either source). */
inline void addRun (float* destination, const float* a, const float* b, int n) noexcept
{
    int k = 0;

    for (; k + 4 <= n; k += 4)
        (SimdFloat4::load (a + k) + SimdFloat4::load (b + k)).store (destination + k);

    for (; k < n; ++k)
        destination[k] = a[k] + b[k];
}

/** Transposes four registers as the rows of a 4 x 4 matrix. */
inline void transpose4 (SimdFloat4& a, SimdFloat4& b, SimdFloat4& c, SimdFloat4& d) noexcept
{
   #if LUMO_SIMD_SSE2
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
   #else
    float m[4][4];
    a.store (m[0]); b.store (m[1]); c.store (m[2]); d.store (m[3]);
    float t[4][4];

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[i][j] = m[j][i];

    a = SimdFloat4::load (t[0]); b = SimdFloat4::load (t[1]); c = SimdFloat4::load (t[2]); d = SimdFloat4::load (t[3]);
   #endif
}

/** Lanes 0 and 2 of `a`, then lanes 0 and 2 of `b`: the even samples of eight in a row. */
inline SimdFloat4 evenLanes (SimdFloat4 a, SimdFloat4 b) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) };
   #elif LUMO_SIMD_NEON
    return { vuzpq_f32 (a.v, b.v).val[0] };
   #else
    return { { a.v[0], a.v[2], b.v[0], b.v[2] } };
   #endif
}

/** Lanes 1 and 3 of `a`, then lanes 1 and 3 of `b`: the odd samples of eight in a row. */
inline SimdFloat4 oddLanes (SimdFloat4 a, SimdFloat4 b) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)) };
   #elif LUMO_SIMD_NEON
    return { vuzpq_f32 (a.v, b.v).val[1] };
   #else
    return { { a.v[1], a.v[3], b.v[1], b.v[3] } };
   #endif
}

/** a0, b0, a1, b1: the first four of eight samples taken alternately from `a` and `b`. */
inline SimdFloat4 interleaveLow (SimdFloat4 a, SimdFloat4 b) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_unpacklo_ps (a.v, b.v) };
   #elif LUMO_SIMD_NEON
    return { vzipq_f32 (a.v, b.v).val[0] };
   #else
    return { { a.v[0], b.v[0], a.v[1], b.v[1] } };
   #endif
}

/** a2, b2, a3, b3: the last four of eight samples taken alternately from `a` and `b`. */
inline SimdFloat4 interleaveHigh (SimdFloat4 a, SimdFloat4 b) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_unpackhi_ps (a.v, b.v) };
   #elif LUMO_SIMD_NEON
    return { vzipq_f32 (a.v, b.v).val[1] };
   #else
    return { { a.v[2], b.v[2], a.v[3], b.v[3] } };
   #endif
}

/** Lanes 0 and 1 of `a`, then two zeros. */
inline SimdFloat4 lowPairZeroed (SimdFloat4 a) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_castsi128_ps (_mm_move_epi64 (_mm_castps_si128 (a.v))) };
   #elif LUMO_SIMD_NEON
    return { vcombine_f32 (vget_low_f32 (a.v), vdup_n_f32 (0.0f)) };
   #else
    return { { a.v[0], a.v[1], 0.0f, 0.0f } };
   #endif
}

/** Lanes 2 and 3 of `a`, then two zeros. */
inline SimdFloat4 highPairZeroed (SimdFloat4 a) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_movehl_ps (_mm_setzero_ps(), a.v) };
   #elif LUMO_SIMD_NEON
    return { vcombine_f32 (vget_high_f32 (a.v), vdup_n_f32 (0.0f)) };
   #else
    return { { a.v[2], a.v[3], 0.0f, 0.0f } };
   #endif
}

/** Lanes 0 and 1 of `a`, then lanes 0 and 1 of `b`. */
inline SimdFloat4 lowPairs (SimdFloat4 a, SimdFloat4 b) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_movelh_ps (a.v, b.v) };
   #elif LUMO_SIMD_NEON
    return { vcombine_f32 (vget_low_f32 (a.v), vget_low_f32 (b.v)) };
   #else
    return { { a.v[0], a.v[1], b.v[0], b.v[1] } };
   #endif
}

/** Lanes 0 and 1 of `a`, then lanes 2 and 3 of `b`. */
inline SimdFloat4 lanes01From (SimdFloat4 a, SimdFloat4 b) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 1, 0)) };
   #else
    float x[4], y[4];
    a.store (x);
    b.store (y);
    const float r[4] { x[0], x[1], y[2], y[3] };
    return SimdFloat4::load (r);
   #endif
}

/** Runs `step`, a recurrence through time on two channels side by side
    (lanes 0 and 1, the upper lanes zero), over four samples of each channel
    per load: `x0` and `x1` in, `y0` and `y1` out (in place allowed). Returns
    how many samples it took, a multiple of four; the caller steps the rest. */
template <typename Step>
LUMO_INLINE_BODY size_t stepPairsFourAtATime (const float* x0, const float* x1, float* y0, float* y1, size_t n, Step&& step) noexcept
{
    size_t i = 0;

    for (; i + 4 <= n; i += 4)
    {
        const auto l = SimdFloat4::load (x0 + i), r = SimdFloat4::load (x1 + i);
        const auto lr01 = interleaveLow (l, r), lr23 = interleaveHigh (l, r);
        const auto s0 = step (lowPairZeroed (lr01));
        const auto s1 = step (highPairZeroed (lr01));
        const auto s2 = step (lowPairZeroed (lr23));
        const auto s3 = step (highPairZeroed (lr23));
        const auto a = lowPairs (s0, s1), b = lowPairs (s2, s3);
        evenLanes (a, b).store (y0 + i);
        oddLanes (a, b).store (y1 + i);
    }

    return i;
}

/** b0, a3, a2, a1: lane 0 of `b`, then `a`'s upper lanes backwards (a run read in reverse across two registers). */
inline SimdFloat4 firstThenReversed (SimdFloat4 b, SimdFloat4 a) noexcept
{
   #if LUMO_SIMD_SSE2
    const auto t = _mm_move_ss (a.v, b.v); // b0, a1, a2, a3
    return { _mm_shuffle_ps (t, t, _MM_SHUFFLE (1, 2, 3, 0)) };
   #else
    float x[4], y[4];
    a.store (x);
    b.store (y);
    const float r[4] { y[0], x[3], x[2], x[1] };
    return SimdFloat4::load (r);
   #endif
}

/** Lane 0 of a register. */
inline float firstLane (SimdFloat4 a) noexcept
{
   #if LUMO_SIMD_SSE2
    return _mm_cvtss_f32 (a.v);
   #else
    float x[4];
    a.store (x);
    return x[0];
   #endif
}

/** The register with lane 0 replaced by `x`. */
inline SimdFloat4 withFirstLane (SimdFloat4 a, float x) noexcept
{
   #if LUMO_SIMD_SSE2
    return { _mm_move_ss (a.v, _mm_set_ss (x)) };
   #else
    float lanes[4];
    a.store (lanes);
    lanes[0] = x;
    return SimdFloat4::load (lanes);
   #endif
}

/** framesFromChannels from sample `k` on, four samples at a time. */
inline void framesFromChannelsFourWide (const float* const* channels, float* frames, int n, int k = 0) noexcept
{
    for (; k + 4 <= n; k += 4)
    {
        for (int half = 0; half < 8; half += 4)
        {
            auto a = SimdFloat4::load (channels[half] + k), b = SimdFloat4::load (channels[half + 1] + k);
            auto c = SimdFloat4::load (channels[half + 2] + k), d = SimdFloat4::load (channels[half + 3] + k);
            transpose4 (a, b, c, d);
            a.store (frames + 8 * k + half);
            b.store (frames + 8 * (k + 1) + half);
            c.store (frames + 8 * (k + 2) + half);
            d.store (frames + 8 * (k + 3) + half);
        }
    }

    for (; k < n; ++k)
        for (int ch = 0; ch < 8; ++ch)
            frames[8 * k + ch] = channels[ch][k];
}

/** channelsFromFrames from sample `k` on, four samples at a time. */
inline void channelsFromFramesFourWide (const float* frames, float* const* channels, int n, const float* const* addends = nullptr, int k = 0) noexcept
{
    for (; k + 4 <= n; k += 4)
    {
        for (int half = 0; half < 8; half += 4)
        {
            auto a = SimdFloat4::load (frames + 8 * k + half), b = SimdFloat4::load (frames + 8 * (k + 1) + half);
            auto c = SimdFloat4::load (frames + 8 * (k + 2) + half), d = SimdFloat4::load (frames + 8 * (k + 3) + half);
            transpose4 (a, b, c, d);

            if (addends != nullptr)
            {
                a += SimdFloat4::load (addends[half] + k);
                b += SimdFloat4::load (addends[half + 1] + k);
                c += SimdFloat4::load (addends[half + 2] + k);
                d += SimdFloat4::load (addends[half + 3] + k);
            }

            a.store (channels[half] + k);
            b.store (channels[half + 1] + k);
            c.store (channels[half + 2] + k);
            d.store (channels[half + 3] + k);
        }
    }

    for (; k < n; ++k)
        for (int ch = 0; ch < 8; ++ch)
            channels[ch][k] = addends != nullptr ? frames[8 * k + ch] + addends[ch][k] : frames[8 * k + ch];
}

#if LUMO_SIMD_AVX_DISPATCH
/** framesFromChannels eight samples at a time: one 8 x 8 transpose per eight frames. */
LUMO_AVX_TARGET inline void framesFromChannelsAvx (const float* const* channels, float* frames, int n) noexcept
{
    int k = 0;

    for (; k + 8 <= n; k += 8)
    {
        __m256 r[8];

        for (int ch = 0; ch < 8; ++ch)
            r[ch] = _mm256_loadu_ps (channels[ch] + k);

        transpose8Avx (r);

        for (int j = 0; j < 8; ++j)
            _mm256_storeu_ps (frames + 8 * (k + j), r[j]);
    }

    framesFromChannelsFourWide (channels, frames, n, k);
}

/** channelsFromFrames eight samples at a time (the same sums). */
LUMO_AVX_TARGET inline void channelsFromFramesAvx (const float* frames, float* const* channels, int n, const float* const* addends) noexcept
{
    int k = 0;

    for (; k + 8 <= n; k += 8)
    {
        __m256 r[8];

        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_loadu_ps (frames + 8 * (k + j));

        transpose8Avx (r);

        for (int ch = 0; ch < 8; ++ch)
            _mm256_storeu_ps (channels[ch] + k, addends != nullptr ? _mm256_add_ps (r[ch], _mm256_loadu_ps (addends[ch] + k)) : r[ch]);
    }

    channelsFromFramesFourWide (frames, channels, n, addends, k);
}
#endif

/** Eight channels of `n` samples each (channel-major) into `n` frames of eight (frame-major). */
inline void framesFromChannels (const float* const* channels, float* frames, int n) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return framesFromChannelsAvx (channels, frames, n);
   #endif

    framesFromChannelsFourWide (channels, frames, n);
}

/** `n` frames of eight (frame-major) into eight channels of `n` samples each
    (channel-major); with `addends`, each sample plus the matching sample of
    `addends[channel]`, which may be the channel itself (a separate pass would
    give the same sums). */
inline void channelsFromFrames (const float* frames, float* const* channels, int n, const float* const* addends = nullptr) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return channelsFromFramesAvx (frames, channels, n, addends);
   #endif

    channelsFromFramesFourWide (frames, channels, n, addends);
}

/** The Sylvester-ordered Hadamard matrix of order 8 on one frame, scaled by `scale`,
    as three stages of butterflies: (x0 +- x1, x2 +- x3, ...), then pairs of
    those, then the two halves. Every output is the same sum of the same terms as
    the written-out butterflies, so the result does not depend on the path. */
inline SimdFloat8 hadamard8 (SimdFloat8 x, float scale) noexcept
{
    const auto plusMinus = SimdFloat4::load (std::array<float, 4> { 1.0f, -1.0f, 1.0f, -1.0f }.data());
    const auto plusPlusMinusMinus = SimdFloat4::load (std::array<float, 4> { 1.0f, 1.0f, -1.0f, -1.0f }.data());

    const auto half = [&] (SimdFloat4 h)
    {
        const auto ab = h.shuffle<0, 0, 2, 2>() + h.shuffle<1, 1, 3, 3>() * plusMinus;        // a0, b0, a1, b1
        return ab.shuffle<0, 1, 0, 1>() + ab.shuffle<2, 3, 2, 3>() * plusPlusMinusMinus;       // u, s, p, m
    };

    const auto lo = half (x.lo), hi = half (x.hi);
    const auto k = SimdFloat4::broadcast (scale);
    return { (lo + hi) * k, (lo - hi) * k };
}
