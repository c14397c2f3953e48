#pragma once

#include "processor/PluginProcessor.h"

#include <map>
#include <memory>
#include <vector>

/** Listening checks of the whole processor, as a measuring tool would make
    them: steady noise into an endless tail, sines near the top of the band
    into the Plate. The tests assert on the figures and the benchmark prints them. */
namespace lumo::checks
{
    /** Pink noise (-3 dB per octave) from white noise through a fixed bank of
        first-order sections, scaled to an RMS level. Seeded, so repeatable. */
    class PinkNoise
    {
    public:
        PinkNoise (juce::int64 seed, float rmsDb);
        float next() noexcept;

    private:
        juce::Random random;
        float state[7] {};
        float scale = 1.0f;
    };

    /** A prepared processor of an edition with plain values set, ready to run
        (settled, and for the Plate with its response taken over). */
    std::unique_ptr<LumoVerbAudioProcessor> makeSettledProcessor (const Edition& edition,
                                                                  const std::map<juce::String, float>& values,
                                                                  double sampleRate, int blockSize);

    /** Runs `numSamples` through the processor in blocks; `source(channel)` gives
        each input sample, `sink(index, left, right)` sees each output frame. */
    template <typename Source, typename Sink>
    void run (LumoVerbAudioProcessor& processor, juce::int64 numSamples, int blockSize, Source&& source, Sink&& sink);

    struct EndlessFigures
    {
        double finiteDb = 0;        // wet RMS over the last 5 s of a minute of pink noise at the longest finite decay
        double oneMinuteDb = 0;     // the same at the endless setting
        double laterDb = 0;         // endless, over the last 5 s of `laterMinutes`
        double laterMinutes = 0;
        double burstStartDb = 0;    // endless, 0.5 s of noise: RMS over 1..3 s after its end
        double burstLateDb = 0;     // and over 28..30 s after its end
    };

    /** Pink noise at -12 dBFS RMS, mix 100 %, into the Hall or Plate (algorithm
        index) of the full edition or into the plate edition (algorithm -1). */
    EndlessFigures measureEndlessDecay (int algorithm, double laterMinutes, double sampleRate = 48000.0);

    struct AliasFigures
    {
        double worstImageDb = -300;     // loudest output outside +-200 Hz of the input frequency, dBFS
        double worstInputHz = 0;        // the sine that gave it
    };

    /** Sines at -6 dBFS peak from 12 kHz to just under the Nyquist frequency into
        the Plate (algorithm 2) or the plate edition (-1), mix 100 %, high cut open. */
    AliasFigures measurePlateAliasing (int algorithm, double sampleRate);
}

#include "SoundChecksRun.h"
