/*
 * Shared fixtures for engine tests: a do-nothing processor that a parameter tree can attach to, a
 * rig that builds the engine with pass-through algorithms and connects its parameter routes, and
 * helpers that build and measure signals. A FrameRig is constructed first. Then set() changes
 * parameters, prepare() fixes rate, block size and channel count, and run() pushes a whole signal
 * through. Parameter changes reach the engine only through the routes.poll() call that run() makes
 * before each block.
 */
#pragma once

#include "dsp/LumoVerb.h"
#include "dsp/PassThroughAlgorithm.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

namespace lumo::test
{
    /** The least a parameter tree needs to attach to. */
    class BareProcessor : public juce::AudioProcessor
    {
    public:
        const juce::String getName() const override { return "bare"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    /* Has the factory signature the engine takes but ignores both the algorithm and the ranges, so
       every slot gets a PassThroughAlgorithm. */
    inline std::unique_ptr<AbstractAlgorithm> makePassThrough (ReverbAlgorithm, const AlgorithmRanges&)
    {
        return std::make_unique<PassThroughAlgorithm>();
    }

    /** An engine whose algorithm slots pass audio through unchanged, so that the
        frame around them (pre-delay, block adapter, tone, ducking, mix) can be
        measured exactly. */
    struct FrameRig
    {
        /* Members initialise in declaration order: routes needs processor, and engine needs the
           ranges and maximum pre-delay from routes. Keep processor, routes and engine declared in
           that order. */
        explicit FrameRig (const Edition& edition = Edition::full())
            : routes (processor, edition),
              engine (edition.plateOnly, routes.algorithmRanges(), routes.maximumPreDelayMs(), makePassThrough)
        {
            routes.connect (engine);
        }

        /* The id must name a parameter of the tree. The plain value is converted to its normalised
           0..1 position before the host is notified. */
        void set (const juce::String& id, float plainValue)
        {
            auto* parameter = routes.getHandler().getValueTreeState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        }

        void prepare (double sampleRate, int maxBlock, int channels)
        {
            routes.prepare (engine, { sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
        }

        /** Runs a whole signal through the engine in host blocks of `blockSize`,
            polling the parameters before each block as the processor does. */
        std::vector<std::vector<float>> run (std::vector<std::vector<float>> signal, int blockSize)
        {
            /* Every channel is taken to be as long as the first. The signal is a by-value copy,
               processed in place and returned. */
            const auto length = (int) signal[0].size();

            for (int start = 0; start < length; start += blockSize)
            {
                /* The last block is shorter when the length is not a multiple: 1000 samples in
                   blocks of 256 end with a block of 232. */
                const auto n = std::min (blockSize, length - start);
                std::vector<float*> channels;

                /* Pointers offset into each channel make the block a view, so the engine writes
                   straight into the signal. */
                for (auto& channel : signal)
                    channels.push_back (channel.data() + start);

                routes.poll();
                engine.process (juce::dsp::AudioBlock<float> (channels.data(), channels.size(), (size_t) n));
            }

            return signal;
        }

        BareProcessor processor;
        EngineParameterRoutes routes;
        LumoVerb engine;
    };

    inline std::vector<float> impulse (int length, int position = 0, float height = 1.0f)
    {
        std::vector<float> x ((size_t) length, 0.0f);
        /* The position must be below the length. */
        x[(size_t) position] = height;
        return x;
    }

    inline std::vector<float> sine (int length, double frequency, double sampleRate, float amplitude = 1.0f)
    {
        std::vector<float> x ((size_t) length);

        for (size_t i = 0; i < x.size(); ++i)
            x[i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / sampleRate);

        return x;
    }

    /* Largest absolute value over [from, to). to is clamped to the size, so the default covers the
       rest, and an empty range gives 0. */
    inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
    {
        float p = 0.0f;

        for (size_t i = from; i < std::min (to, x.size()); ++i)
            p = std::max (p, std::abs (x[i]));

        return p;
    }

    /* Only a strictly larger magnitude replaces the best, so ties keep the first index. An empty
       vector gives 0. */
    inline size_t indexOfPeak (const std::vector<float>& x)
    {
        size_t best = 0;

        for (size_t i = 1; i < x.size(); ++i)
            if (std::abs (x[i]) > std::abs (x[best]))
                best = i;

        return best;
    }

    /** Sets a parameter of a processor by its plain value, as a host would. */
    inline void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
    {
        /* Same conversion as FrameRig::set, for a processor's own tree. The id must exist. */
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
}
