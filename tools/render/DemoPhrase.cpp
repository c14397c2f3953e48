/*
 * Synthesises a six-second stereo test phrase from scratch. Small generators build each mono sound
 * into a float vector, add mixes one into both output channels at a start offset with separate
 * left and right gains, and makeDemoPhrase places the sounds in time. A single Noise generator,
 * seeded fresh on each call, is shared by the snare, hats and plucks in a fixed call order, so
 * every call at a given rate yields the same phrase. The finished mix is scaled so its peak sits
 * at half of full scale.
 */
#include "DemoPhrase.h"

#include <cmath>
#include <vector>

namespace lumo::render
{
    namespace
    {
        constexpr double twoPi = 6.283185307179586;

        struct Noise
        {
            // A linear congruential generator. next keeps the top 24 bits of state and centres
            // them, giving values in [-1, 1).
            juce::uint32 state = 0x12345678;

            float next() noexcept
            {
                state = state * 1664525u + 1013904223u;
                return (float) ((int) (state >> 8) - (1 << 23)) / (float) (1 << 23);
            }
        };

        void add (juce::AudioBuffer<float>& out, int start, const std::vector<float>& sound, float gainLeft, float gainRight)
        {
            // Samples past the end of out are dropped; out must have at least two channels.
            for (size_t i = 0; i < sound.size() && start + (int) i < out.getNumSamples(); ++i)
            {
                out.addSample (0, start + (int) i, sound[i] * gainLeft);
                out.addSample (1, start + (int) i, sound[i] * gainRight);
            }
        }

        // A pitch that falls from 150 to 50 Hz in a few tens of milliseconds, dying in 0.4 s.
        std::vector<float> kick (double rate)
        {
            // 0.45 s is 21,600 samples at 48 kHz. The pitch starts at 150 Hz and falls towards 50
            // Hz with a 30 ms time constant.
            std::vector<float> s ((size_t) (0.45 * rate));
            double phase = 0.0;

            for (size_t i = 0; i < s.size(); ++i)
            {
                const auto t = (double) i / rate;
                // The phase is accumulated rather than computed from t, so the falling pitch
                // glides without jumps.
                phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / rate;
                s[i] = (float) (std::sin (phase) * std::exp (-t / 0.12));
            }

            return s;
        }

        // Body at 190 Hz plus a burst of noise for the wires.
        std::vector<float> snare (double rate, Noise& noise)
        {
            std::vector<float> s ((size_t) (0.3 * rate));
            float lowPassed = 0.0f;

            for (size_t i = 0; i < s.size(); ++i)
            {
                const auto t = (double) i / rate;
                const auto n = noise.next();
                // A one-pole low-pass: each step moves 35% of the way toward the new noise value,
                // softening the wires.
                lowPassed += 0.35f * (n - lowPassed);
                s[i] = (float) (0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05) + 0.6 * lowPassed * std::exp (-t / 0.09));
            }

            return s;
        }

        // Noise with its lows taken away, short.
        std::vector<float> hat (double rate, Noise& noise)
        {
            std::vector<float> s ((size_t) (0.08 * rate));
            float previous = 0.0f;

            for (size_t i = 0; i < s.size(); ++i)
            {
                const auto n = noise.next();
                // Differencing successive noise values removes the lows; the level decays with a
                // 20 ms time constant.
                s[i] = (float) (0.5 * (n - previous) * std::exp (-(double) i / rate / 0.02));
                previous = n;
            }

            return s;
        }

        // A plucked string by the Karplus-Strong method.
        std::vector<float> pluck (double rate, double frequency, double seconds, Noise& noise)
        {
            std::vector<float> s ((size_t) (seconds * rate));
            // The delay line's length sets the pitch: 110 Hz at 48 kHz rounds to 436 samples. It
            // is at least 2 so each sample has a neighbour to average with.
            const auto period = std::max (2, (int) std::round (rate / frequency));
            std::vector<float> line ((size_t) period);

            for (auto& x : line)
                x = noise.next() * 0.5f;

            size_t index = 0;

            for (size_t i = 0; i < s.size(); ++i)
            {
                const auto next = (index + 1) % line.size();
                const auto y = line[index];
                // Averaging each sample with the next and scaling by 0.996 takes the highs away
                // faster than the lows, so the note dulls as it dies.
                line[index] = 0.996f * 0.5f * (line[index] + line[next]);
                index = next;
                s[i] = y;
            }

            return s;
        }

        // A sawtooth with vibrato through three vowel formants ("ah").
        std::vector<float> vowel (double rate, double frequency, double seconds)
        {
            std::vector<float> s ((size_t) (seconds * rate));
            double phase = 0.0;

            struct Resonator
            {
                double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;

                Resonator (double hz, double bandwidth, double rate)
                {
                    // The pole radius comes from the bandwidth: a wider band gives a smaller r and
                    // a shorter ring, and gain 1 - r scales the input down as r nears 1.
                    const auto r = std::exp (-juce::MathConstants<double>::pi * bandwidth / rate);
                    a1 = 2.0 * r * std::cos (twoPi * hz / rate);
                    a2 = -r * r;
                    gain = 1.0 - r;
                }

                double process (double x)
                {
                    const auto y = gain * x + a1 * y1 + a2 * y2;
                    y2 = y1;
                    y1 = y;
                    return y;
                }
            };

            Resonator formants[] = { { 730.0, 90.0, rate }, { 1090.0, 110.0, rate }, { 2440.0, 170.0, rate } };
            const double weights[] = { 1.0, 0.6, 0.25 };

            for (size_t i = 0; i < s.size(); ++i)
            {
                const auto t = (double) i / rate;
                // Vibrato of ±1.2% at 5.5 Hz, faded in over the first 0.4 s.
                const auto vibrato = 1.0 + 0.012 * std::sin (twoPi * 5.5 * t) * std::min (1.0, t / 0.4);
                phase += frequency * vibrato / rate;
                // The phase is kept in [0, 1), so the sawtooth 2 × phase - 1 spans [-1, 1).
                phase -= std::floor (phase);

                const auto saw = 2.0 * phase - 1.0;
                double y = 0.0;

                for (size_t f = 0; f < 3; ++f)
                    y += weights[f] * formants[f].process (saw);

                // Rises over 80 ms and falls over the last 250 ms, reaching zero at the note's
                // end.
                const auto envelope = std::min (1.0, t / 0.08) * std::min (1.0, (seconds - t) / 0.25);
                s[i] = (float) (3.0 * y * envelope);
            }

            return s;
        }
    }

    juce::AudioBuffer<float> makeDemoPhrase (double rate)
    {
        // Two channels because add writes to channels 0 and 1.
        juce::AudioBuffer<float> out (2, (int) (6.0 * rate));
        out.clear();
        Noise noise;

        const auto beat = 0.375; // 160 beats per minute
        // Converts seconds to a sample index, truncating.
        auto at = [rate] (double seconds) { return (int) (seconds * rate); };

        // Bar one: kick, hats, snare on two and four.
        const auto k = kick (rate), sn = snare (rate, noise);

        // Even beats take the kick and odd beats the snare. Each beat adds a hat half a beat
        // later, made anew on each call so that no two hats are alike.
        for (int b = 0; b < 4; ++b)
        {
            add (out, at (b * beat), b % 2 == 0 ? k : sn, 0.8f, 0.8f);
            add (out, at (b * beat + beat * 0.5), hat (rate, noise), 0.25f, 0.35f);
        }

        // A plucked A minor chord, strummed, panned a little apart.
        const double chord[] = { 110.0, 164.81, 220.0, 261.63, 329.63 };

        for (size_t i = 0; i < 5; ++i)
        {
            // pan runs from 0 to 1 across the five notes, which start 30 ms apart from 1.75 s. The
            // lowest note gets gains 0.6 left and 0.1 right, the highest the reverse.
            const auto pan = (float) i / 4.0f;
            add (out, at (1.75 + 0.03 * (double) i), pluck (rate, chord[i], 2.0, noise), 0.5f * (1.2f - pan), 0.5f * (0.2f + pan));
        }

        // The voice: two notes, then the tail is left to the reverb.
        add (out, at (3.2), vowel (rate, 220.0, 0.7), 0.5f, 0.45f);
        // This note ends at 4.85 s, before the last snare at 5.1 s.
        add (out, at (3.95), vowel (rate, 261.63, 0.9), 0.45f, 0.5f);

        // A last snare hit to hear the tail on its own.
        add (out, at (5.1), sn, 0.7f, 0.7f);

        // Measured over both channels; a silent buffer is left as it is rather than divided by
        // zero.
        const auto peak = out.getMagnitude (0, out.getNumSamples());

        if (peak > 0.0f)
            out.applyGain (0.5f / peak); // -6 dBFS

        return out;
    }
}
