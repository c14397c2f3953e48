#pragma once

#include "dsp/Plate.h"
#include "dsp/RingAlgorithm.h"
#include "dsp/RandomSource.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

/** Helpers for driving whole algorithms through the processor: parameter
    values, processing signals in host blocks, waiting for the Plate's
    convolution, and measuring decay times. */
namespace algotest
{
    enum AlgorithmIndex { hall = 0, room = 1, plate = 2, ambience = 3 };

    inline const char* nameOf (int algorithm)
    {
        static const char* names[] = { "Hall", "Room", "Plate", "Ambience" };
        return names[algorithm];
    }

    using Signal = std::vector<std::vector<float>>; // [channel][sample]

    inline Signal silence (int channels, int length) { return Signal ((size_t) channels, std::vector<float> ((size_t) length, 0.0f)); }

    inline Signal impulse (int channels, int length, float height = 1.0f)
    {
        auto s = silence (channels, length);

        for (auto& c : s)
            c[0] = height;

        return s;
    }

    inline Signal noise (int channels, int length, float level, juce::int64 seed)
    {
        juce::Random random (seed);
        auto s = silence (channels, length);

        for (auto& c : s)
            for (auto& v : c)
                v = level * (2.0f * random.nextFloat() - 1.0f);

        return s;
    }

    inline void setParameter (LumoVerbAudioProcessor& proc, const juce::String& id, float value)
    {
        auto* parameter = proc.getValueTreeState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The values the measuring tests start from: the wet signal alone, no
        pre-delay, and the high and low cut out of the way (the ducking only
        acts above full scale at its default). */
    inline std::map<juce::String, float> wetOnly (int algorithm)
    {
        return { { "algorithm", (float) algorithm }, { "mix", 1.0f }, { "predelayMs", 0.0f }, { "lowCut", 20.0f },
                 { "highCut", 22000.0f } };
    }

    /** A processor with one or two channels, the given values applied, prepared,
        and run for `warmUpSeconds` of silence so that the algorithm switch, the
        ring fades and the parameter smoothers have all settled. */
    inline std::unique_ptr<LumoVerbAudioProcessor> makeProcessor (int numChannels,
                                                                  const std::map<juce::String, float>& values,
                                                                  int blockSize = 512,
                                                                  double sampleRate = 48000.0,
                                                                  const Edition& edition = Edition::full())
    {
        auto proc = std::make_unique<LumoVerbAudioProcessor> (edition);

        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        proc->setBusesLayout (layout);

        for (const auto& [id, value] : values)
            setParameter (*proc, id, value);

        // As a host does: the rate and block size first, then the preparation.
        proc->setRateAndBufferSizeDetails (sampleRate, blockSize);
        proc->prepareToPlay (sampleRate, blockSize);
        return proc;
    }

    /** Runs a signal through the processor in host blocks of `blockSize`. */
    inline Signal process (LumoVerbAudioProcessor& proc, const Signal& input, int blockSize)
    {
        const auto numChannels = (int) input.size();
        const auto length = (int) input[0].size();
        auto output = silence (numChannels, length);

        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            buffer.setSize (numChannels, n, false, false, true);

            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);

            proc.processBlock (buffer, midi);

            for (int c = 0; c < numChannels; ++c)
                std::copy_n (buffer.getReadPointer (c), n, output[(size_t) c].data() + start);
        }

        return output;
    }

    /** Silence in host blocks, at least `seconds` long and a whole number of
        the algorithms' 32-sample blocks: the Plate decimates by two, so what
        follows must start on the same sample parity whatever the host block size. */
    inline void runSilence (LumoVerbAudioProcessor& proc, int numChannels, double seconds, int blockSize)
    {
        const auto blocks = std::max (1, (int) std::ceil (seconds * proc.getSampleRate() / 32.0));
        process (proc, silence (numChannels, blocks * 32), blockSize);
    }

    inline Plate& plateOf (LumoVerbAudioProcessor& proc)
    {
        return dynamic_cast<Plate&> (proc.getEngine().getAlgorithm (algotest::plate));
    }

    /** The rings of an algorithm built on them (any but the stand-in). */
    inline const RingPair& ringPairOf (LumoVerbAudioProcessor& proc, size_t algorithm)
    {
        auto& a = proc.getEngine().getAlgorithm (algorithm);

        if (auto* p = dynamic_cast<Plate*> (&a))
            return p->getRings();

        return dynamic_cast<RingAlgorithm&> (a).getRings();
    }

    /** The length the Plate's convolution ends up with for the response it
        built last: its recorded samples less the silence the convolution trims
        away (below -80 dB at either end), resampled from the declared rate to
        the rings' rate. */
    inline int expectedConvolutionLength (Plate& p, float size)
    {
        const auto& buffer = p.getBuiltResponse();
        const auto channels = p.usesStereoResponse() ? std::min (2, buffer.getNumChannels()) : 1;
        const auto threshold = juce::Decibels::decibelsToGain (-80.0f);
        auto first = buffer.getNumSamples(), last = -1;

        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                if (std::abs (buffer.getSample (c, i)) >= threshold)
                {
                    first = std::min (first, i);
                    last = std::max (last, i);
                }
            }
        }

        const auto kept = std::max (1, last - first + 1);
        const auto factor = (double) Plate::impulseRateFor (size) / (double) p.getRings().getWorkingRate();
        return juce::roundToInt (std::max (1.0, kept / factor));
    }

    /** Feeds silence until the Plate's convolution has taken over the response
        that the last `size` update built, then a little longer so that its
        crossfade is over. The convolution prepares responses on its own thread,
        so this waits (with a generous timeout) instead of counting blocks. */
    inline bool waitForPlateResponse (LumoVerbAudioProcessor& proc, int numChannels, float size, int blockSize)
    {
        auto& p = plateOf (proc);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

        while (std::chrono::steady_clock::now() < deadline)
        {
            runSilence (proc, numChannels, 0.01, blockSize);

            if (p.getActiveImpulseLength() == expectedConvolutionLength (p, size))
            {
                runSilence (proc, numChannels, 0.2, blockSize);
                return true;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }

        return false;
    }

    /** Parameters set, prepared, settled: ready for a measurement. */
    inline std::unique_ptr<LumoVerbAudioProcessor> settledProcessor (int numChannels,
                                                                     const std::map<juce::String, float>& values,
                                                                     int blockSize = 512,
                                                                     double sampleRate = 48000.0)
    {
        auto proc = makeProcessor (numChannels, values, blockSize, sampleRate);
        const auto algorithm = juce::roundToInt (values.count ("algorithm") != 0 ? values.at ("algorithm") : 0.0f);

        // The first blocks switch to the algorithm, fade the rings out and in
        // again and let the per-block parameter smoothers arrive.
        runSilence (*proc, numChannels, std::max (0.5, 64.0 * blockSize / sampleRate), blockSize);

        if (algorithm == plate)
        {
            const auto size = values.count ("size") != 0 ? values.at ("size") : 0.5f;
            EXPECT_TRUE (waitForPlateResponse (*proc, numChannels, size, blockSize)) << "the plate's response never arrived";
        }

        return proc;
    }

    //==============================================================================
    inline bool allFinite (const Signal& s)
    {
        for (const auto& c : s)
            for (auto v : c)
                if (! std::isfinite (v))
                    return false;

        return true;
    }

    inline float peak (const Signal& s, size_t from = 0, size_t to = SIZE_MAX)
    {
        float p = 0.0f;

        for (const auto& c : s)
        {
            const auto end = (std::ptrdiff_t) std::min (to, c.size());
            const auto begin = std::min ((std::ptrdiff_t) from, end);

            for (auto it = c.begin() + begin; it != c.begin() + end; ++it)
                p = std::max (p, std::abs (*it));
        }

        return p;
    }

    /** Mean power over all channels of samples [from, to). */
    inline double power (const Signal& s, size_t from, size_t to)
    {
        double sum = 0.0;
        size_t count = 0;

        for (const auto& c : s)
        {
            for (size_t i = from; i < std::min (to, c.size()); ++i)
                sum += (double) c[i] * c[i];

            count += std::min (to, c.size()) - std::min (from, c.size());
        }

        return count > 0 ? sum / (double) count : 0.0;
    }

    inline double decibels (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

    /** Decay time by Schroeder backward integration: the energy decay curve of
        all channels together, a least-squares line through it between -5 dB and
        `-5 - range` dB, extrapolated to 60 dB. Returns 0 if the curve never gets
        that far. */
    inline double schroederDecayTime (const Signal& response, double sampleRate, double range = 20.0)
    {
        const auto length = response[0].size();
        std::vector<double> edc (length + 1, 0.0);

        for (size_t i = length; i-- > 0;)
        {
            double e = 0.0;

            for (const auto& c : response)
                e += (double) c[i] * c[i];

            edc[i] = edc[i + 1] + e;
        }

        if (edc[0] <= 0.0)
            return 0.0;

        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        size_t n = 0;
        bool reachedEnd = false;

        for (size_t i = 0; i < length; ++i)
        {
            const auto level = 10.0 * std::log10 (std::max (edc[i], 1.0e-300) / edc[0]);

            if (level > -5.0)
                continue;

            if (level < -5.0 - range)
            {
                reachedEnd = true;
                break;
            }

            const auto t = (double) i / sampleRate;
            sx += t; sy += level; sxx += t * t; sxy += t * level;
            ++n;
        }

        if (! reachedEnd || n < 2)
            return 0.0;

        const auto slope = ((double) n * sxy - sx * sy) / ((double) n * sxx - sx * sx);
        return slope < 0.0 ? -60.0 / slope : 0.0;
    }

    /** The decay time that the decay law promises for a `decay` value (seconds). */
    inline double nominalDecayTime (int algorithm, float decay)
    {
        const auto& ranges = AlgorithmFacts::of (reverbAlgorithm::all[(size_t) algorithm]).ranges;
        const auto bottom = ranges.decayTime.bottom;
        const auto top = ranges.decayTime.top;
        const auto middle = ranges.decayTimeDefault;
        const auto k = std::log10 (0.5) / std::log10 ((middle - bottom) / (top - bottom));
        return std::pow ((double) decay, 1.0 / k) * (top - bottom) + bottom;
    }
}
