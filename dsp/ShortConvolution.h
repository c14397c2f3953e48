#pragma once

#include "RealFft32.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#if LUMO_SIMD_AVX_DISPATCH
/** `sumFirstPartition` eight outputs per register: per output the same sums in the same order. */
__attribute__ ((target ("avx"))) inline void sumFirstPartitionAvx (const float* tail, const float* head, const float* x, float* output) noexcept
{
    auto a = _mm256_loadu_ps (tail), b = _mm256_loadu_ps (tail + 8);

    for (int j = 0; j < 16; ++j)
    {
        const auto tap = _mm256_broadcast_ss (head + j);
        a = _mm256_add_ps (a, _mm256_mul_ps (tap, _mm256_loadu_ps (x - j)));
        b = _mm256_add_ps (b, _mm256_mul_ps (tap, _mm256_loadu_ps (x + 8 - j)));
    }

    _mm256_storeu_ps (output, a);
    _mm256_storeu_ps (output + 8, b);
}
#endif

/** Sixteen outputs of a convolution's first partition: output i is tail[i]
    plus head[j] times x[i - j] for j from 0 to 15, added in that order. */
inline void sumFirstPartition (const float* tail, const float* head, const float* x, float* output) noexcept
{
   #if LUMO_SIMD_AVX_DISPATCH
    if (cpuHasAvx())
        return sumFirstPartitionAvx (tail, head, x, output);
   #endif

    SimdFloat4 sum[4];

    for (int v = 0; v < 4; ++v)
        sum[v] = SimdFloat4::load (tail + 4 * v);

    for (int j = 0; j < 16; ++j)
    {
        const auto tap = SimdFloat4::broadcast (head[j]);

        for (int v = 0; v < 4; ++v)
            sum[v] += tap * SimdFloat4::load (x + 4 * v - j);
    }

    for (int v = 0; v < 4; ++v)
        sum[v].store (output + 4 * v);
}

/** Convolution of one or two channels with a short response (a few hundred
    taps), with no latency, in partitions of 16 taps.

    The first partition is summed directly, sample by sample; the later ones
    act only on input that lies at least a partition back, so their whole
    contribution to a coming partition of output is worked out once, when the
    input before it is complete: every partition of input is transformed once
    (a 32-point real FFT of it and the one before), multiplied with the
    transformed partitions of the response and transformed back. That costs a
    fraction of a direct sum over every tap, takes any number of samples per
    call and needs no background thread; a new response is taken at once: it is
    prepared where it is loaded, and while sound runs the old one crossfades to
    the new one over `crossfadeSeconds`.

    A response is prepared the usual way: its first channel (two for stereo),
    trimmed of what lies below -80 dB at either end, resampled to the working
    rate and normalised. It is normalised at a level rate: at any other working
    rate it keeps the gain it has there, as a sampled analogue filter does (its
    taps scale with the level rate over the working rate), so that the same
    sound comes out as loud whatever the rate.
*/
class ShortConvolution
{
public:
    static constexpr double crossfadeSeconds = 0.05;
    static constexpr int maxChannels = 2;
    static constexpr int partitionLength = 16; // as `sumFirstPartition` sums

    ShortConvolution()
    {
        juce::AudioBuffer<float> unit (1, 1);
        unit.setSample (0, 0, 1.0f);
        setKernel (kernels[0], unit);
        sizeHistory (kernels[0].partitions);
    }

    /** Sizes the convolution for the working rate, up to two channels and
        responses of up to `longestResponse` samples at that rate, so that
        loading one that long stores it without growing anything. Responses are
        normalised at `levelRate` (0: at the working rate). Allocates. */
    void prepare (double sampleRate, int numChannelsToUse, int longestResponse, double levelRate = 0.0)
    {
        rate = sampleRate;
        normalisingRate = levelRate > 0.0 ? levelRate : sampleRate;
        numChannels = juce::jlimit (1, maxChannels, numChannelsToUse);
        crossfade.reset (sampleRate, crossfadeSeconds);
        crossfade.setCurrentAndTargetValue (0.0f);
        fading = false;

        const auto partitions = partitionsFor (std::max (longestResponse, 1));

        for (auto& kernel : kernels)
            for (auto& spectra : kernel.spectra)
                spectra.reserve ((size_t) (partitions - 1) * multiplierSize);

        sizeHistory (std::max ({ partitions, kernels[0].partitions, kernels[1].partitions }));
        reset();
    }

    /** Takes a new response declared at `responseRate` (allocates). While sound
        runs, the previous response fades out over `crossfadeSeconds`. */
    void loadResponse (const juce::AudioBuffer<float>& response, double responseRate, bool stereo)
    {
        const auto prepared = prepareResponse (response, responseRate, stereo);
        const auto next = 1 - current;

        setKernel (kernels[(size_t) next], prepared);
        sizeHistory (kernels[(size_t) next].partitions);

        // Its part of the partition under way, from the input already heard.
        for (int c = 0; c < numChannels; ++c)
            computeTail (next, c);

        if (holdsSound)
        {
            fading = true;
            crossfade.setCurrentAndTargetValue (1.0f);
            crossfade.setTargetValue (0.0f);
        }

        current = next;
    }

    /** Clears the input history; the response stays. */
    void reset() noexcept
    {
        for (auto& state : states)
        {
            state.recent.fill (0.0f);
            std::fill (state.spectra.begin(), state.spectra.end(), 0.0f);

            for (auto& tail : state.tails)
                tail.fill (0.0f);
        }

        newest = 0;
        position = 0;
        fading = false;
        crossfade.setCurrentAndTargetValue (0.0f);
        holdsSound = false;
    }

    /** Convolves `numSamples` samples of each channel in place (at most the prepared channels). */
    void process (float* const* channels, int channelsInBlock, int numSamples) noexcept
    {
       #if LUMO_SIMD_AVX_DISPATCH
        if (cpuHasAvx())
            return processAvx (channels, channelsInBlock, numSamples);
       #endif

        processBody (channels, channelsInBlock, numSamples);
    }

   #if LUMO_SIMD_AVX_DISPATCH
    /** The same code in the AVX encoding: the same operations, fewer instructions. */
    LUMO_AVX_TARGET void processAvx (float* const* channels, int channelsInBlock, int numSamples) noexcept
    {
        processBody (channels, channelsInBlock, numSamples);
    }
   #endif

    LUMO_INLINE_BODY void processBody (float* const* channels, int channelsInBlock, int numSamples) noexcept
    {
        const auto used = std::min (channelsInBlock, numChannels);

        if (used <= 0 || numSamples <= 0 || ringLength == 0)
            return;

        for (int c = 0; c < used; ++c)
            holdsSound = holdsSound || std::any_of (channels[c], channels[c] + numSamples, [] (float x) { return x != 0.0f; });

        for (int done = 0; done < numSamples;)
        {
            // Up to the end of the partition under way.
            const auto n = std::min (numSamples - done, partitionLength - position);
            std::array<float, partitionLength> oldWeights {};

            if (fading)
                for (int i = 0; i < n; ++i)
                    oldWeights[(size_t) i] = crossfade.getNextValue(); // the old response's weight

            for (int c = 0; c < numChannels; ++c)
            {
                auto& state = states[(size_t) c];
                auto* recent = state.recent.data() + partitionLength + position;

                if (c >= used)
                {
                    std::fill (recent, recent + n, 0.0f);
                    continue;
                }

                auto* io = channels[c] + done;
                std::copy (io, io + n, recent);
                convolveHead (current, c, n, io);

                if (fading)
                {
                    std::array<float, partitionLength> old;
                    convolveHead (1 - current, c, n, old.data());

                    for (int i = 0; i < n; ++i)
                        io[i] = io[i] * (1.0f - oldWeights[(size_t) i]) + old[(size_t) i] * oldWeights[(size_t) i];
                }
            }

            position += n;
            done += n;

            if (position == partitionLength)
                finishPartition();
        }

        if (fading)
            fading = crossfade.isSmoothing();
    }

    /** Length of the response in use, in samples at the working rate. */
    int getResponseLength() const noexcept { return kernels[(size_t) current].length; }

private:
    static constexpr int spectrumSize = RealFft32::size;

    /** A response: its first partition as taps, the later ones as spectra. */
    struct Kernel
    {
        std::array<std::array<float, partitionLength>, maxChannels> head {};
        // The spectra of partitions 1 to partitions - 1, scaled for the round
        // trip and laid out as multipliers, the latest partition first (as the
        // input's spectra lie oldest first).
        std::array<std::vector<float>, maxChannels> spectra;
        int length = 0, partitions = 1, channels = 1;

        int used (int c) const noexcept { return std::min (c, channels - 1); }
    };

    /** One channel's input: the partition under way behind the one before it,
        the spectra of the last partitions, and every response's share of the
        partition under way that the earlier input makes. */
    struct ChannelState
    {
        std::array<float, 2 * partitionLength> recent {};
        std::vector<float> spectra; // a ring of `ringLength` spectra, each stored twice, `ringLength` apart
        std::array<std::array<float, partitionLength>, 2> tails {};
    };

    static int partitionsFor (int length) noexcept { return std::max (1, (length + partitionLength - 1) / partitionLength); }

    void setKernel (Kernel& kernel, const juce::AudioBuffer<float>& response) const
    {
        kernel.length = response.getNumSamples();
        kernel.partitions = partitionsFor (kernel.length);
        kernel.channels = juce::jlimit (1, maxChannels, response.getNumChannels());

        // The forward transforms give twice the spectra, the inverse 32 times the signal.
        constexpr auto roundTrip = 1.0f / 128.0f;

        for (int c = 0; c < kernel.channels; ++c)
        {
            const auto* source = response.getReadPointer (c);
            auto& head = kernel.head[(size_t) c];
            head.fill (0.0f);
            std::copy (source, source + std::min (kernel.length, partitionLength), head.begin());

            auto& spectra = kernel.spectra[(size_t) c];
            spectra.resize ((size_t) (kernel.partitions - 1) * multiplierSize);

            for (int p = 1; p < kernel.partitions; ++p)
            {
                std::array<float, spectrumSize> taps {};
                const auto first = p * partitionLength;
                std::copy (source + first, source + std::min (kernel.length, first + partitionLength), taps.begin());

                std::array<float, spectrumSize> spectrum;
                fft.forward (taps.data(), spectrum.data());

                for (auto& bin : spectrum)
                    bin *= roundTrip;

                multiplierLayout (spectrum.data(), spectra.data() + (size_t) (kernel.partitions - 1 - p) * multiplierSize);            }
        }
    }

    /** Room for the input spectra that `partitions` reach; keeps those held. */
    void sizeHistory (int partitions)
    {
        const auto needed = std::max (1, partitions - 1);

        if (needed <= ringLength)
            return;

        for (auto& state : states)
        {
            std::vector<float> grown ((size_t) (2 * needed * spectrumSize), 0.0f);

            // The spectra held, oldest first, from the start of the new ring.
            for (int t = 0; t < ringLength; ++t)
            {
                const auto* from = state.spectra.data() + (size_t) ((newest + 1 + t) % ringLength) * spectrumSize;
                std::copy (from, from + spectrumSize, grown.data() + (size_t) t * spectrumSize);
                std::copy (from, from + spectrumSize, grown.data() + (size_t) (t + needed) * spectrumSize);
            }

            state.spectra.swap (grown);
        }

        newest = std::max (0, ringLength - 1);
        ringLength = needed;
    }

    /** The later partitions of response `k` on the input before the partition
        under way: their share of it, for channel `c`. */
    LUMO_INLINE_BODY void computeTail (int k, int c) noexcept
    {
        const auto& kernel = kernels[(size_t) k];
        auto& state = states[(size_t) c];
        auto& tail = state.tails[(size_t) k];
        const auto count = kernel.partitions - 1;

        if (count <= 0)
        {
            tail.fill (0.0f);
            return;
        }

        const auto* x = state.spectra.data() + (size_t) (newest + ringLength - (count - 1)) * spectrumSize;
        const auto* h = kernel.spectra[(size_t) kernel.used (c)].data();

        std::array<float, spectrumSize> product, samples;
        accumulateSpectrumProducts (x, h, count, product.data());
        fft.inverse (product.data(), samples.data());

        // The second half is the linear part of the circular convolution.
        std::copy (samples.begin() + partitionLength, samples.end(), tail.begin());
    }

    /** `n` outputs of response `k` from the partition's `position` on, for channel
        `c`, whose input is already in place: the later partitions' share plus the
        first partition summed directly (the same order of sums however the
        samples arrive). */
    LUMO_INLINE_BODY void convolveHead (int k, int c, int n, float* output) const noexcept
    {
        const auto& state = states[(size_t) c];
        const auto& head = kernels[(size_t) k].head[(size_t) kernels[(size_t) k].used (c)];
        const auto* tail = state.tails[(size_t) k].data() + position;
        const auto* x = state.recent.data() + partitionLength + position;

        if (n == partitionLength)
        {
            sumFirstPartition (tail, head.data(), x, output);
            return;
        }

        for (int i = 0; i < n; ++i)
        {
            auto y = tail[i];

            for (int j = 0; j < partitionLength; ++j)
                y += head[(size_t) j] * x[i - j];

            output[i] = y;
        }
    }

    /** A partition of input is complete: its spectrum, and what the later
        partitions give the next one. */
    LUMO_INLINE_BODY void finishPartition() noexcept
    {
        newest = (newest + 1) % ringLength;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& state = states[(size_t) c];
            auto* spectrum = state.spectra.data() + (size_t) newest * spectrumSize;
            fft.forward (state.recent.data(), spectrum);
            std::copy (spectrum, spectrum + spectrumSize, spectrum + (size_t) ringLength * spectrumSize);
            std::copy (state.recent.begin() + partitionLength, state.recent.end(), state.recent.begin());

            computeTail (current, c);

            if (fading)
                computeTail (1 - current, c);
        }

        position = 0;
    }

    //==============================================================================
    juce::AudioBuffer<float> prepareResponse (const juce::AudioBuffer<float>& response, double responseRate, bool stereo) const
    {
        const auto channels = std::min (response.getNumChannels(), stereo ? 2 : 1);
        juce::AudioBuffer<float> fixed (std::max (channels, 1), std::max (response.getNumSamples(), 1));
        fixed.clear();

        if (response.getNumSamples() == 0 || channels == 0)
            fixed.setSample (0, 0, 1.0f);
        else
            for (int c = 0; c < channels; ++c)
                fixed.copyFrom (c, 0, response, c, 0, response.getNumSamples());

        const auto trimmed = trim (fixed);
        auto resampled = resample (trimmed, responseRate, rate);

        if (normalisingRate == rate)
        {
            normalise (resampled);
            return resampled;
        }

        // The gain the response has at the level rate, carried over to the working rate.
        const auto atLevelRate = resample (trimmed, responseRate, normalisingRate);
        const auto factor = normalisingFactor (atLevelRate) * (float) (normalisingRate / rate);

        for (int c = 0; c < resampled.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (resampled.getWritePointer (c), factor, resampled.getNumSamples());

        return resampled;
    }

    /** Drops what lies below -80 dB before the first and after the last loud sample of any channel. */
    static juce::AudioBuffer<float> trim (const juce::AudioBuffer<float>& buffer)
    {
        const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
        const auto n = buffer.getNumSamples();
        int first = n, last = -1;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* x = buffer.getReadPointer (c);

            for (int i = 0; i < n; ++i)
            {
                if (std::abs (x[i]) >= threshold)
                {
                    first = std::min (first, i);
                    last = std::max (last, i);
                }
            }
        }

        if (last < 0)
        {
            juce::AudioBuffer<float> silent (buffer.getNumChannels(), 1);
            silent.clear();
            return silent;
        }

        juce::AudioBuffer<float> result (buffer.getNumChannels(), last - first + 1);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            result.copyFrom (c, 0, buffer, c, first, result.getNumSamples());

        return result;
    }

    /** To the working rate: down with the framework's interpolating resampler,
        up by band-limited interpolation. */
    static juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& buffer, double from, double to)
    {
        if (from == to || from <= 0.0 || to <= 0.0)
            return buffer;

        const auto ratio = from / to;

        if (ratio < 1.0)
            return upsample (buffer, ratio);

        juce::AudioBuffer<float> source (buffer);
        juce::MemoryAudioSource memory (source, false);
        juce::ResamplingAudioSource resampler (&memory, false, buffer.getNumChannels());

        const auto length = juce::roundToInt (std::max (1.0, buffer.getNumSamples() / ratio));
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (length, from);

        juce::AudioBuffer<float> result (buffer.getNumChannels(), length);
        resampler.getNextAudioBlock ({ &result, 0, length });
        return result;
    }

    /** Interpolates every output sample from the input samples around it with a
        windowed sinc whose band ends at the input's Nyquist frequency. A straight
        line between samples (what the framework's resampler draws when it goes
        up) would dull the response's top octave by a decibel or more. */
    static juce::AudioBuffer<float> upsample (const juce::AudioBuffer<float>& buffer, double ratio)
    {
        constexpr int halfWidth = 16; // input samples on either side
        const auto n = buffer.getNumSamples();
        const auto length = juce::roundToInt (std::max (1.0, n / ratio));
        juce::AudioBuffer<float> result (buffer.getNumChannels(), length);
        result.clear();
        std::vector<double> weights (2 * halfWidth + 2);

        for (int m = 0; m < length; ++m)
        {
            const auto t = m * ratio;
            const auto centre = (int) std::floor (t);
            const auto first = std::max (0, centre - halfWidth + 1);
            const auto last = std::min (n - 1, centre + halfWidth);

            // sin (pi (t - k)) = (-1)^k sin (pi t): one sine per output sample.
            const auto sinePi = std::sin (juce::MathConstants<double>::pi * (t - centre));

            for (int k = first; k <= last; ++k)
            {
                const auto d = t - k;
                const auto u = d / (double) halfWidth;
                const auto window = u * u < 1.0 ? (1.0 - u * u) * (1.0 - u * u) : 0.0;
                const auto sign = ((centre - k) & 1) == 0 ? 1.0 : -1.0;
                const auto sinc = std::abs (d) < 1.0e-9 ? 1.0 : sign * sinePi / (juce::MathConstants<double>::pi * d);
                weights[(size_t) (k - first)] = sinc * window;
            }

            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                const auto* x = buffer.getReadPointer (c);
                double sum = 0.0;

                for (int k = first; k <= last; ++k)
                    sum += weights[(size_t) (k - first)] * (double) x[k];

                result.setSample (c, m, (float) sum);
            }
        }

        return result;
    }

    /** The gain that gives the response's loudest channel an energy of 1/64. */
    static float normalisingFactor (const juce::AudioBuffer<float>& buffer)
    {
        float loudest = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* x = buffer.getReadPointer (c);
            loudest = std::max (loudest, std::accumulate (x, x + buffer.getNumSamples(), 0.0f, [] (float sum, float v) { return sum + v * v; }));
        }

        return loudest < 1.0e-8f ? 1.0f : 0.125f / std::sqrt (loudest);
    }

    /** Scales the response so that its loudest channel has an energy of 1/64. */
    static void normalise (juce::AudioBuffer<float>& buffer)
    {
        const auto factor = normalisingFactor (buffer);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), factor, buffer.getNumSamples());
    }

    double rate = 44100.0;
    double normalisingRate = 44100.0; // the working rate at which responses are normalised
    int numChannels = 1;
    RealFft32 fft;
    std::array<Kernel, 2> kernels;
    int current = 0;
    std::array<ChannelState, maxChannels> states;
    int ringLength = 0; // input spectra kept, at least the longest response's later partitions
    int newest = 0;     // where the latest input spectrum lies in the ring
    int position = 0;   // samples of the partition under way already taken
    bool holdsSound = false;
    bool fading = false;
    juce::LinearSmoothedValue<float> crossfade;
};
