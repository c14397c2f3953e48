#pragma once

#include "PeakEnvelope.h"
#include "SimdFloat4.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

/** Hard-knee downward compressor whose level detector listens to one signal
    (the dry input) while its gain is applied to another (the wet reverb), so
    the reverb ducks under a loud input and swells in the gaps.

    While it runs it also gathers, per channel and block, the RMS of both
    signals and the mean gain, from which the processor makes its meters. */
class SidechainCompressor
{
public:
    SidechainCompressor()
    {
        update();
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = (float) spec.sampleRate;
        envelopeFilter.prepare (spec.sampleRate);
        thresholdGlide.reset (spec.sampleRate, glideSeconds);
        ratioGlide.reset (spec.sampleRate, glideSeconds);
        thresholdGlide.setCurrentAndTargetValue (thresholdDb);
        ratioGlide.setCurrentAndTargetValue (ratio);
        update();
        reset();
    }

    /** Threshold and ratio glide to new values over `glideSeconds` once prepared,
        so the gain never jumps when the ducking amount is turned. */
    void setThreshold (float dB)  { thresholdDb = dB; thresholdGlide.setTargetValue (dB); update(); }
    void setRatio (float r)       { ratio = r; ratioGlide.setTargetValue (r); update(); }

    static constexpr double glideSeconds = 0.1;

    /** Takes the set threshold and ratio at once, without a glide. */
    void snapToSettings()
    {
        thresholdGlide.setCurrentAndTargetValue (thresholdDb);
        ratioGlide.setCurrentAndTargetValue (ratio);
        update();
    }
    void setAttack (float ms)     { attackMs = ms; update(); }
    void setRelease (float ms)    { releaseMs = ms; update(); }

    void reset() { envelopeFilter.reset(); }

    /** Ducks `signal` by the level of `detector`, both of the same length; the
        signal needs at least as many channels as the detector. */
    void process (const juce::dsp::AudioBlock<const float>& detector, juce::dsp::AudioBlock<float>& signal) noexcept
    {
        const auto numSamples = detector.getNumSamples();
        const auto numChannels = std::min ({ detector.getNumChannels(), signal.getNumChannels(), (size_t) 2 });
        std::array<float, 2> drySum {}, wetSum {}, gainSum {};

        // While the threshold or ratio glides, short steps with the gain computer moved between them.
        const auto gliding = thresholdGlide.isSmoothing() || ratioGlide.isSmoothing();
        const auto step = gliding ? glideStep : numSamples;

        for (size_t start = 0; start < numSamples; start += step)
        {
            const auto length = std::min (step, numSamples - start);

            if (gliding)
            {
                thresholdGlide.skip ((int) length);
                ratioGlide.skip ((int) length);
                updateGainComputer (thresholdGlide.getCurrentValue(), ratioGlide.getCurrentValue());
            }

            if (! gliding && numChannels == 2)
            {
                duckStereoInPasses (detector.getChannelPointer (0) + start, detector.getChannelPointer (1) + start,
                                    signal.getChannelPointer (0) + start, signal.getChannelPointer (1) + start,
                                    length, drySum, wetSum, gainSum);
                continue;
            }

            for (size_t c = 0; c < numChannels; ++c)
            {
                const auto* dry = detector.getChannelPointer (c) + start;
                auto* wet = signal.getChannelPointer (c) + start;

                if (gliding)
                    duckSampleBySample (c, dry, wet, length, drySum[c], wetSum[c], gainSum[c]);
                else
                    duckInPasses (c, dry, wet, length, drySum[c], wetSum[c], gainSum[c]);
            }
        }

        if (numSamples > 0)
        {
            for (size_t c = 0; c < numChannels; ++c)
            {
                dryRms[c] = std::sqrt (drySum[c] / (float) numSamples);
                wetRms[c] = std::sqrt (wetSum[c] / (float) numSamples);
                averageGain[c] = gainSum[c] / (float) numSamples;
            }
        }
    }

    /** What the last `process` gathered of channel `c` (0 or 1): the RMS of the
        detector, the RMS of the signal before its gain, and the mean gain. */
    float getDetectorRms (size_t c) const noexcept  { return dryRms[c]; }
    float getSignalRms (size_t c) const noexcept    { return wetRms[c]; }
    float getAverageGain (size_t c) const noexcept  { return averageGain[c]; }

private:
    float threshold = 1.0f;
    float thresholdInverse = 1.0f;
    float ratioInverse = 1.0f;
    PeakEnvelope envelopeFilter;
    float sampleRate = 44100.0f;
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float attackMs = 1.0f;
    float releaseMs = 100.0f;
    std::array<float, 2> dryRms {};
    std::array<float, 2> wetRms {};
    std::array<float, 2> averageGain {};

    static constexpr size_t glideStep = 1;
    static constexpr size_t passLength = 64;

    float gainFor (float env) const noexcept
    {
        return env < threshold ? 1.0f : std::pow (env * thresholdInverse, ratioInverse - 1.0f);
    }

    /** Level, gain and statistics a sample at a time (while the gain computer glides). */
    void duckSampleBySample (size_t c, const float* dry, float* wet, size_t length, float& drySum, float& wetSum, float& gainSum) noexcept
    {
        for (size_t i = 0; i < length; ++i)
        {
            const auto d = dry[i];
            const auto w = wet[i];
            drySum += d * d;
            wetSum += w * w;

            const auto gain = gainFor (envelopeFilter.processSample (c, d));
            gainSum += gain;
            wet[i] = w * gain;
        }
    }

    /** The same gains in passes: the level follower (which runs through time)
        alone, then the statistics four samples at a time and the gains only
        where the level reaches the threshold. Gains of 1 leave the samples and
        add exactly 1 each to the sum; the statistics add in another order. */
    void duckInPasses (size_t c, const float* dry, float* wet, size_t length, float& drySum, float& wetSum, float& gainSum) noexcept
    {
        for (size_t start = 0; start < length; start += passLength)
        {
            const auto n = std::min (passLength, length - start);
            const auto* d = dry + start;
            auto* w = wet + start;
            std::array<float, passLength> env;
            const auto allBelow = envelopeFilter.processRun (c, d, env.data(), n, threshold);
            duckPass (d, w, env.data(), allBelow, n, drySum, wetSum, gainSum);
        }
    }

    /** `duckInPasses` for both channels, their level followers in one pass. */
    void duckStereoInPasses (const float* dry0, const float* dry1, float* wet0, float* wet1, size_t length,
                             std::array<float, 2>& drySum, std::array<float, 2>& wetSum, std::array<float, 2>& gainSum) noexcept
    {
        for (size_t start = 0; start < length; start += passLength)
        {
            const auto n = std::min (passLength, length - start);
            std::array<std::array<float, passLength>, 2> env;
            std::array<bool, 2> allBelow;
            envelopeFilter.processRunStereo (dry0 + start, dry1 + start, env[0].data(), env[1].data(), n, threshold, allBelow);
            duckPass (dry0 + start, wet0 + start, env[0].data(), allBelow[0], n, drySum[0], wetSum[0], gainSum[0]);
            duckPass (dry1 + start, wet1 + start, env[1].data(), allBelow[1], n, drySum[1], wetSum[1], gainSum[1]);
        }
    }

    /** One pass of one channel once its levels are known: the statistics four
        samples at a time and the gains only where the level reaches the threshold. */
    void duckPass (const float* d, float* w, const float* env, bool allBelow, size_t n, float& drySum, float& wetSum, float& gainSum) const noexcept
    {
        drySum += sumOfSquares (d, n);
        wetSum += sumOfSquares (w, n);

        if (allBelow)
        {
            gainSum += (float) n;
            return;
        }

        for (size_t i = 0; i < n; ++i)
        {
            const auto gain = gainFor (env[i]);
            gainSum += gain;
            w[i] *= gain;
        }
    }

    static float sumOfSquares (const float* x, size_t n) noexcept
    {
        auto sum = SimdFloat4::zero();
        size_t i = 0;

        for (; i + 4 <= n; i += 4)
        {
            const auto v = SimdFloat4::load (x + i);
            sum += v * v;
        }

        auto total = sum.sum();

        for (; i < n; ++i)
            total += x[i] * x[i];

        return total;
    }
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> thresholdGlide { 0.0f }, ratioGlide { 1.0f };

    void update()
    {
        // Until prepared, and after a glide has arrived, the values apply as set.
        if (! (thresholdGlide.isSmoothing() || ratioGlide.isSmoothing()))
            updateGainComputer (thresholdDb, ratio);

        envelopeFilter.setAttackTime (attackMs);
        envelopeFilter.setReleaseTime (releaseMs);
    }

    void updateGainComputer (float dB, float r) noexcept
    {
        threshold = dB > -200.0f ? std::pow (10.0f, dB / 20.0f) : 0.0f;
        thresholdInverse = 1.0f / threshold;
        ratioInverse = 1.0f / r;
    }
};
