#pragma once

#include "DotProduct.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

/** Convolution of one or two channels with a short response (a few hundred
    taps), computed directly, four taps at a time, with no latency.

    For responses this short and blocks this small (the Plate's 16 samples) a
    direct sum costs far less than a partitioned FFT convolution, needs no
    background thread and takes a new response at once: the response is
    prepared where it is loaded, and while sound runs the old one crossfades
    to the new one over `crossfadeSeconds`.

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

    ShortConvolution()
    {
        juce::AudioBuffer<float> unit (1, 1);
        unit.setSample (0, 0, 1.0f);
        setKernel (kernels[0], unit);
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

        const auto longest = (std::max (longestResponse, 1) + 3) / 4 * 4;

        for (auto& kernel : kernels)
            for (auto& taps : kernel.reversed)
                taps.reserve ((size_t) longest);

        sizeHistory (std::max ({ longest, kernels[0].paddedLength, kernels[1].paddedLength }));
        reset();
    }

    /** Takes a new response declared at `responseRate` (allocates). While sound
        runs, the previous response fades out over `crossfadeSeconds`. */
    void loadResponse (const juce::AudioBuffer<float>& response, double responseRate, bool stereo)
    {
        const auto prepared = prepareResponse (response, responseRate, stereo);
        const auto next = 1 - current;

        setKernel (kernels[(size_t) next], prepared);
        sizeHistory (kernels[(size_t) next].paddedLength);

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
        for (auto& h : history)
            std::fill (h.begin(), h.end(), 0.0f);

        writePosition = historyLength - 1;
        fading = false;
        crossfade.setCurrentAndTargetValue (0.0f);
        holdsSound = false;
    }

    /** Convolves `numSamples` samples of each channel in place (at most the prepared channels). */
    void process (float* const* channels, int channelsInBlock, int numSamples) noexcept
    {
        const auto used = std::min (channelsInBlock, numChannels);

        if (used <= 0 || numSamples <= 0 || history[0].empty())
            return;

        if (writePosition + numSamples > (int) history[0].size())
        {
            // Keep the samples the longest response still reaches, at the front.
            const auto keep = historyLength - 1;

            for (int c = 0; c < numChannels; ++c)
                std::memmove (history[(size_t) c].data(), history[(size_t) c].data() + writePosition - keep, (size_t) keep * sizeof (float));

            writePosition = keep;
        }

        const auto& now = kernels[(size_t) current];
        const auto& before = kernels[(size_t) (1 - current)];

        for (int c = 0; c < numChannels; ++c)
        {
            auto* h = history[(size_t) c].data() + writePosition;

            if (c < used)
            {
                std::copy (channels[c], channels[c] + numSamples, h);
                holdsSound = holdsSound || std::any_of (channels[c], channels[c] + numSamples, [] (float x) { return x != 0.0f; });
            }
            else
            {
                std::fill (h, h + numSamples, 0.0f);
            }
        }

        if (! fading)
        {
            for (int c = 0; c < used; ++c)
            {
                const auto* h = history[(size_t) c].data() + writePosition;
                const auto* k = now.channel (c);

                for (int i = 0; i < numSamples; ++i)
                    channels[c][i] = dot (k, h + i - (now.paddedLength - 1), now.paddedLength);
            }
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                // The old response's weight, as a crossover from it to the new one.
                const auto oldWeight = crossfade.getNextValue();

                for (int c = 0; c < used; ++c)
                {
                    const auto* h = history[(size_t) c].data() + writePosition + i;
                    const auto y = dot (now.channel (c), h - (now.paddedLength - 1), now.paddedLength);
                    const auto yOld = dot (before.channel (c), h - (before.paddedLength - 1), before.paddedLength);
                    channels[c][i] = y * (1.0f - oldWeight) + yOld * oldWeight;
                }
            }

            fading = crossfade.isSmoothing();
        }

        writePosition += numSamples;
    }

    /** Length of the response in use, in samples at the working rate. */
    int getResponseLength() const noexcept { return kernels[(size_t) current].length; }

private:
    /** A response, reversed and padded at its start to a multiple of four taps. */
    struct Kernel
    {
        std::array<std::vector<float>, maxChannels> reversed;
        int length = 0, paddedLength = 0, channels = 1;

        const float* channel (int c) const noexcept { return reversed[(size_t) std::min (c, channels - 1)].data(); }
    };

    static void setKernel (Kernel& kernel, const juce::AudioBuffer<float>& response)
    {
        kernel.length = response.getNumSamples();
        kernel.paddedLength = (kernel.length + 3) / 4 * 4;
        kernel.channels = juce::jlimit (1, maxChannels, response.getNumChannels());

        for (int c = 0; c < kernel.channels; ++c)
        {
            auto& taps = kernel.reversed[(size_t) c];
            taps.assign ((size_t) kernel.paddedLength, 0.0f);
            const auto* source = response.getReadPointer (c);

            for (int k = 0; k < kernel.length; ++k)
                taps[(size_t) (kernel.paddedLength - 1 - k)] = source[k];
        }
    }

    /** Room for `taps` samples of past input; the history keeps what it holds. */
    void sizeHistory (int taps)
    {
        if (taps <= historyLength && ! history[0].empty())
            return;

        const auto newLength = std::max (taps, historyLength);
        const auto capacity = (size_t) (newLength - 1 + chunkLength);

        for (auto& h : history)
        {
            std::vector<float> grown (capacity, 0.0f);

            const auto keep = h.empty() ? 0 : std::max (0, std::min (writePosition, historyLength - 1));

            for (int i = 0; i < keep; ++i)
                grown[(size_t) (newLength - 1 - keep + i)] = h[(size_t) (writePosition - keep + i)];

            h.swap (grown);
        }

        historyLength = newLength;
        writePosition = newLength - 1;
    }

    static float dot (const float* a, const float* b, int n) noexcept { return dotProduct (a, b, n); }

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

    static constexpr int chunkLength = 1024; // samples appended before the history is moved back

    double rate = 44100.0;
    double normalisingRate = 44100.0; // the working rate at which responses are normalised
    int numChannels = 1;
    std::array<Kernel, 2> kernels;
    int current = 0;
    std::array<std::vector<float>, maxChannels> history;
    int historyLength = 0;   // past samples kept, at least the longest padded response
    int writePosition = 0;
    bool holdsSound = false;
    bool fading = false;
    juce::LinearSmoothedValue<float> crossfade;
};
