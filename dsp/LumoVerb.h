#pragma once

#include "AbstractAlgorithm.h"
#include "AlgorithmFactory.h"
#include "AlgorithmRanges.h"
#include "Delay.h"
#include "SidechainCompressor.h"
#include "SilenceWatch.h"
#include "ToneStage.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

/** The signal path. Per block, in place on the host's buffer:

    1. a copy of the dry input is kept;
    2. the wet path is pre-delayed (fractional delay that glides to new times over 0.3 s);
    3. a block adapter feeds the active algorithm in blocks of exactly 32 samples,
       which delays the wet path by 32 samples whatever the host's block size;
    4. tilt around 1 kHz, then high cut and low cut (first order);
    5. the wet signal ducks under the dry input;
    6. dry and wet are mixed with a sine/cosine (-3 dB at the centre) law.

    Once the input has been exactly zero and the wet output below -160 dBFS for
    longer than the longest pre-delay, the engine clears its signal state and
    sleeps: silent blocks then come out as zeros without any processing, until
    a sample that is not zero arrives.

    Settings arrive through the typed setters, on the audio thread (the
    processor polls its parameters once per block and calls them). After every
    preparation and algorithm switch the engine asks for all of them again
    through the function given to `setSettingsRefresh`, since much of what they
    set depends on the sample rate and on the algorithm.
*/
template <typename SampleType>
class LumoVerb
{
public:
    using Algorithm = AbstractAlgorithm<SampleType, 2, 8, 8>;

    using AlgorithmMaker = std::function<std::unique_ptr<Algorithm> (ReverbAlgorithm, const AlgorithmRanges&)>;

    static constexpr size_t numAlgorithms = reverbAlgorithm::count;

    static constexpr size_t internalBlockLength = Algorithm::internalBlockLength;
    static constexpr double preDelayGlideSeconds = 0.3;

    /** The four algorithms with their range records (in the order of
        ReverbAlgorithm), or only the Plate when `plateOnlyEdition`.
        `makeAlgorithm` creates an algorithm; tests may pass their own. */
    LumoVerb (bool plateOnlyEdition,
              const std::array<AlgorithmRanges, numAlgorithms>& rangesByAlgorithm,
              float maximumPreDelayMilliseconds,
              AlgorithmMaker makeAlgorithm = createAlgorithm<SampleType>)
        : plateOnly (plateOnlyEdition),
          maximumPreDelayMs (maximumPreDelayMilliseconds),
          defaultAlgorithm (plateOnlyEdition ? ReverbAlgorithm::plate : ReverbAlgorithm::hall)
    {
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

    /** Sizes every stage. The first call selects the default algorithm and
        asks for every setting (see `setSettingsRefresh`). */
    void prepare (const juce::dsp::ProcessSpec& newSpec)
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

    /** Clears the signal state of every stage; settings stay. */
    void reset()
    {
        for (auto& channel : dryBuffer)
            std::fill (channel.begin(), channel.end(), SampleType (0));

        for (auto& line : preDelay)
            line.clear();

        for (auto& algorithm : algorithms)
            algorithm->reset();

        toneStage.reset();
        mixer.reset();
        ducker.reset();

        fadingAlgorithm = noAlgorithm;
        hasProcessed = false;
        hasStarted = false;
        inputIsSounding = false;
        silenceWatch.reset();
        asleep = false;
    }

    /** Makes the algorithm round(value) active. A hard switch: every stage is
        cleared and prepared again, so the new algorithm starts from silence,
        and every parameter value is applied anew. Runs on the audio thread,
        from the parameter poll; it allocates. */
    void setAlgorithm (float value)
    {
        if (! isUsable (value))
            return;

        selectedAlgorithm = algorithmFor (value);
        activeAlgorithm = plateOnly ? 0 : slotOf (selectedAlgorithm);

        reset();

        prepareStages (spec);
        applyCurrentValues();
    }

    /** A change of the `algorithm` parameter while audio runs. The new algorithm
        starts from silence with every value applied, as after `setAlgorithm`,
        but nothing is cut: the old algorithm keeps running on the same input
        while its output fades out over `switchFadeSeconds`, and the new one's
        input fades in over the same time when sound is arriving. The pre-delay
        and the tone and ducking stages keep their state. Before any audio has
        run this is `setAlgorithm`. Allocates, on the audio thread. */
    void switchAlgorithm (float value)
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

        fadingAlgorithm = activeAlgorithm;
        switchFadePosition = 0;
        inputFadePosition = inputIsSounding ? 0 : switchFadeLength;
        selectedAlgorithm = algorithm;
        activeAlgorithm = slotOf (algorithm);

        for (size_t slot = 0; slot < algorithms.size(); ++slot)
        {
            if (slot == fadingAlgorithm)
                continue;

            algorithms[slot]->reset();
            algorithms[slot]->prepare (spec);
        }

        forwardCurrentValues();
    }

    static constexpr double switchFadeSeconds = 0.01;

    /** True while an old algorithm's tail is still fading out. */
    bool isSwitching() const noexcept { return fadingAlgorithm != noAlgorithm; }

    /** Processes one host block in place. A block longer than the prepared
        maximum is processed in pieces of at most that length. */
    void process (juce::dsp::AudioBlock<SampleType> block)
    {
        if (maximumBlockSize == 0 || ringSize == 0)
            return;

        // Values that arrive before the first sound (a host that restores or
        // sets them right after preparing) apply at once, not through a glide.
        if (! hasStarted)
        {
            snapToneStage();
            mixer.reset();
            preDelayMs.setCurrentAndTargetValue (preDelayMs.getTargetValue());

            for (auto& line : preDelay)
                line.setDelaySamples ((float) std::max (0.0, spec.sampleRate * preDelayMs.getTargetValue() / 1000.0));

            hasStarted = true;
        }

        for (size_t start = 0; start < block.getNumSamples(); start += maximumBlockSize)
        {
            const auto length = std::min (maximumBlockSize, block.getNumSamples() - start);
            processChunk (block.getSubBlock (start, length));
        }
    }

    /** True while silence has stopped the processing (see the class comment). */
    bool isAsleep() const noexcept { return asleep; }

    /** True once the active algorithm has everything it needs to sound as set. */
    bool isReadyToRender() const { return algorithms[activeAlgorithm]->isReady(); }

    /** Called after every preparation and algorithm switch; it must hand every
        setting to the setters again. Set it before the first preparation. */
    void setSettingsRefresh (std::function<void()> refresh) { settingsRefresh = std::move (refresh); }

    //==============================================================================
    // Settings of the frame around the algorithms.

    /** Pre-delay in milliseconds; a new time glides over `preDelayGlideSeconds`. */
    void setPreDelay (float milliseconds) { if (isUsable (milliseconds)) preDelayMs.setTargetValue ((double) milliseconds); }

    /** Share of the wet signal, 0..1 (sine/cosine law). */
    void setMix (float proportion)
    {
        if (! isUsable (proportion))
            return;

        mixProportion = juce::jlimit (0.0f, 1.0f, proportion);
        mixer.setWetMixProportion (mixProportion);
    }

    /** Corner of the wet path's first-order high cut (low-pass), in hertz. */
    void setHighCut (float hz) { if (isUsable (hz)) highCutHz.setTargetValue (cutoffFrequency (hz)); }

    /** Corner of the wet path's first-order low cut (high-pass), in hertz. */
    void setLowCut (float hz) { if (isUsable (hz)) lowCutHz.setTargetValue (cutoffFrequency (hz)); }

    /** Tilt, 0..1; the centre means each algorithm's own neutral tilt. */
    void setTilt (float v)
    {
        if (! isUsable (v))
            return;

        const auto neutral = tiltDefaults[reverbAlgorithm::indexOf (selectedAlgorithm)];
        tiltAmount.setTargetValue (Algorithm::curve (v, neutral));
    }

    /** How deep the wet signal ducks under the dry input, 0..1. */
    void setDuckingAmount (float v)
    {
        if (! isUsable (v))
            return;

        ducker.setThreshold ((1.0f - v) * -80.0f);
        ducker.setRatio (19.0f * v + 1.0f);
    }

    /** How fast the ducking follows, 0..1 (1 is fastest). */
    void setDuckingSpeed (float v)
    {
        if (! isUsable (v))
            return;

        const auto s = (1.0f - v) * 0.9f + 0.1f;
        ducker.setAttack (200.0f * s);
        ducker.setRelease (1200.0f * s);
    }

    //==============================================================================
    // Settings of the algorithms. Every algorithm keeps them (an inactive one
    // needs them when it is switched to), except one fading out after a switch.

    void setDecay (float v)             { if (isUsable (v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setDecay (v); }); }
    void setSize (float v)              { if (isUsable (v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setSize (v); }); }
    void setDiffusion (float v)         { if (isUsable (v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setDiffusion (v); }); }
    void setModulationRate (float v)    { if (isUsable (v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setModulationRate (v); }); }
    void setModulationWidth (float v)   { if (isUsable (v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setModulationWidth (v); }); }
    void setDampingIntensity (float v)  { if (isUsable (v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setDampingIntensity (v); }); }
    void setCharacter (float v)         { if (isUsable (v)) forListeningAlgorithms ([v] (Algorithm& a) { a.setCharacter (v); }); }

    /** Damping corner, in hertz, of one algorithm: each has its own. */
    void setDampingFrequency (ReverbAlgorithm algorithm, float hz)
    {
        if (! isUsable (hz))
            return;

        if (auto* a = listeningAlgorithm (algorithm))
            a->setDampingFrequency (hz);
    }

    /** Early-reflection damping corner, in hertz, of an algorithm that has one of its own. */
    void setEarlyDampingFrequency (ReverbAlgorithm algorithm, float hz)
    {
        if (! isUsable (hz))
            return;

        if (auto* a = listeningAlgorithm (algorithm))
            a->setEarlyDampingFrequency (hz);
    }

    const SidechainCompressor& getDucker() const noexcept { return ducker; }
    size_t getActiveAlgorithm() const noexcept { return activeAlgorithm; }
    Algorithm& getAlgorithm (size_t slot) { return *algorithms[slot]; }
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }

private:
    static constexpr size_t noAlgorithm = std::numeric_limits<size_t>::max();

    // Every setter ignores a value that is not a finite number: the engine
    // keeps the setting it has rather than carry a NaN into its filters and
    // delay lengths, where it would silence the output for good.
    static bool isUsable (float value) noexcept { return std::isfinite (value); }

    /** The algorithm of a value of the `algorithm` choice (its nearest); says
        so on standard output if the value lies beyond the last. */
    static ReverbAlgorithm algorithmFor (float value)
    {
        if (std::round (value) > (float) (reverbAlgorithm::count - 1))
            std::cout << "Unused algorithm selection index " << value << std::endl;

        return reverbAlgorithm::nearestTo (value);
    }

    /** The slot that holds an algorithm (the plate edition holds the Plate alone). */
    size_t slotOf (ReverbAlgorithm algorithm) const noexcept
    {
        return plateOnly ? (algorithm == ReverbAlgorithm::plate ? (size_t) 0 : noAlgorithm)
                         : reverbAlgorithm::indexOf (algorithm);
    }

    //==============================================================================
    template <typename Fn>
    void forListeningAlgorithms (Fn&& fn)
    {
        for (size_t slot = 0; slot < algorithms.size(); ++slot)
            if (slot != fadingAlgorithm)
                fn (*algorithms[slot]);
    }

    /** An algorithm, if this edition has it and it is not fading out. */
    Algorithm* listeningAlgorithm (ReverbAlgorithm algorithm)
    {
        const auto slot = slotOf (algorithm);

        if (slot >= algorithms.size() || slot == fadingAlgorithm)
            return nullptr;

        return algorithms[slot].get();
    }

    /** Every setting again, at its present value. */
    void applyCurrentValues()
    {
        forwardCurrentValues();

        // After a switch or a new preparation the pre-delay takes its time at once.
        preDelayMs.setCurrentAndTargetValue (preDelayMs.getTargetValue());
        snapToneStage();
    }

    /** Every setting but the algorithm choice gets its present value. */
    void forwardCurrentValues()
    {
        if (settingsRefresh != nullptr)
            settingsRefresh();
    }

    /** The tone and ducking stages take their present settings at once. */
    void snapToneStage()
    {
        highCutHz.setCurrentAndTargetValue (highCutHz.getTargetValue());
        lowCutHz.setCurrentAndTargetValue (lowCutHz.getTargetValue());
        tiltAmount.setCurrentAndTargetValue (tiltAmount.getTargetValue());
        applyToneSettings();
        ducker.snapToSettings();
    }

    void applyToneSettings()
    {
        toneStage.setHighCut ((float) highCutHz.getCurrentValue());
        toneStage.setLowCut ((float) lowCutHz.getCurrentValue());
        toneStage.setTilt (tiltAmount.getCurrentValue());
    }

    /** Tilt, high cut and low cut. While a setting glides, the block is taken
        in short steps with the coefficients moved between them. */
    void processToneStage (juce::dsp::AudioBlock<SampleType>& block)
    {
        if (! (highCutHz.isSmoothing() || lowCutHz.isSmoothing() || tiltAmount.isSmoothing()))
        {
            toneStage.process (block);
            return;
        }

        for (size_t start = 0; start < block.getNumSamples(); start += toneGlideStep)
        {
            const auto length = std::min (toneGlideStep, block.getNumSamples() - start);
            highCutHz.skip ((int) length);
            lowCutHz.skip ((int) length);
            tiltAmount.skip ((int) length);
            applyToneSettings();

            auto part = block.getSubBlock (start, length);
            toneStage.process (part);
        }
    }

    void prepareStages (const juce::dsp::ProcessSpec& newSpec)
    {
        maximumBlockSize = newSpec.maximumBlockSize;
        spec = newSpec;
        spec.numChannels = juce::jlimit ((juce::uint32) 1, (juce::uint32) 2, newSpec.numChannels);

        prepareBlockAdapter();

        preparePreDelay();

        for (auto& algorithm : algorithms)
            algorithm->prepare (spec);

        toneStage.prepare (spec);
        ducker.prepare (spec);

        for (auto& channel : dryBuffer)
            channel.assign (maximumBlockSize, SampleType (0));

        preDelaySamples.assign (maximumBlockSize, SampleType (0));

        mixer.setWetMixProportion (mixProportion);
        mixer.prepare (spec);

        preDelayMs.reset ((int) std::floor (preDelayGlideSeconds * spec.sampleRate));
        highCutHz.reset (spec.sampleRate, toneGlideSeconds);
        lowCutHz.reset (spec.sampleRate, toneGlideSeconds);
        tiltAmount.reset (spec.sampleRate, toneGlideSeconds);

        switchFadeLength = std::max (1, (int) std::round (switchFadeSeconds * spec.sampleRate));
        silenceWatch.prepare (spec.sampleRate, (double) maximumPreDelayMs / 1000.0 + sleepMarginSeconds);
        asleep = false;
        fadingAlgorithm = noAlgorithm;
        hasProcessed = false;
        hasStarted = false;
        inputIsSounding = false;
    }

    void prepareBlockAdapter()
    {
        ringSize = juce::nextPowerOfTwo ((int) maximumBlockSize + (int) internalBlockLength);
        readPosition = (int) internalBlockLength;
        numReadable = 0;

        for (size_t c = 0; c < ring.size(); ++c)
            ring[c].assign (c < spec.numChannels ? (size_t) ringSize : 0, SampleType (0));

        currentBlockStart = 0;
        positionInBlock = 0;
    }

    void preparePreDelay()
    {
        const auto maxDelay = (int) std::ceil ((double) maximumPreDelayMs * spec.sampleRate / 1000.0);
        const auto current = preDelayMs.getTargetValue();

        for (auto& line : preDelay)
        {
            line.setMaximumDelay (maxDelay);
            line.setDelaySamples ((float) (current * spec.sampleRate / 1000.0));
        }
    }

    /** Cut-off in whole hertz, kept below the Nyquist frequency so that the
        first-order filters stay stable at low sample rates. */
    double cutoffFrequency (float v) const noexcept
    {
        const auto hz = (double) std::trunc (v);
        return juce::jlimit (1.0, 0.49 * spec.sampleRate, hz);
    }

    //==============================================================================
    void processChunk (juce::dsp::AudioBlock<SampleType> block)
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

        processPreDelay (block);
        processBlockAdapter (block);

        processToneStage (block);

        if (silenceWatch.update (inputIsZero && ! isSwitching(), SilenceWatch::peak (block), numSamples))
            fallAsleep();

        std::array<SampleType*, 2> dryChannels { dryBuffer[0].data(), dryBuffer[1].data() };
        const auto dryBlock = juce::dsp::AudioBlock<SampleType> (dryChannels.data(), numChannels, numSamples);

        ducker.process (dryBlock, block);

        mixer.pushDrySamples (dryBlock);
        mixer.mixWetSamples (block);
    }

    /** Everything that still holds signal is below the floor: cleared, so
        that waking up starts from true silence. */
    void fallAsleep()
    {
        algorithms[activeAlgorithm]->reset();

        for (auto& line : preDelay)
            line.clear();

        for (auto& channel : ring)
            std::fill (channel.begin(), channel.end(), SampleType (0));

        toneStage.reset();
        ducker.reset();
        silenceWatch.reset();
        asleep = true;
    }

    /** A block of silence while asleep: zeros out; the block adapter, the
        algorithm's modulation and the glides keep their pace, so that sound
        arriving later meets the state it would have met after processing. */
    void passSilence (juce::dsp::AudioBlock<SampleType>& block)
    {
        const auto numSamples = block.getNumSamples();

        processBlockAdapter (block, true);
        block.clear();

        if (preDelayMs.isSmoothing())
        {
            preDelayMs.skip ((int) numSamples);

            for (auto& line : preDelay)
                line.setDelaySamples ((float) std::max (0.0, spec.sampleRate * preDelayMs.getCurrentValue() / 1000.0));
        }

        if (highCutHz.isSmoothing() || lowCutHz.isSmoothing() || tiltAmount.isSmoothing())
        {
            highCutHz.skip ((int) numSamples);
            lowCutHz.skip ((int) numSamples);
            tiltAmount.skip ((int) numSamples);
            applyToneSettings();
        }
    }

    void processPreDelay (juce::dsp::AudioBlock<SampleType>& block)
    {
        const auto numSamples = block.getNumSamples();
        const auto numChannels = block.getNumChannels();

        if (preDelayMs.isSmoothing())
        {
            for (size_t i = 0; i < numSamples; ++i)
                preDelaySamples[i] = (SampleType) std::max (0.0, spec.sampleRate * preDelayMs.getNextValue() / 1000.0);

            for (size_t c = 0; c < numChannels; ++c)
            {
                auto* samples = block.getChannelPointer (c);
                auto& line = preDelay[c];

                for (size_t i = 0; i < numSamples; ++i)
                {
                    samples[i] = line.processSampleDirect (samples[i]);
                    line.setDelaySamplesDirect (preDelaySamples[i]);
                }
            }
        }
        else
        {
            for (size_t c = 0; c < numChannels; ++c)
            {
                auto* samples = block.getChannelPointer (c);
                auto& line = preDelay[c];

                line.line->processBlock (samples, numSamples);
            }
        }
    }

    /** With `idle`, the algorithm only skips the silence it would have processed. */
    void processBlockAdapter (juce::dsp::AudioBlock<SampleType>& block, bool idle = false)
    {
        const auto numSamples = (int) block.getNumSamples();
        const auto numChannels = block.getNumChannels();
        const auto mask = ringSize - 1;

        // Append the input to the ring, never more than it has room for.
        const auto toWrite = std::min (numSamples, ringSize - numReadable);
        const auto writeStart = (readPosition + numReadable) & mask;

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto* input = block.getChannelPointer (c);
            auto* ringData = ring[c].data();
            const auto firstPart = std::min (toWrite, ringSize - writeStart);

            std::copy (input, input + firstPart, ringData + writeStart);
            std::copy (input + firstPart, input + toWrite, ringData);
        }

        numReadable += toWrite;

        // Play out the processed 32-sample blocks, processing the next one
        // whenever the current one is used up. Idle, the active algorithm skips
        // all of the call's blocks at once at the end: nothing reads its state
        // in between, and one skip of many samples is many skips of few.
        std::array<SampleType*, 2> channels {};
        size_t skipped = 0;

        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min (numSamples - done, (int) internalBlockLength - (int) positionInBlock);

            // An idle block is cleared by its caller: nothing to play out.
            if (! idle)
                for (size_t c = 0; c < numChannels; ++c)
                    std::copy_n (ring[c].data() + currentBlockStart + (int) positionInBlock, n, block.getChannelPointer (c) + done);

            positionInBlock += (size_t) n;
            done += n;

            if (positionInBlock == internalBlockLength && numReadable >= (int) internalBlockLength)
            {
                currentBlockStart = readPosition;
                readPosition = (readPosition + (int) internalBlockLength) & mask;
                numReadable -= (int) internalBlockLength;

                for (size_t c = 0; c < numChannels; ++c)
                    channels[c] = ring[c].data() + currentBlockStart;

                juce::dsp::AudioBlock<SampleType> currentBlock (channels.data(), numChannels, internalBlockLength);

                if (idle)
                {
                    skipAlgorithms();
                    skipped += internalBlockLength;
                }
                else
                    processAlgorithms (currentBlock);
                positionInBlock = 0;
            }
            else if (positionInBlock == internalBlockLength)
            {
                // Only reachable if more was asked for than was written; output
                // silence rather than waiting for samples that never came.
                for (size_t c = 0; c < numChannels; ++c)
                    std::fill_n (block.getChannelPointer (c) + done, numSamples - done, SampleType (0));

                break;
            }
        }

        if (skipped > 0)
            algorithms[activeAlgorithm]->skipSilence (skipped);
    }

    /** One 32-sample block of silence, skipped: as `processAlgorithms` with
        silence in, for algorithms that hold no sound (the active one's skip
        is left to the caller, which gathers a call's blocks into one). */
    void skipAlgorithms()
    {
        hasProcessed = true;
        inputIsSounding = false;

        if (fadingAlgorithm == noAlgorithm)
            return;

        algorithms[fadingAlgorithm]->skipSilence (internalBlockLength);

        if (inputFadePosition < switchFadeLength)
            inputFadePosition += (int) internalBlockLength;

        switchFadePosition += (int) internalBlockLength;

        if (switchFadePosition >= switchFadeLength)
            fadingAlgorithm = noAlgorithm;
    }

    /** One 32-sample block through the active algorithm and, during a switch,
        through the one fading out. */
    void processAlgorithms (juce::dsp::AudioBlock<SampleType>& block)
    {
        const auto numChannels = block.getNumChannels();
        hasProcessed = true;

        inputIsSounding = false;

        for (size_t c = 0; c < numChannels; ++c)
            inputIsSounding = inputIsSounding || block.getSample ((int) c, (int) internalBlockLength - 1) != SampleType (0);

        if (fadingAlgorithm == noAlgorithm)
        {
            algorithms[activeAlgorithm]->process (block);
            return;
        }

        std::array<SampleType*, 2> scratchChannels { fadeScratch[0].data(), fadeScratch[1].data() };
        juce::dsp::AudioBlock<SampleType> scratch (scratchChannels.data(), numChannels, internalBlockLength);
        scratch.copyFrom (block);
        algorithms[fadingAlgorithm]->process (scratch);

        // Raised-cosine fades: out for the old algorithm, in for the new one's input.
        const auto gainAt = [this] (int position)
        {
            const auto x = juce::jlimit (0.0, 1.0, (double) position / (double) switchFadeLength);
            return (SampleType) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x));
        };

        if (inputFadePosition < switchFadeLength)
        {
            for (size_t i = 0; i < internalBlockLength; ++i)
            {
                const auto g = gainAt (inputFadePosition + (int) i);

                for (size_t c = 0; c < numChannels; ++c)
                    block.getChannelPointer (c)[i] *= g;
            }

            inputFadePosition += (int) internalBlockLength;
        }

        algorithms[activeAlgorithm]->process (block);

        for (size_t i = 0; i < internalBlockLength; ++i)
        {
            const auto g = SampleType (1) - gainAt (switchFadePosition + (int) i);

            for (size_t c = 0; c < numChannels; ++c)
                block.getChannelPointer (c)[i] += g * fadeScratch[c][i];
        }

        switchFadePosition += (int) internalBlockLength;

        if (switchFadePosition >= switchFadeLength)
            fadingAlgorithm = noAlgorithm;
    }

    //==============================================================================
    const bool plateOnly;
    const float maximumPreDelayMs;
    size_t maximumBlockSize = 0;

    // Block adapter: a ring of input samples; the algorithm processes 32 of
    // them in place, which are then played out.
    std::array<std::vector<SampleType>, 2> ring;
    int ringSize = 0;
    int readPosition = 0;
    int numReadable = 0;
    int currentBlockStart = 0;
    size_t positionInBlock = 0;

    std::function<void()> settingsRefresh;
    std::array<FractionalDelay<SampleType>, 2> preDelay;
    bool initialised = false;
    ReverbAlgorithm defaultAlgorithm = ReverbAlgorithm::hall;
    std::vector<std::unique_ptr<Algorithm>> algorithms;
    ToneStage toneStage;
    SidechainCompressor ducker;
    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };
    std::array<float, numAlgorithms> tiltDefaults {}; // each algorithm's neutral tilt, in the order of ReverbAlgorithm
    float mixProportion = 1.0f;
    std::array<std::vector<SampleType>, 2> dryBuffer;
    juce::dsp::DryWetMixer<SampleType> mixer;
    std::vector<SampleType> preDelaySamples;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> preDelayMs;

    // The tone stage glides to new settings instead of stepping its coefficients.
    static constexpr double toneGlideSeconds = 0.06;
    static constexpr size_t toneGlideStep = 2;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Multiplicative> highCutHz { 22000.0 }, lowCutHz { 1.0 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> tiltAmount { 0.5f };
    size_t activeAlgorithm = 0;                                   // the slot that sounds
    ReverbAlgorithm selectedAlgorithm = ReverbAlgorithm::hall;   // whose range values are in use

    // Algorithm switch while audio runs.
    size_t fadingAlgorithm = noAlgorithm;
    int switchFadeLength = 1;
    int switchFadePosition = 0;
    int inputFadePosition = 0;
    bool hasProcessed = false;
    bool hasStarted = false;
    bool inputIsSounding = false;
    std::array<std::array<SampleType, internalBlockLength>, 2> fadeScratch {};

    // Sleeping through silence.
    static constexpr double sleepMarginSeconds = 0.15;
    SilenceWatch silenceWatch;
    bool asleep = false;

    JUCE_DECLARE_NON_COPYABLE (LumoVerb)
};
