#pragma once

#include "processor/PluginProcessor.h"

#include <functional>
#include <memory>

namespace lumo::render
{
    /** How long to keep rendering after the input has ended. */
    struct Tail
    {
        bool automatic = true;     // until the output stays below -90 dBFS for 100 ms
        double seconds = 0.0;      // a fixed time when not automatic
        static constexpr double maximumSeconds = 40.0;
    };

    /** Runs audio through the plug-in's own processor, offline: the same signal
        path as in a host, driven block by block. */
    class OfflineRenderer
    {
    public:
        using Progress = std::function<void (double fractionDone)>;

        explicit OfflineRenderer (const Edition& edition, const juce::File& presetDirectory = {});
        ~OfflineRenderer();

        /** "hall", "room", "plate" or "air" (any case); the plate edition takes only "plate". */
        juce::Result selectAlgorithm (const juce::String& name);

        /** A factory or user preset by name, or a ".lumopreset" file. */
        juce::Result loadPreset (const juce::String& nameOrFile);

        /** A parameter by ID, from text as its own text field would take it
            ("3.0 sec", "35", "Plate"). Text that holds no value is refused. */
        juce::Result setParameter (const juce::String& id, const juce::String& text);

        /** A parameter by ID, to the value presets and host states store for it
            (the numbers `--list-parameters` gives in brackets). A value
            outside that range is refused. */
        juce::Result setStoredValue (const juce::String& id, const juce::String& number);

        /** Writes the present settings as a preset file named after `file`. */
        juce::Result savePreset (const juce::File& file);

        /** One line per parameter: ID, range, current text. */
        juce::String describeParameters();

        /** Preset names with their categories, one per line. */
        juce::String describePresets();

        /** Renders `input` (1 or 2 channels) in blocks of `blockSize` samples and
            returns the output, with the tail appended. */
        juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                                         const Tail& tail, const Progress& progress = {});

        /** The response of the present settings to a unit impulse. */
        juce::AudioBuffer<float> renderImpulse (double sampleRate, int numChannels, int blockSize, const Tail& tail,
                                                const Progress& progress = {});

        /** The decay text of the present settings, as the plug-in shows it. */
        juce::String decayText();

        LumoVerbAudioProcessor& getProcessor() noexcept { return *processor; }

    private:
        void prepare (double sampleRate, int numChannels, int blockSize);
        void settle (double sampleRate, int numChannels, int blockSize);

        const Edition& edition;
        std::unique_ptr<LumoVerbAudioProcessor> processor;
    };
}
