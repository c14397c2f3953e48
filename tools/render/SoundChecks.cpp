/*
 * Runs the processor on measured signals and boils its output down to a few levels in dB.
 * PinkNoise gives a repeatable, level-calibrated input, and makeSettledProcessor builds a fresh
 * processor for each measurement with its values applied and its engine ready. The run template
 * then streams samples through it block by block. measureEndlessDecay feeds steady noise and a
 * short burst into finite and endless decay settings. measurePlateAliasing sweeps high sines into
 * the Plate and looks for the loudest energy away from each tone.
 */
#include "SoundChecks.h"

#include <cmath>

namespace lumo::checks
{
    PinkNoise::PinkNoise (juce::int64 seed, float rmsDb)
        : random (seed)
    {
        // Measure the filter's own level once, then scale to the asked RMS.
        double sum = 0.0;
        // The probe runs with scale still at its default of 1, so it measures the filter's raw
        // level. It also advances the random generator and the filter state, so the first sample
        // heard carries on from there, and the sequence is still the same for each seed.
        constexpr int probe = 1 << 17;

        for (int i = 0; i < probe; ++i)
        {
            const auto x = next();
            sum += (double) x * x;
        }

        // For -12 dB the target gain is about 0.251, divided by the measured RMS.
        scale = juce::Decibels::decibelsToGain (rmsDb) / (float) std::sqrt (sum / probe);
    }

    float PinkNoise::next() noexcept
    {
        // Seven one-pole sections whose sum falls close to 3 dB per octave over the audio band.
        const auto white = random.nextFloat() * 2.0f - 1.0f;
        state[0] = 0.99886f * state[0] + white * 0.0555179f;
        state[1] = 0.99332f * state[1] + white * 0.0750759f;
        state[2] = 0.96900f * state[2] + white * 0.1538520f;
        state[3] = 0.86650f * state[3] + white * 0.3104856f;
        state[4] = 0.55000f * state[4] + white * 0.5329522f;
        state[5] = -0.7616f * state[5] - white * 0.0168980f;
        // state[6] is summed before it is updated, so it adds the previous sample's white value, a
        // one-sample delay.
        const auto pink = state[0] + state[1] + state[2] + state[3] + state[4] + state[5] + state[6] + white * 0.5362f;
        state[6] = white * 0.115926f;
        return pink * scale;
    }

    std::unique_ptr<LumoVerbAudioProcessor> makeSettledProcessor (const Edition& edition,
                                                                  const std::map<juce::String, float>& values,
                                                                  double sampleRate, int blockSize)
    {
        auto processor = std::make_unique<LumoVerbAudioProcessor> (edition);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);

        // Values are plain, in parameter units, and are normalised before they are set. IDs that
        // name no parameter are skipped without an error.
        for (const auto& [id, value] : values)
            if (auto* parameter = processor->getValueTreeState().getParameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

        // The bus layout and the values are set before prepareToPlay.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        // The values arrive with the first blocks; the Plate takes over its response from another thread.
        for (int round = 0; round < 200; ++round)
        {
            run (*processor, blockSize, blockSize, [] (int) { return 0.0f; }, [] (juce::int64, float, float) {});

            // Runs at least nine silent blocks whatever happens. After that it polls readiness
            // with 5 ms sleeps, for up to 192 waits or about a second. The processor is returned
            // after round 200 even if the engine never becomes ready.
            if (round >= 8 && processor->getEngine().isReadyToRender())
                break;

            if (round >= 8)
                juce::Thread::sleep (5);
        }

        return processor;
    }

    namespace
    {
        std::map<juce::String, float> wetValues (int algorithm, float decay)
        {
            // Mix 1 makes the output fully wet. The plate edition has no algorithm choice, so
            // index -1 leaves that value out.
            std::map<juce::String, float> values { { "mix", 1.0f }, { "decay", decay } };

            if (algorithm >= 0)
                values["algorithm"] = (float) algorithm;

            return values;
        }

        const Edition& editionFor (int algorithm) { return algorithm >= 0 ? Edition::full() : Edition::plate(); }

        // Floored at -300 dB, so silence or an empty window gives -300 and not minus infinity.
        double decibels (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

        /** Mean power of both channels over [from, to) of `length` samples of pink noise. */
        double noiseLevel (LumoVerbAudioProcessor& processor, double sampleRate, double seconds, double fromSeconds, double toSeconds,
                           double& laterDb, double laterFrom, double laterTo)
        {
            PinkNoise pink (17, -12.0f);
            float current = 0.0f;
            double sum = 0.0, laterSum = 0.0;
            juce::int64 count = 0, laterCount = 0;
            const auto from = (juce::int64) (fromSeconds * sampleRate), to = (juce::int64) (toSeconds * sampleRate);
            const auto laterStart = (juce::int64) (laterFrom * sampleRate), laterEnd = (juce::int64) (laterTo * sampleRate);

            run (processor, (juce::int64) (seconds * sampleRate), 512,
                 [&] (int channel) { if (channel == 0) current = pink.next(); return current; },
                 [&] (juce::int64 i, float l, float r)
                 {
                     // The mean of the left and right power, so a stereo output is measured as a
                     // single level.
                     const auto p = 0.5 * ((double) l * l + (double) r * r);

                     if (i >= from && i < to) { sum += p; ++count; }
                     if (i >= laterStart && i < laterEnd) { laterSum += p; ++laterCount; }
                 });

            laterDb = decibels (laterCount > 0 ? laterSum / (double) laterCount : 0.0);
            return decibels (count > 0 ? sum / (double) count : 0.0);
        }
    }

    EndlessFigures measureEndlessDecay (int algorithm, double laterMinutes, double sampleRate)
    {
        EndlessFigures figures;
        figures.laterMinutes = laterMinutes;
        const auto& edition = editionFor (algorithm);

        {
            auto processor = makeSettledProcessor (edition, wetValues (algorithm, 0.97f), sampleRate, 512);
            double unused = 0;
            // The second window is empty (0..0), so the later level it reports is -300 dB and is
            // thrown away.
            figures.finiteDb = noiseLevel (*processor, sampleRate, 60.0, 55.0, 60.0, unused, 0, 0);
        }

        {
            const auto later = laterMinutes * 60.0;
            auto processor = makeSettledProcessor (edition, wetValues (algorithm, 1.0f), sampleRate, 512);
            // One run serves both windows. With laterMinutes = 10 it plays 600 s and averages
            // 55..60 s and 595..600 s, and the run is never shorter than a minute.
            figures.oneMinuteDb = noiseLevel (*processor, sampleRate, std::max (60.0, later), 55.0, 60.0,
                                              figures.laterDb, later - 5.0, later);
        }

        {
            auto processor = makeSettledProcessor (edition, wetValues (algorithm, 1.0f), sampleRate, 512);
            PinkNoise pink (23, -12.0f);
            const auto burst = (juce::int64) (0.5 * sampleRate);
            float current = 0.0f;
            double early = 0.0, late = 0.0;
            juce::int64 earlyCount = 0, lateCount = 0;
            // Times are counted from the end of the burst, so the run lasts at(30.0) = 30.5 s in
            // total.
            const auto at = [&] (double s) { return burst + (juce::int64) (s * sampleRate); };

            juce::int64 played = 0;

            run (*processor, at (30.0), 512,
                 [&] (int channel)
                 {
                     if (channel == 0)
                         current = played++ < burst ? pink.next() : 0.0f;

                     return current;
                 },
                 [&] (juce::int64 i, float l, float r)
                 {
                     const auto p = 0.5 * ((double) l * l + (double) r * r);

                     if (i >= at (1.0) && i < at (3.0)) { early += p; ++earlyCount; }
                     if (i >= at (28.0) && i < at (30.0)) { late += p; ++lateCount; }
                 });

            // The count is floored at 1 to avoid dividing by zero, and an empty window then reads
            // -300 dB.
            figures.burstStartDb = decibels (early / (double) std::max ((juce::int64) 1, earlyCount));
            figures.burstLateDb = decibels (late / (double) std::max ((juce::int64) 1, lateCount));
        }

        return figures;
    }

    namespace
    {
        /** Levels (dBFS of a sine's peak) of the bins of a Blackman-Harris windowed transform. */
        std::vector<double> spectrumDb (const std::vector<float>& x, int order)
        {
            const auto n = (size_t) 1 << order;
            juce::dsp::FFT fft (order);
            std::vector<float> data (2 * n, 0.0f);
            double windowSum = 0.0;

            // If x is shorter than 2^order, the rest of the frame stays zero.
            for (size_t i = 0; i < n && i < x.size(); ++i)
            {
                const auto t = juce::MathConstants<double>::twoPi * (double) i / (double) (n - 1);
                const auto w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
                data[i] = (float) (w * x[i]);
                windowSum += w;
            }

            fft.performFrequencyOnlyForwardTransform (data.data(), true);
            std::vector<double> db (n / 2);

            for (size_t k = 0; k < n / 2; ++k)
                db[k] = 20.0 * std::log10 (std::max (2.0 * (double) data[k] / windowSum, 1.0e-15));

            return db;
        }
    }

    AliasFigures measurePlateAliasing (int algorithm, double sampleRate)
    {
        AliasFigures figures;
        const auto& edition = editionFor (algorithm);
        // Opens the filters and removes the predelay, so the output holds the tone's reverb and
        // anything else the Plate makes.
        auto values = wetValues (algorithm, 0.5f);
        values["highCut"] = 22000.0f;
        values["lowCut"] = 20.0f;
        values["predelayMs"] = 0.0f;
        constexpr int order = 14;

        const auto render = [&] (double hz)
        {
            // Each frequency gets its own freshly settled processor, so no tail carries over from
            // the previous tone.
            auto processor = makeSettledProcessor (edition, values, sampleRate, 512);
            const auto amplitude = juce::Decibels::decibelsToGain (-6.0);
            const auto settle = (juce::int64) (0.5 * sampleRate);
            const auto length = (juce::int64) 1 << order;
            std::vector<float> out;
            out.reserve ((size_t) length);
            juce::int64 index = 0;
            const auto channels = processor->getTotalNumInputChannels();

            run (*processor, settle + length, 512,
                 [&] (int channel)
                 {
                     const auto v = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * (double) index / sampleRate));

                     // index moves on after the last channel, so every channel of a frame gets the
                     // same sine sample.
                     if (channel == channels - 1)
                         ++index;

                     return v;
                 },
                 [&] (juce::int64 i, float l, float) { if (i >= settle) out.push_back (l); });

            return out;
        };

        const auto nyquist = sampleRate * 0.5;
        const auto binHz = sampleRate / (double) (1 << order);

        // At 48 kHz the sweep covers 24 tones, from 12 kHz to 23.5 kHz in 500 Hz steps.
        for (double hz = 12000.0; hz < nyquist - 100.0; hz += 500.0)
        {
            const auto db = spectrumDb (render (hz), order);

            // Everything but the tone itself (its reverb is smeared by the modulation by a few hertz).
            for (size_t k = (size_t) (50.0 / binHz); k < db.size(); ++k)
            {
                if (std::abs ((double) k * binHz - hz) > 200.0 && db[k] > figures.worstImageDb)
                {
                    figures.worstImageDb = db[k];
                    figures.worstInputHz = hz;
                }
            }
        }

        return figures;
    }
}
