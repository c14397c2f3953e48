#include "LumoVerb.h"
#include "AlgorithmFactory.h"

#include <cmath>
#include <iostream>

namespace
{
    // Every setter ignores a value that is not a finite number: the engine
    // keeps the setting it has rather than carry a NaN into its filters and
    // delay lengths, where it would silence the output for good.
    bool isUsable (float value) noexcept { return std::isfinite (value); }

    /** The algorithm of a value of the `algorithm` choice (its nearest); says
        so on standard output if the value lies beyond the last. */
    ReverbAlgorithm algorithmFor (float value)
    {
        if (std::round (value) > (float) (reverbAlgorithm::count - 1))
            std::cout << "Unused algorithm selection index " << value << std::endl;

        return reverbAlgorithm::nearestTo (value);
    }
}

LumoVerb::LumoVerb (bool plateOnlyEdition,
                    const std::array<AlgorithmRanges, numAlgorithms>& rangesByAlgorithm,
                    float maximumPreDelayMilliseconds,
                    AlgorithmMaker makeAlgorithm)
    : plateOnly (plateOnlyEdition),
      maximumPreDelayMs (maximumPreDelayMilliseconds),
      defaultAlgorithm (plateOnlyEdition ? ReverbAlgorithm::plate : ReverbAlgorithm::hall)
{
    if (makeAlgorithm == nullptr)
        makeAlgorithm = createAlgorithm;

    selectedAlgorithm = defaultAlgorithm;

    ducker.setThreshold (0.0f);
    ducker.setRatio (1.0f);
    ducker.setAttack (1.0f);
    ducker.setRelease (100.0f);

    mixer.reset();

    for (size_t index = 0; index < numAlgorithms; ++index)
        tiltDefaults[index] = rangesByAlgorithm[index].tiltDefault;

    // One slot per algorithm, in the order of ReverbAlgorithm; the plate
    // edition has the Plate's alone.
    for (const auto algorithm : reverbAlgorithm::all)
        if (! plateOnly || algorithm == ReverbAlgorithm::plate)
            algorithms.push_back (makeAlgorithm (algorithm, rangesByAlgorithm[reverbAlgorithm::indexOf (algorithm)]));

    mixer.setMixingRule (juce::dsp::DryWetMixingRule::sin3dB);
}

void LumoVerb::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    prepareStages (newSpec);

    if (! initialised)
    {
        initialised = true;
        setAlgorithm ((float) reverbAlgorithm::indexOf (defaultAlgorithm));
        return;
    }

    // Much of what the setters set depends on the sample rate
    // (loop gains from decay times, filter corners), so a new preparation
    // applies every value again.
    applyCurrentValues();
}

void LumoVerb::reset()
{
    for (auto& channel : dryBuffer)
        std::fill (channel.begin(), channel.end(), 0.0f);

    preDelay.clear();

    for (auto& algorithm : algorithms)
        algorithm->reset();

    toneStage.reset();
    mixer.reset();
    ducker.reset();

    crossfade.cancel();
    hasProcessed = false;
    hasStarted = false;
    inputIsSounding = false;
    silenceWatch.reset();
    asleep = false;
}

void LumoVerb::setAlgorithm (float value)
{
    if (! isUsable (value))
        return;

    selectedAlgorithm = algorithmFor (value);
    activeAlgorithm = plateOnly ? 0 : slotOf (selectedAlgorithm);

    reset();

    prepareStages (spec);
    applyCurrentValues();
}

void LumoVerb::switchAlgorithm (float value)
{
    if (! isUsable (value))
        return;

    const auto algorithm = algorithmFor (value);

    if (! hasProcessed || plateOnly)
    {
        setAlgorithm (value);
        return;
    }

    if (slotOf (algorithm) == activeAlgorithm)
        return;

    crossfade.begin (activeAlgorithm, inputIsSounding);
    selectedAlgorithm = algorithm;
    activeAlgorithm = slotOf (algorithm);

    for (size_t slot = 0; slot < algorithms.size(); ++slot)
    {
        if (slot == crossfade.getFadingSlot())
            continue;

        algorithms[slot]->reset();
        algorithms[slot]->prepare (spec);
    }

    forwardCurrentValues();
}

void LumoVerb::process (juce::dsp::AudioBlock<float> block)
{
    if (maximumBlockSize == 0 || ! blockAdapter.isPrepared())
        return;

    // Values that arrive before the first sound (a host that restores or
    // sets them right after preparing) apply at once, not through a glide.
    if (! hasStarted)
    {
        toneStage.finishGlides();
        ducker.snapToSettings();
        mixer.reset();
        preDelay.jumpToTime();
        hasStarted = true;
    }

    for (size_t start = 0; start < block.getNumSamples(); start += maximumBlockSize)
    {
        const auto length = std::min (maximumBlockSize, block.getNumSamples() - start);
        processChunk (block.getSubBlock (start, length));
    }
}

//==============================================================================
void LumoVerb::setPreDelay (float milliseconds)
{
    if (keep (given.preDelay, milliseconds))
        preDelay.setTime (milliseconds);
}

void LumoVerb::setMix (float proportion)
{
    if (! keep (given.mix, proportion))
        return;

    mixProportion = juce::jlimit (0.0f, 1.0f, proportion);
    mixer.setWetMixProportion (mixProportion);
}

void LumoVerb::setHighCut (float hz)
{
    if (keep (given.highCut, hz))
        toneStage.setHighCut (hz);
}

void LumoVerb::setLowCut (float hz)
{
    if (keep (given.lowCut, hz))
        toneStage.setLowCut (hz);
}

void LumoVerb::setTilt (float v)
{
    if (! keep (given.tilt, v))
        return;

    const auto neutral = tiltDefaults[reverbAlgorithm::indexOf (selectedAlgorithm)];
    toneStage.setTilt (Algorithm::curve (v, neutral));
}

void LumoVerb::setDuckingAmount (float v)
{
    if (! keep (given.duckingAmount, v))
        return;

    ducker.setThreshold ((1.0f - v) * -80.0f);
    ducker.setRatio (19.0f * v + 1.0f);
}

void LumoVerb::setDuckingSpeed (float v)
{
    if (! keep (given.duckingSpeed, v))
        return;

    const auto s = (1.0f - v) * 0.9f + 0.1f;
    ducker.setAttack (200.0f * s);
    ducker.setRelease (1200.0f * s);
}

void LumoVerb::setDecay (float v)            { if (keep (given.decay, v))            forListeningAlgorithms ([v] (Algorithm& a) { a.setDecay (v); }); }
void LumoVerb::setSize (float v)             { if (keep (given.size, v))             forListeningAlgorithms ([v] (Algorithm& a) { a.setSize (v); }); }
void LumoVerb::setDiffusion (float v)        { if (keep (given.diffusion, v))        forListeningAlgorithms ([v] (Algorithm& a) { a.setDiffusion (v); }); }
void LumoVerb::setModulationRate (float v)   { if (keep (given.modulationRate, v))   forListeningAlgorithms ([v] (Algorithm& a) { a.setModulationRate (v); }); }
void LumoVerb::setModulationWidth (float v)  { if (keep (given.modulationWidth, v))  forListeningAlgorithms ([v] (Algorithm& a) { a.setModulationWidth (v); }); }
void LumoVerb::setDampingIntensity (float v) { if (keep (given.dampingIntensity, v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setDampingIntensity (v); }); }
void LumoVerb::setCharacter (float v)        { if (keep (given.character, v))        forListeningAlgorithms ([v] (Algorithm& a) { a.setCharacter (v); }); }

void LumoVerb::setDampingFrequency (ReverbAlgorithm algorithm, float hz)
{
    if (! keep (given.damping[reverbAlgorithm::indexOf (algorithm)], hz))
        return;

    if (auto* a = listeningAlgorithm (algorithm))
        a->setDampingFrequency (hz);
}

void LumoVerb::setEarlyDampingFrequency (ReverbAlgorithm algorithm, float hz)
{
    if (! keep (given.earlyDamping[reverbAlgorithm::indexOf (algorithm)], hz))
        return;

    if (auto* a = listeningAlgorithm (algorithm))
        a->setEarlyDampingFrequency (hz);
}

//==============================================================================
/** Keeps a usable value as the setting's latest. True when the setter goes
    on to apply it: not before the first preparation, which applies every
    value kept so far to stages that know their sample rate. */
bool LumoVerb::keep (float& setting, float value) noexcept
{
    if (! isUsable (value))
        return false;

    setting = value;
    return initialised;
}

/** The slot that holds an algorithm (the plate edition holds the Plate alone). */
size_t LumoVerb::slotOf (ReverbAlgorithm algorithm) const noexcept
{
    return plateOnly ? (algorithm == ReverbAlgorithm::plate ? (size_t) 0 : noAlgorithm)
                     : reverbAlgorithm::indexOf (algorithm);
}

/** An algorithm, if this edition has it and it is not fading out. */
LumoVerb::Algorithm* LumoVerb::listeningAlgorithm (ReverbAlgorithm algorithm)
{
    const auto slot = slotOf (algorithm);

    if (slot >= algorithms.size() || slot == crossfade.getFadingSlot())
        return nullptr;

    return algorithms[slot].get();
}

/** Every setting again, at its present value. */
void LumoVerb::applyCurrentValues()
{
    forwardCurrentValues();

    // After a switch or a new preparation the pre-delay takes its time at once.
    preDelay.finishGlide();
    snapToneStage();
}

/** Every setting given so far, again, in the order of the host's parameter list
    (the damping corners algorithm by algorithm). */
void LumoVerb::forwardCurrentValues()
{
    const auto again = [] (float value, auto&& set) { if (isUsable (value)) set (value); };

    again (given.mix,             [this] (float v) { setMix (v); });
    again (given.preDelay,        [this] (float v) { setPreDelay (v); });
    again (given.decay,           [this] (float v) { setDecay (v); });
    again (given.highCut,         [this] (float v) { setHighCut (v); });
    again (given.lowCut,          [this] (float v) { setLowCut (v); });
    again (given.tilt,            [this] (float v) { setTilt (v); });
    again (given.duckingAmount,   [this] (float v) { setDuckingAmount (v); });
    again (given.duckingSpeed,    [this] (float v) { setDuckingSpeed (v); });
    again (given.modulationRate,  [this] (float v) { setModulationRate (v); });
    again (given.modulationWidth, [this] (float v) { setModulationWidth (v); });
    again (given.size,            [this] (float v) { setSize (v); });
    again (given.diffusion,       [this] (float v) { setDiffusion (v); });

    for (const auto algorithm : reverbAlgorithm::all)
    {
        const auto index = reverbAlgorithm::indexOf (algorithm);
        again (given.earlyDamping[index], [this, algorithm] (float v) { setEarlyDampingFrequency (algorithm, v); });
        again (given.damping[index],      [this, algorithm] (float v) { setDampingFrequency (algorithm, v); });
    }

    again (given.character,        [this] (float v) { setCharacter (v); });
    again (given.dampingIntensity, [this] (float v) { setDampingIntensity (v); });
}

/** The tone and ducking stages take their present settings at once. */
void LumoVerb::snapToneStage()
{
    toneStage.finishGlides();
    ducker.snapToSettings();
}

void LumoVerb::prepareStages (const juce::dsp::ProcessSpec& newSpec)
{
    maximumBlockSize = newSpec.maximumBlockSize;
    spec = newSpec;
    spec.numChannels = juce::jlimit ((juce::uint32) 1, (juce::uint32) 2, newSpec.numChannels);

    blockAdapter.prepare (maximumBlockSize, spec.numChannels);
    preDelay.prepare (spec.sampleRate, maximumBlockSize, maximumPreDelayMs);

    for (auto& algorithm : algorithms)
        algorithm->prepare (spec);

    toneStage.prepare (spec);
    ducker.prepare (spec);

    for (auto& channel : dryBuffer)
        channel.assign (maximumBlockSize, 0.0f);

    mixer.setWetMixProportion (mixProportion);
    mixer.prepare (spec);

    crossfade.prepare (spec.sampleRate);
    silenceWatch.prepare (spec.sampleRate, (double) maximumPreDelayMs / 1000.0 + sleepMarginSeconds);
    asleep = false;
    hasProcessed = false;
    hasStarted = false;
    inputIsSounding = false;
}

//==============================================================================
void LumoVerb::processChunk (juce::dsp::AudioBlock<float> block)
{
    const auto numSamples = block.getNumSamples();
    const auto numChannels = std::min (block.getNumChannels(), (size_t) spec.numChannels);
    block = block.getSubsetChannelBlock (0, numChannels);

    const auto inputIsZero = SilenceWatch::isZero (block);

    if (asleep)
    {
        if (inputIsZero)
        {
            passSilence (block);
            return;
        }

        asleep = false;
    }

    for (size_t c = 0; c < numChannels; ++c)
        std::copy (block.getChannelPointer (c), block.getChannelPointer (c) + numSamples, dryBuffer[c].begin());

    preDelay.process (block);
    blockAdapter.process (block, [this] (juce::dsp::AudioBlock<float>& fixed) { processAlgorithms (fixed); });

    toneStage.process (block);

    if (silenceWatch.update (inputIsZero && ! isSwitching(), SilenceWatch::peak (block), numSamples))
        fallAsleep();

    std::array<float*, 2> dryChannels { dryBuffer[0].data(), dryBuffer[1].data() };
    const auto dryBlock = juce::dsp::AudioBlock<float> (dryChannels.data(), numChannels, numSamples);

    ducker.process (dryBlock, block);

    mixer.pushDrySamples (dryBlock);
    mixer.mixWetSamples (block);
}

/** Everything that still holds signal is below the floor: cleared, so
    that waking up starts from true silence. */
void LumoVerb::fallAsleep()
{
    algorithms[activeAlgorithm]->reset();
    preDelay.clear();
    blockAdapter.clear();
    toneStage.reset();
    ducker.reset();
    silenceWatch.reset();
    asleep = true;
}

/** A block of silence while asleep: zeros out; the block adapter, the
    algorithm's modulation and the glides keep their pace, so that sound
    arriving later meets the state it would have met after processing. */
void LumoVerb::passSilence (juce::dsp::AudioBlock<float>& block)
{
    const auto numSamples = block.getNumSamples();

    // The active algorithm skips all of the call's fixed blocks at once at the
    // end: nothing reads its state in between, and one skip of many samples
    // is many skips of few.
    size_t skipped = 0;
    blockAdapter.process (block, [this, &skipped] (juce::dsp::AudioBlock<float>&) { skipped += skipAlgorithms(); }, false);
    block.clear();

    if (skipped > 0)
        algorithms[activeAlgorithm]->skipSilence (skipped);

    preDelay.skip (numSamples);
    toneStage.skip (numSamples);
}

/** One 32-sample block through the active algorithm and, during a switch,
    through the one fading out. */
void LumoVerb::processAlgorithms (juce::dsp::AudioBlock<float>& block)
{
    const auto numChannels = block.getNumChannels();
    hasProcessed = true;

    inputIsSounding = false;

    for (size_t c = 0; c < numChannels; ++c)
        inputIsSounding = inputIsSounding || block.getSample ((int) c, (int) internalBlockLength - 1) != 0.0f;

    if (crossfade.isActive())
        crossfade.process (block, *algorithms[activeAlgorithm], *algorithms[crossfade.getFadingSlot()]);
    else
        algorithms[activeAlgorithm]->process (block);
}

/** One 32-sample block of silence, skipped: as `processAlgorithms` with
    silence in, for algorithms that hold no sound. The active algorithm's
    skip is left to the caller; returns its length. */
size_t LumoVerb::skipAlgorithms()
{
    hasProcessed = true;
    inputIsSounding = false;

    if (crossfade.isActive())
        crossfade.skipSilence (*algorithms[crossfade.getFadingSlot()]);

    return internalBlockLength;
}
