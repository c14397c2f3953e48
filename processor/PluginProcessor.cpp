#include "PluginProcessor.h"
#include "Diagnostics.h"
#include "presets/ParameterDocument.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr juce::uint32 stateMagic = 0x21324356;

    // Sets every infinity and NaN to 0 and returns how many there were. The
    // test looks at the bits, so that no floating-point mode can skip it.
    int silenceNonFiniteSamples (float* samples, int numSamples) noexcept
    {
        // A first pass that the compiler vectorises: almost every block has none.
        juce::uint32 anyNonFinite = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, samples + i, sizeof (bits));
            anyNonFinite |= (juce::uint32) ((bits & 0x7f800000u) == 0x7f800000u);
        }

        if (anyNonFinite == 0)
            return 0;

        int found = 0;

        for (int i = 0; i < numSamples; ++i)
        {
            juce::uint32 bits;
            std::memcpy (&bits, samples + i, sizeof (bits));

            if ((bits & 0x7f800000u) == 0x7f800000u)
            {
                samples[i] = 0.0f;
                ++found;
            }
        }

        return found;
    }
}

LumoVerbAudioProcessor::LumoVerbAudioProcessor (const Edition& e, juce::File presetDirectory)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      edition (e),
      parameters (*this, e),
      engine (e.plateOnly, parameters.algorithmRanges(), parameters.maximumPreDelayMs())
{
    parameters.connect (engine);

    // Before any audio the meters read silence, not a full-scale signal.
    for (auto* meters : { &inputLevelDb, &wetLevelDb })
        for (auto& meter : *meters)
            meter.setCurrentAndTargetValue (meterFloorDb);

    for (auto* display : { &inputLevelDisplay, &wetLevelDisplay })
        for (auto& value : *display)
            value.store (meterFloorDb);

    for (auto& value : duckingGainDb)
        value.store (0.0f); // no ducking before the first block

    auto& state = getValueTreeState().state;
    state.setProperty (Service::PresetManager::presetNameProperty, juce::String(), nullptr);

    if (presetDirectory == juce::File())
        presetDirectory = Service::PresetManager::defaultDirectoryFor (edition.presetFolderName);

    lumo::Diagnostics::write (lumo::Diagnostics::Stream::output, "defaultDirectory: " + presetDirectory.getFullPathName().toStdString());
    presetManager = std::make_unique<Service::PresetManager> (getValueTreeState(), presetDirectory);

    state.setProperty ("version", versionString, nullptr);
}

LumoVerbAudioProcessor::~LumoVerbAudioProcessor()
{
    // It listens to the parameter tree, so it goes first.
    presetManager.reset();
}

const juce::String LumoVerbAudioProcessor::getName() const
{
    return edition.name;
}

void LumoVerbAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = (juce::uint32) juce::jlimit (1, 2, getTotalNumInputChannels());
    parameters.prepare (engine, { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), numChannels });

    const auto rampSteps = (int) std::floor (sampleRate * 0.25);

    // The left input meter keeps its last reading; the others start at the floor.
    inputLevelDb[0].reset (rampSteps);

    for (auto* meter : { &inputLevelDb[1], &wetLevelDb[0], &wetLevelDb[1] })
    {
        meter->reset (rampSteps);
        meter->setCurrentAndTargetValue (meterFloorDb);
    }

    for (size_t c = 0; c < 2; ++c)
    {
        inputLevelDisplay[c].store (inputLevelDb[c].getCurrentValue(), std::memory_order_relaxed);
        wetLevelDisplay[c].store (wetLevelDb[c].getCurrentValue(), std::memory_order_relaxed);
    }

    const auto* input = getBus (true, 0);
    stereoInput.store (getBusCount (true) > 0 && input != nullptr && input->getNumberOfChannels() == 2,
                       std::memory_order_relaxed);
}

void LumoVerbAudioProcessor::releaseResources()
{
    engine.reset();
}

void LumoVerbAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();

    for (auto c = numInputs; c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    parameters.poll();

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (numInputs, buffer.getNumChannels(), 2);

    if (numSamples == 0 || numChannels == 0)
        return;

    // One infinity or NaN would spread through every filter and delay it
    // reaches, and silence the output (the dry signal too) until a reset:
    // such samples are taken as silence before anything else sees them.
    int nonFinite = 0;

    for (int c = 0; c < numChannels; ++c)
        nonFinite += silenceNonFiniteSamples (buffer.getWritePointer (c), numSamples);

    if (nonFinite > 0)
        nonFiniteInputSamples.fetch_add ((juce::uint64) nonFinite, std::memory_order_relaxed);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);
    engine.process (block);

    const auto& ducker = engine.getDucker();

    for (size_t c = 0; c < 2; ++c)
    {
        updateMeter (inputLevelDb[c], ducker.getDetectorRms (c), numSamples);
        updateMeter (wetLevelDb[c], ducker.getSignalRms (c), numSamples);

        inputLevelDisplay[c].store (inputLevelDb[c].getCurrentValue(), std::memory_order_relaxed);
        wetLevelDisplay[c].store (wetLevelDb[c].getCurrentValue(), std::memory_order_relaxed);
        duckingGainDb[c].store (toMeterDb (ducker.getAverageGain (c)), std::memory_order_relaxed);
    }
}

float LumoVerbAudioProcessor::toMeterDb (float linear) noexcept
{
    return linear > 0.0f ? juce::jmax (20.0f * std::log10 (linear), meterFloorDb) : meterFloorDb;
}

void LumoVerbAudioProcessor::updateMeter (MeterSmoother& meter, float rms, int numSamples) noexcept
{
    meter.skip (numSamples);

    const auto level = toMeterDb (rms);

    // Rise at once, fall linearly over a quarter of a second.
    if (meter.getCurrentValue() <= level)
        meter.setCurrentAndTargetValue (level);
    else
        meter.setTargetValue (level);
}

bool LumoVerbAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* LumoVerbAudioProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

void LumoVerbAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = getValueTreeState().copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void LumoVerbAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;

    const auto* bytes = static_cast<const char*> (data);
    const auto magic = juce::ByteOrder::littleEndianInt (bytes);
    const auto declaredLength = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (magic != stateMagic || declaredLength == 0)
        return;

    // Never read past the data, whatever length the header claims.
    const auto available = (size_t) sizeInBytes - 8;
    const auto length = juce::jmin ((size_t) declaredLength, available);
    const auto* text = bytes + 8;
    const auto* end = static_cast<const char*> (std::memchr (text, 0, length));
    const auto textLength = end != nullptr ? (size_t) (end - text) : length;

    if (textLength > ParameterDocument::maxTextBytes)
        return;

    // Text that is not valid UTF-8 is refused: the framework's string and XML
    // reader would read past its end.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) textLength))
        return;

    // Refused before the framework's reader sees it: too deep (its recursion
    // would overflow the stack), an attribute named twice, a document type.
    const auto xml = ParameterDocument::parse (juce::String::fromUTF8 (text, (int) textLength));

    auto& tree = getValueTreeState();

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (tree.state.getType().toString()))
        return;

    // Only what the product knows is restored, with values as plain numbers;
    // a value that is not a finite number leaves its parameter as it is.
    tree.replaceState (juce::ValueTree::fromXml (*ParameterDocument::knownContent (*xml, tree)));
}
