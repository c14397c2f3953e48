#pragma once

#include "dsp/LumoVerb.h"
#include "presets/PresetManager.h"
#include "Edition.h"
#include "EngineParameterRoutes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>

/** The object a host creates for each instance of the plug-in. It owns the
    parameters and the engine they drive, keeps the meter values the editor
    shows, and writes and reads the state the host stores with its project. */
class LumoVerbAudioProcessor : public juce::AudioProcessor
{
public:
    /** An empty `presetDirectory` means the edition's usual preset folder. */
    explicit LumoVerbAudioProcessor (const Edition& edition = Edition::full(), juce::File presetDirectory = {});
    ~LumoVerbAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 40.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    bool hasEditor() const override { return true; }

    /** The edition's own editor, or the framework's generic one when the entry
        point set no editor factory. */
    juce::AudioProcessorEditor* createEditor() override;

    /** Makes `createEditor` build the editor with this function. The editor
        lives in a library of its own, so the entry point that links it
        supplies it; the renderer and benchmark link no editor. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (LumoVerbAudioProcessor&);
    void setEditorFactory (EditorFactory factory) noexcept { editorFactory = factory; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    juce::AudioProcessorValueTreeState& getValueTreeState() { return parameters.getHandler().getValueTreeState(); }
    LumoVerbParameterHandler& getParameterHandler() noexcept { return parameters.getHandler(); }
    LumoVerb& getEngine() noexcept { return engine; }
    Service::PresetManager& getPresetManager() noexcept { return *presetManager; }
    const Edition& getEdition() const noexcept { return edition; }

    // Meter values, written by the audio thread once per block and read by the
    // editor; relaxed atomics, so a reader may see the previous block's values.
    float getInputLevelDb (int channel) const noexcept    { return inputLevelDisplay[(size_t) channel].load (std::memory_order_relaxed); }
    float getWetLevelDb (int channel) const noexcept      { return wetLevelDisplay[(size_t) channel].load (std::memory_order_relaxed); }
    float getDuckingGainDb (int channel) const noexcept   { return duckingGainDb[(size_t) channel].load (std::memory_order_relaxed); }
    bool isStereoInput() const noexcept                   { return stereoInput.load (std::memory_order_relaxed); }

    /** How many input samples were infinite or not a number, and were
        processed as silence, since the processor was made. */
    juce::uint64 getNonFiniteInputSampleCount() const noexcept { return nonFiniteInputSamples.load (std::memory_order_relaxed); }

    static constexpr float meterFloorDb = -60.0f;
    static constexpr const char* versionString = LUMOVERB_VERSION_STRING; // from the CMake project

private:
    using MeterSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void updateMeter (MeterSmoother& meter, float rms, int numSamples) noexcept;
    static float toMeterDb (float linear) noexcept;

    const Edition& edition;
    EngineParameterRoutes parameters;
    LumoVerb engine;

    std::array<MeterSmoother, 2> inputLevelDb;
    std::array<MeterSmoother, 2> wetLevelDb;

    std::array<std::atomic<float>, 2> inputLevelDisplay {};
    std::array<std::atomic<float>, 2> wetLevelDisplay {};
    std::array<std::atomic<float>, 2> duckingGainDb {};
    std::unique_ptr<Service::PresetManager> presetManager;
    std::atomic<bool> stereoInput { true };
    std::atomic<juce::uint64> nonFiniteInputSamples { 0 };
    EditorFactory editorFactory = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoVerbAudioProcessor)
};
