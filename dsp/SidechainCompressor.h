#pragma once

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
        envelopeFilter.setLevelCalculationType (juce::dsp::BallisticsFilterLevelCalculationType::peak);
        update();
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = (float) spec.sampleRate;
        envelopeFilter.prepare (spec);
        update();
        reset();
    }

    void setThreshold (float dB)  { thresholdDb = dB; update(); }
    void setRatio (float r)       { ratio = r; update(); }
    void setAttack (float ms)     { attackMs = ms; update(); }
    void setRelease (float ms)    { releaseMs = ms; update(); }

    void reset() { envelopeFilter.reset(); }

    /** Ducks `signal` by the level of `detector`, both of the same length; the
        signal needs at least as many channels as the detector. */
    void process (const juce::dsp::AudioBlock<const float>& detector, juce::dsp::AudioBlock<float>& signal) noexcept
    {
        const auto numSamples = detector.getNumSamples();
        const auto numChannels = std::min ({ detector.getNumChannels(), signal.getNumChannels(), (size_t) 2 });

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto* dry = detector.getChannelPointer (c);
            auto* wet = signal.getChannelPointer (c);
            float drySum = 0.0f, wetSum = 0.0f, gainSum = 0.0f;

            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto d = dry[i];
                const auto w = wet[i];
                drySum += d * d;
                wetSum += w * w;

                const auto env = envelopeFilter.processSample ((int) c, std::abs (d));
                const auto gain = env < threshold ? 1.0f : std::pow (env * thresholdInverse, ratioInverse - 1.0f);

                gainSum += gain;
                wet[i] = w * gain;
            }

            if (numSamples > 0)
            {
                dryRms[c] = std::sqrt (drySum / (float) numSamples);
                wetRms[c] = std::sqrt (wetSum / (float) numSamples);
                averageGain[c] = gainSum / (float) numSamples;
            }
        }
    }

    float threshold = 1.0f;
    float thresholdInverse = 1.0f;
    float ratioInverse = 1.0f;
    juce::dsp::BallisticsFilter<float> envelopeFilter;
    float sampleRate = 44100.0f;
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float attackMs = 1.0f;
    float releaseMs = 100.0f;
    std::array<float, 2> dryRms {};
    std::array<float, 2> wetRms {};
    std::array<float, 2> averageGain {};

private:
    void update()
    {
        threshold = thresholdDb > -200.0f ? std::pow (10.0f, thresholdDb / 20.0f) : 0.0f;
        thresholdInverse = 1.0f / threshold;
        ratioInverse = 1.0f / ratio;
        envelopeFilter.setAttackTime (attackMs);
        envelopeFilter.setReleaseTime (releaseMs);
    }
};
