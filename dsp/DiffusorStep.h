#pragma once

#include "ChannelRunDelay.h"
#include "RandomSource.h"
#include "SimdFloat4.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

/** The mixing stage of the reverb rings: every channel is delayed by its own
    short delay, the eight results are mixed by an orthonormal 8 x 8 Hadamard
    matrix, and a random subset of the outputs is inverted.

    The delays rise in equal steps over `delayRange` samples, each shifted by a
    share (`spreadFactor`) of the owning ring's delay and by a random jitter that
    is drawn anew on every refresh. The sign pattern is drawn on every prepare.
*/
template <typename SampleType, int numChannels>
class DiffusorStep
{
    static_assert (numChannels == 8, "the Hadamard mix is written out for eight channels");
    static_assert (std::is_same_v<SampleType, float>, "the runs are mixed four floats at a time");

public:
    using Frame = std::array<SampleType, (size_t) numChannels>;

    /** 1 / sqrt (8): scales the Hadamard matrix so that it keeps energy. */
    static constexpr SampleType hadamardScale = SampleType (0.35355338);

    /** Sizes the lines, clears them and draws delays and signs. */
    void prepare (const juce::dsp::ProcessSpec&)
    {
        refreshMaximumDelayRangeSize();
        reset();
        refreshDelayTimes();

        auto random = RandomSource::create (RandomSource::Stream::polarityFlips);

        std::array<bool, (size_t) numChannels> flips {};

        for (auto& flip : flips)
            flip = random.nextBool();

        setPolarityFlips (flips);
    }

    /** The outputs to invert. */
    void setPolarityFlips (const std::array<bool, (size_t) numChannels>& flips) noexcept
    {
        polarityFlips = flips;

        // The scale times a sign of 1 or -1 is exact, so scaling by it is the
        // mix's scale followed by the sign.
        for (size_t i = 0; i < (size_t) numChannels; ++i)
            signedScale[i] = flips[i] ? -hadamardScale : hadamardScale;
    }

    /** Sizes the delays for the largest delay that `maximumDelayRange` and
        `maximumRingDelay` allow each channel, with a sample to spare on both.
        Allocates when a line's size changes. */
    void refreshMaximumDelayRangeSize()
    {
        for (int i = 0; i < numChannels; ++i)
            maximumDelays[(size_t) i] = maximumDelayFor (i);

        resizeHistories();
    }

    /** Sizes the lines for diffusor ranges up to `samples`. Allocates when a line grows. */
    void setMaximumRange (int samples)
    {
        maximumDelayRange = samples;
        refreshMaximumDelayRangeSize();
    }

    /** Sizes the lines for owning-ring delays up to `samples`. Allocates when a line grows. */
    void setMaximumRingDelay (float samples)
    {
        maximumRingDelay = samples;
        refreshMaximumDelayRangeSize();
    }

    /** A new range (the spread of the eight delays); draws new jitter. */
    void setRange (int samples)
    {
        delayRange = samples;
        refreshDelayTimes();
    }

    /** The owning ring's delay, which shifts the channels apart; draws new jitter. */
    void setRingDelay (float samples)
    {
        ringDelay = samples;
        refreshDelayTimes();
    }

    /** Draws new jitter and sets every channel's delay. */
    void refreshDelayTimes()
    {
        auto random = RandomSource::create (RandomSource::Stream::delayJitter);
        const auto jitterRange = std::max (delayRange / 8, 0);

        for (int i = 0; i < numChannels; ++i)
        {
            const auto base = (int) std::trunc ((float) delayRange * (float) i / 8.0f);
            const auto offset = (int) std::trunc ((float) i * spreadFactor * ringDelay);
            const auto jitter = std::max (jitterRange > 0 ? random.nextInt (jitterRange) : 0, 1);

            delayTimes[(size_t) i] = base + offset + jitter;
        }

        fitDelayTimes();
    }

    /** Sets the channels' delays directly (a drawn set is replaced until the next refresh). */
    void setDelayTimes (const std::array<int, (size_t) numChannels>& times)
    {
        delayTimes = times;
        fitDelayTimes();
    }

    /** The longest run `processRun` takes at once. */
    static constexpr int maximumRun = ChannelRunDelay<(size_t) numChannels>::maximumRun;

    /** One sample of every channel, in place. Each channel is `delayTimes` + 1 samples late. */
    void process (Frame& x) noexcept
    {
        std::array<SampleType*, (size_t) numChannels> channels;

        for (size_t i = 0; i < (size_t) numChannels; ++i)
            channels[i] = x.data() + i;

        processRun (channels.data(), channels.data(), 1);
    }

    /** `n` samples (at most `maximumRun`) of every channel: `input[c]` is delayed
        by `delayTimes[c]` + 1 samples, the eight delayed runs are mixed and signed
        into `output[c]` (which may be the input). The same sums as `process`. */
    void processRun (const SampleType* const* input, SampleType* const* output, int n) noexcept
    {
        for (size_t i = 0; i < (size_t) numChannels; ++i)
            ChannelRunDelay<(size_t) numChannels>::copyRun (inputRun (i), input[i], n);

        mixWrittenRun (output, n);
    }

    /** Where the owner writes the next run of channel c's input in place, before `mixWrittenRun`. */
    SampleType* inputRun (size_t c) noexcept { return history.runToWrite (c); }

    /** What a ring takes from the mix besides its output, in the same pass:
        `previousOut` receives what the output channels held before the mix
        overwrote them (the ring's input, where the output takes its place);
        `frames` receives the output as frames of eight (frame-major), each
        times `gains[k]` where `gains` is given. Any may be null. */
    struct ExtraOutputs
    {
        SampleType* const* previousOut = nullptr;
        SampleType* frames = nullptr;
        const SampleType* gains = nullptr;
    };

    /** `processRun` for an input that the owner has written through `inputRun`. */
    void mixWrittenRun (SampleType* const* output, int n, const ExtraOutputs& extra = {}) noexcept
    {
        // The whole run goes in first: a delay shorter than the run reads part of it back.
        for (size_t i = 0; i < (size_t) numChannels; ++i)
            history.finishWrite (i, n);

        std::array<const SampleType*, (size_t) numChannels> delayed;

        for (size_t i = 0; i < (size_t) numChannels; ++i)
            delayed[i] = history.view (i, delayTimes[i] + 1, delayedRun[i].data(), n);

        history.advance (n);
        mixRun (delayed.data(), output, n, signedScale.data(), extra);
    }

    /** The Hadamard mix of `n` samples per channel, each output scaled by `scales[c]`
        (the matrix's scale with its sign): three stages of butterflies on whole runs,
        eight or four samples at a time, the same sums as `hadamard8` on each frame. */
    static void mixRun (const SampleType* const* y, SampleType* const* out, int n, const SampleType* scales,
                        const ExtraOutputs& extra = {}) noexcept
    {
       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return mixRunAvx (y, out, n, scales, extra);
       #endif

        mixRunFourWide (y, out, n, scales, extra);
    }

   #if LUMO_SIMD_AVX_DISPATCH
    /** mixRun eight samples at a time: the same butterflies, lane for lane. */
    LUMO_AVX_TARGET static void mixRunAvx (const float* const* y, float* const* out, int n, const float* scales, const ExtraOutputs& extra) noexcept
    {
        int k = 0;

        for (; k + 8 <= n; k += 8)
        {
            const auto x0 = _mm256_loadu_ps (y[0] + k), x1 = _mm256_loadu_ps (y[1] + k);
            const auto x2 = _mm256_loadu_ps (y[2] + k), x3 = _mm256_loadu_ps (y[3] + k);
            const auto x4 = _mm256_loadu_ps (y[4] + k), x5 = _mm256_loadu_ps (y[5] + k);
            const auto x6 = _mm256_loadu_ps (y[6] + k), x7 = _mm256_loadu_ps (y[7] + k);

            const auto a0 = _mm256_add_ps (x0, x1), b0 = _mm256_sub_ps (x0, x1), a1 = _mm256_add_ps (x2, x3), b1 = _mm256_sub_ps (x2, x3);
            const auto a2 = _mm256_add_ps (x4, x5), b2 = _mm256_sub_ps (x4, x5), a3 = _mm256_add_ps (x6, x7), b3 = _mm256_sub_ps (x6, x7);
            const auto u = _mm256_add_ps (a0, a1), v = _mm256_add_ps (a2, a3), p = _mm256_sub_ps (a0, a1), q = _mm256_sub_ps (a2, a3);
            const auto st = _mm256_add_ps (b0, b1), t = _mm256_add_ps (b2, b3), m = _mm256_sub_ps (b0, b1), nn = _mm256_sub_ps (b2, b3);

            const __m256 o[8] = { _mm256_mul_ps (_mm256_add_ps (u, v), _mm256_set1_ps (scales[0])),
                                  _mm256_mul_ps (_mm256_add_ps (st, t), _mm256_set1_ps (scales[1])),
                                  _mm256_mul_ps (_mm256_add_ps (p, q), _mm256_set1_ps (scales[2])),
                                  _mm256_mul_ps (_mm256_add_ps (m, nn), _mm256_set1_ps (scales[3])),
                                  _mm256_mul_ps (_mm256_sub_ps (u, v), _mm256_set1_ps (scales[4])),
                                  _mm256_mul_ps (_mm256_sub_ps (st, t), _mm256_set1_ps (scales[5])),
                                  _mm256_mul_ps (_mm256_sub_ps (p, q), _mm256_set1_ps (scales[6])),
                                  _mm256_mul_ps (_mm256_sub_ps (m, nn), _mm256_set1_ps (scales[7])) };

            if (extra.previousOut != nullptr)
                for (size_t c = 0; c < 8; ++c)
                    _mm256_storeu_ps (extra.previousOut[c] + k, _mm256_loadu_ps (out[c] + k));

            for (size_t c = 0; c < 8; ++c)
                _mm256_storeu_ps (out[c] + k, o[c]);

            if (extra.frames != nullptr)
            {
                __m256 r[8];

                for (size_t c = 0; c < 8; ++c)
                    r[c] = extra.gains != nullptr ? _mm256_mul_ps (o[c], _mm256_loadu_ps (extra.gains + k)) : o[c];

                transpose8Avx (r);

                for (int j = 0; j < 8; ++j)
                    _mm256_storeu_ps (extra.frames + 8 * (k + j), r[j]);
            }
        }

        mixRunFourWide (y, out, n, scales, extra, k);
    }
   #endif

    /** mixRun from sample `k` on, four samples at a time, on any processor. */
    static void mixRunFourWide (const SampleType* const* y, SampleType* const* out, int n, const SampleType* scales,
                                const ExtraOutputs& extra = {}, int k = 0) noexcept
    {
        std::array<SimdFloat4, (size_t) numChannels> s;

        for (size_t i = 0; i < (size_t) numChannels; ++i)
            s[i] = SimdFloat4::broadcast (scales[i]);

        for (; k + 4 <= n; k += 4)
        {
            const auto x0 = SimdFloat4::load (y[0] + k), x1 = SimdFloat4::load (y[1] + k);
            const auto x2 = SimdFloat4::load (y[2] + k), x3 = SimdFloat4::load (y[3] + k);
            const auto x4 = SimdFloat4::load (y[4] + k), x5 = SimdFloat4::load (y[5] + k);
            const auto x6 = SimdFloat4::load (y[6] + k), x7 = SimdFloat4::load (y[7] + k);

            const auto a0 = x0 + x1, b0 = x0 - x1, a1 = x2 + x3, b1 = x2 - x3;
            const auto a2 = x4 + x5, b2 = x4 - x5, a3 = x6 + x7, b3 = x6 - x7;
            const auto u = a0 + a1, v = a2 + a3, p = a0 - a1, q = a2 - a3;
            const auto st = b0 + b1, t = b2 + b3, m = b0 - b1, nn = b2 - b3;

            const std::array<SimdFloat4, (size_t) numChannels> o { (u + v) * s[0], (st + t) * s[1], (p + q) * s[2], (m + nn) * s[3],
                                                                   (u - v) * s[4], (st - t) * s[5], (p - q) * s[6], (m - nn) * s[7] };

            if (extra.previousOut != nullptr)
                for (size_t c = 0; c < (size_t) numChannels; ++c)
                    SimdFloat4::load (out[c] + k).store (extra.previousOut[c] + k);

            for (size_t c = 0; c < (size_t) numChannels; ++c)
                o[c].store (out[c] + k);

            if (extra.frames != nullptr)
            {
                auto r = o;

                if (extra.gains != nullptr)
                    for (auto& x : r)
                        x = x * SimdFloat4::load (extra.gains + k);

                for (size_t half = 0; half < 8; half += 4)
                {
                    transpose4 (r[half], r[half + 1], r[half + 2], r[half + 3]);

                    for (size_t j = 0; j < 4; ++j)
                        r[half + j].store (extra.frames + 8 * ((size_t) k + j) + half);
                }
            }
        }

        for (; k < n; ++k)
        {
            const auto a0 = y[0][k] + y[1][k], b0 = y[0][k] - y[1][k];
            const auto a1 = y[2][k] + y[3][k], b1 = y[2][k] - y[3][k];
            const auto a2 = y[4][k] + y[5][k], b2 = y[4][k] - y[5][k];
            const auto a3 = y[6][k] + y[7][k], b3 = y[6][k] - y[7][k];
            const auto u = a0 + a1, v = a2 + a3, p = a0 - a1, q = a2 - a3;
            const auto st = b0 + b1, t = b2 + b3, m = b0 - b1, nn = b2 - b3;

            const std::array<SampleType, (size_t) numChannels> o { (u + v) * scales[0], (st + t) * scales[1], (p + q) * scales[2], (m + nn) * scales[3],
                                                                   (u - v) * scales[4], (st - t) * scales[5], (p - q) * scales[6], (m - nn) * scales[7] };

            for (size_t c = 0; c < (size_t) numChannels; ++c)
            {
                if (extra.previousOut != nullptr)
                    extra.previousOut[c][k] = out[c][k];

                out[c][k] = o[c];

                if (extra.frames != nullptr)
                    extra.frames[8 * k + (int) c] = extra.gains != nullptr ? o[c] * extra.gains[k] : o[c];
            }
        }
    }

    /** The Sylvester-ordered Hadamard matrix of order 8, scaled to be orthonormal,
        as three stages of butterflies. */
    static void mix (Frame& x) noexcept
    {
        const auto a0 = x[0] + x[1], b0 = x[0] - x[1];
        const auto a1 = x[2] + x[3], b1 = x[2] - x[3];
        const auto a2 = x[4] + x[5], b2 = x[4] - x[5];
        const auto a3 = x[6] + x[7], b3 = x[6] - x[7];

        const auto u = a0 + a1, v = a2 + a3, p = a0 - a1, q = a2 - a3;
        const auto s = b0 + b1, t = b2 + b3, m = b0 - b1, n = b2 - b3;

        x[0] = (u + v) * hadamardScale;
        x[1] = (s + t) * hadamardScale;
        x[2] = (p + q) * hadamardScale;
        x[3] = (m + n) * hadamardScale;
        x[4] = (u - v) * hadamardScale;
        x[5] = (s - t) * hadamardScale;
        x[6] = (p - q) * hadamardScale;
        x[7] = (m - n) * hadamardScale;
    }

    void reset() noexcept { history.clear(); }

    /** The share of the owning ring's delay by which each channel is shifted
        from the one before; takes effect at the next draw of the delays. */
    void setSpreadFactor (float share) noexcept { spreadFactor = share; }

    /** The range the delays are spread over, in samples. */
    int getRange() const noexcept { return delayRange; }

    /** Each channel's delay, in samples (the channel is one sample later still). */
    const std::array<int, (size_t) numChannels>& getDelayTimes() const noexcept { return delayTimes; }

    /** The largest delay each channel's line is sized for. */
    const std::array<int, (size_t) numChannels>& getMaximumDelays() const noexcept { return maximumDelays; }

    /** The outputs that are inverted. */
    const std::array<bool, (size_t) numChannels>& getPolarityFlips() const noexcept { return polarityFlips; }

private:
    int delayRange = 16;
    int maximumDelayRange = 32;
    float ringDelay = 10.0f;
    float maximumRingDelay = 12.0f;
    std::array<int, (size_t) numChannels> delayTimes {};
    std::array<int, (size_t) numChannels> maximumDelays {};
    std::array<bool, (size_t) numChannels> polarityFlips {};
    float spreadFactor = 0.04f;

    std::array<SampleType, (size_t) numChannels> signedScale { hadamardScale, hadamardScale, hadamardScale, hadamardScale,
                                                               hadamardScale, hadamardScale, hadamardScale, hadamardScale };

    /** Each channel's delay as a history of its own, read and written in runs. */
    ChannelRunDelay<(size_t) numChannels> history;
    std::array<int, (size_t) numChannels> sizedFor {};

    /** The delayed runs, before they are mixed. */
    alignas (16) std::array<std::array<SampleType, (size_t) maximumRun>, (size_t) numChannels> delayedRun {};

    /** New lengths clear the delays (allocates). Each channel holds the delays
        up to its own maximum, and the sample beyond. */
    void resizeHistories()
    {
        std::array<int, (size_t) numChannels> lengths;

        for (size_t i = 0; i < (size_t) numChannels; ++i)
            lengths[i] = std::max (maximumDelays[i] + 2, 3);

        if (lengths == sizedFor)
            return;

        sizedFor = lengths;
        history.setMaximumDelays (lengths);
    }

    /** A delay beyond the sized maximum grows the buffer, as the owners size them in advance. */
    void fitDelayTimes()
    {
        for (size_t i = 0; i < (size_t) numChannels; ++i)
            if (delayTimes[i] >= maximumDelays[i])
                maximumDelays[i] = delayTimes[i] + 1;

        resizeHistories();
    }

    int maximumDelayFor (int channel) const noexcept
    {
        const auto range = (float) (maximumDelayRange + 1);
        const auto ring = std::trunc (maximumRingDelay) + 1.0f;
        return (int) std::trunc (range * (float) (channel + 1) / 8.0f) + (int) std::trunc ((float) channel * spreadFactor * ring);
    }
};
