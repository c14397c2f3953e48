// An infinity or a NaN must not silence the plug-in, whether it arrives in the
// input (such samples are processed as silence) or as a parameter value (the
// parameter, and the engine's setting, stay as they were): everything after it
// sounds as it would have.

#include "TestHelpers.h"
#include "dsp/RandomSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

namespace
{
    // The input and output run one second of audio, so each test's signals are sampleRate samples
    // long.
    constexpr double sampleRate = 48000.0;
    // prepared and run both use this size, so processBlock never gets more samples than
    // prepareToPlay was told about.
    constexpr int blockSize = 256;

    // Stereo test signal: a sine of 0.05 radians per sample (about 382 Hz at 48 kHz), with the
    // right channel one radian ahead, plus small noise from a fixed seed. Every call with the same
    // length therefore returns identical buffers.
    juce::AudioBuffer<float> tone (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::Random random (5);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, 0.3f * std::sin (0.05f * (float) i + (float) c) + 0.05f * (random.nextFloat() - 0.5f));

        return buffer;
    }

    // Takes the buffer by value and processes that copy in blockSize pieces, where the last piece
    // may be shorter.
    juce::AudioBuffer<float> run (LumoVerbAudioProcessor& processor, juce::AudioBuffer<float> buffer)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // This buffer refers to the copy's channel memory at the given offset, so processBlock
            // writes straight into the buffer that is returned.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
            processor.processBlock (block, midi);
        }

        return buffer;
    }

    // Builds a processor for an edition and selects the algorithm by its plain index, skipping
    // that step if there is no algorithm parameter. It then prepares the processor and feeds it
    // silence.
    std::unique_ptr<LumoVerbAudioProcessor> prepared (const Edition& edition, int algorithm)
    {
        auto processor = std::make_unique<LumoVerbAudioProcessor> (edition);

        if (auto* choice = processor->getValueTreeState().getParameter ("algorithm"))
            choice->setValueNotifyingHost (choice->convertTo0to1 ((float) algorithm));

        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        // Apply the settings and let the plate's impulse response arrive.
        juce::AudioBuffer<float> silence (2, blockSize);
        juce::MidiBuffer midi;

        // Runs at least 8 blocks, then keeps going until the engine reports ready. From round 8 on
        // it sleeps 2 ms per round and leaves after round 4001 at the latest, which bounds the
        // wait to roughly 8 seconds.
        for (int round = 0; round < 8 || ! processor->getEngine().isReadyToRender(); ++round)
        {
            silence.clear();
            processor->processBlock (silence, midi);

            if (round > 4000)
                break;

            if (round >= 8)
                juce::Thread::sleep (2);
        }

        return processor;
    }
}

TEST (NonFiniteInput, IsProcessedAsSilenceAndCounted)
{
    const RandomSource::ScopedFixedSeed seed (3);
    const auto length = (int) sampleRate;
    const auto clean = tone (length);

    struct Case { const Edition* edition; int algorithm; const char* name; };

    // Algorithm indices 0, 1 and 3 on the full edition, and index 2 on the plate edition.
    for (const auto& c : { Case { &Edition::full(), 0, "Hall" }, Case { &Edition::full(), 1, "Room" },
                           Case { &Edition::full(), 3, "Air" }, Case { &Edition::plate(), 2, "plate edition" } })
    {
        auto reference = prepared (*c.edition, c.algorithm);
        auto damaged = prepared (*c.edition, c.algorithm);

        // The same signal with silence where the damaged one has non-finite samples.
        auto withZeros = clean;
        auto withBadSamples = clean;
        // Two adjacent samples and one further on: 16000, 16001 and 24000 for one second at 48
        // kHz. They get a NaN, +inf and −inf respectively in both channels.
        const int positions[] { length / 3, length / 3 + 1, length / 2 };
        const float badValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity() };

        for (int i = 0; i < 3; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                withZeros.setSample (ch, positions[i], 0.0f);
                withBadSamples.setSample (ch, positions[i], badValues[i]);
            }

        // The reference hears zeros where the damaged processor hears bad values, so the outputs
        // match only if those values are handled as silence.
        const auto expected = run (*reference, withZeros);
        const auto actual = run (*damaged, withBadSamples);

        // Three positions in two channels make six counted samples; the clean input counts none.
        EXPECT_EQ (damaged->getNonFiniteInputSampleCount(), 6u) << c.name;
        EXPECT_EQ (reference->getNonFiniteInputSampleCount(), 0u) << c.name;

        float largestDifference = 0.0f, peakAfter = 0.0f;
        int nonFinite = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                const auto y = actual.getSample (ch, i);
                nonFinite += std::isfinite (y) ? 0 : 1;

                // Only samples after the first bad one count toward this peak, so an output that
                // fell silent from there on fails even if it matched before.
                if (i > positions[0])
                    peakAfter = juce::jmax (peakAfter, std::abs (y));

                largestDifference = juce::jmax (largestDifference, std::abs (y - expected.getSample (ch, i)));
            }

        EXPECT_EQ (nonFinite, 0) << c.name;
        EXPECT_GT (peakAfter, 0.1f) << c.name << ": silent after the damaged samples";
        // The difference is taken over the whole second in both channels, before and after the
        // damage.
        EXPECT_LT (largestDifference, 1.0e-4f) << c.name << ": the output differs from the processing of the clean signal";
    }
}

namespace
{
    struct SettingCase
    {
        const Edition* edition;
        int algorithm;
        const char* name;
    };

    // Unlike the input test, this list also covers the Plate algorithm on the full edition.
    const SettingCase settingCases[] { { &Edition::full(), 0, "Hall" }, { &Edition::full(), 1, "Room" },
                                       { &Edition::full(), 2, "Plate" }, { &Edition::full(), 3, "Air" },
                                       { &Edition::plate(), 2, "plate edition" } };

    // Both signs of NaN and of infinity, since a check on one sign alone would let the other
    // through.
    const float nonFiniteValues[] { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };

    // Moves every parameter off its default, as a session would.
    void setSessionValues (LumoVerbAudioProcessor& processor)
    {
        // Each ranged parameter except the algorithm choice gets 0.3 + 0.4 × its normalised
        // default, which lies between 0.3 and 0.7. For example, a default of 0 gives 0.3 and a
        // default of 1 gives 0.7. Leaving the algorithm alone keeps the case's choice.
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() != "algorithm")
                ranged->setValueNotifyingHost (0.3f + 0.4f * ranged->getDefaultValue());
    }

    // Passes only if no sample is non-finite, the peak exceeds 0.05 so that two silent outputs
    // cannot pass as matching, and every sample lies within 1e-4 of the expected one.
    void expectSameSound (const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual, const char* name)
    {
        float largestDifference = 0.0f, peakLevel = 0.0f;
        int nonFinite = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < actual.getNumSamples(); ++i)
            {
                const auto y = actual.getSample (ch, i);
                nonFinite += std::isfinite (y) ? 0 : 1;
                peakLevel = juce::jmax (peakLevel, std::abs (y));
                largestDifference = juce::jmax (largestDifference, std::abs (y - expected.getSample (ch, i)));
            }

        EXPECT_EQ (nonFinite, 0) << name;
        EXPECT_GT (peakLevel, 0.05f) << name << ": silent";
        EXPECT_LT (largestDifference, 1.0e-4f) << name << ": the output differs from that of an instance that never saw the values";
    }
}

TEST (NonFiniteParameterValues, FromTheHostLeaveEveryParameterAndTheSoundAsTheyWere)
{
    const RandomSource::ScopedFixedSeed seed (4);
    const auto length = (int) sampleRate;

    for (const auto& c : settingCases)
    {
        auto reference = prepared (*c.edition, c.algorithm);
        auto hosted = prepared (*c.edition, c.algorithm);
        // Both processors get the same session values, so they start from the same settings.
        setSessionValues (*reference);
        setSessionValues (*hosted);

        // A quarter second before the bad values shows that the pair already sounds alike.
        const auto expectedStart = run (*reference, tone (length / 4));
        const auto actualStart = run (*hosted, tone (length / 4));
        expectSameSound (expectedStart, actualStart, c.name);

        // A host that sends every parameter a NaN or an infinity, block after
        // block, as an automation lane or a modulator would.
        auto& tree = hosted->getValueTreeState();

        // Every value in turn goes to every parameter, the algorithm choice included.
        for (const auto bad : nonFiniteValues)
        {
            for (auto* p : hosted->getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
                ASSERT_NE (ranged, nullptr);
                // Both the normalised value and the plain value in the tree are read beforehand
                // and must be unchanged afterwards.
                const auto before = ranged->getValue();
                const auto rawBefore = tree.getRawParameterValue (ranged->getParameterID())->load();

                ranged->setValueNotifyingHost (bad);

                EXPECT_EQ (ranged->getValue(), before) << c.name << ", " << ranged->getParameterID() << " took " << bad;
                EXPECT_EQ (tree.getRawParameterValue (ranged->getParameterID())->load(), rawBefore)
                    << c.name << ", " << ranged->getParameterID();
            }

            juce::MidiBuffer midi;

            // Both processors process the same silent block after each round, so they stay the
            // same number of samples into their run.
            for (auto* processor : { hosted.get(), reference.get() })
            {
                juce::AudioBuffer<float> block (2, blockSize);
                block.clear();
                processor->processBlock (block, midi);
            }
        }

        expectSameSound (run (*reference, tone (length)), run (*hosted, tone (length)), c.name);

        // The state saved afterwards holds the values as they were.
        juce::MemoryBlock saved, expectedState;
        // The saved states are compared as memory blocks, byte for byte, with that of the
        // processor that never got the values.
        hosted->getStateInformation (saved);
        reference->getStateInformation (expectedState);
        EXPECT_EQ (saved, expectedState) << c.name;
    }
}

// Calls each engine setter directly, bypassing the parameters, with every non-finite value, then
// expects the sound to match an instance that never received them.
TEST (NonFiniteParameterValues, AreRefusedByTheEngineSetters)
{
    const RandomSource::ScopedFixedSeed seed (5);
    using Engine = LumoVerb;

    // setDampingFrequency is called for every algorithm in reverbAlgorithm::all,
    // setEarlyDampingFrequency only for the room, and switchAlgorithm also takes the float.
    const std::pair<const char*, std::function<void (Engine&, float)>> setters[] {
        { "setMix",                   [] (Engine& e, float v) { e.setMix (v); } },
        { "setPreDelay",              [] (Engine& e, float v) { e.setPreDelay (v); } },
        { "setHighCut",               [] (Engine& e, float v) { e.setHighCut (v); } },
        { "setLowCut",                [] (Engine& e, float v) { e.setLowCut (v); } },
        { "setTilt",                  [] (Engine& e, float v) { e.setTilt (v); } },
        { "setDuckingAmount",         [] (Engine& e, float v) { e.setDuckingAmount (v); } },
        { "setDuckingSpeed",          [] (Engine& e, float v) { e.setDuckingSpeed (v); } },
        { "setDecay",                 [] (Engine& e, float v) { e.setDecay (v); } },
        { "setSize",                  [] (Engine& e, float v) { e.setSize (v); } },
        { "setDiffusion",             [] (Engine& e, float v) { e.setDiffusion (v); } },
        { "setModulationRate",        [] (Engine& e, float v) { e.setModulationRate (v); } },
        { "setModulationWidth",       [] (Engine& e, float v) { e.setModulationWidth (v); } },
        { "setDampingIntensity",      [] (Engine& e, float v) { e.setDampingIntensity (v); } },
        { "setCharacter",             [] (Engine& e, float v) { e.setCharacter (v); } },
        { "setDampingFrequency",      [] (Engine& e, float v) { for (const auto a : reverbAlgorithm::all) e.setDampingFrequency (a, v); } },
        { "setEarlyDampingFrequency", [] (Engine& e, float v) { e.setEarlyDampingFrequency (ReverbAlgorithm::room, v); } },
        { "switchAlgorithm",          [] (Engine& e, float v) { e.switchAlgorithm (v); } },
    };

    const auto length = (int) sampleRate / 2;

    for (const auto& c : settingCases)
    {
        auto reference = prepared (*c.edition, c.algorithm);
        auto poisoned = prepared (*c.edition, c.algorithm);
        // Both run a quarter second of tone first, so the bad values arrive while the engine is
        // mid-signal.
        run (*reference, tone (length / 4));
        run (*poisoned, tone (length / 4));

        // 17 setters times 4 values make 68 calls, all made before the next block is processed.
        for (const auto& [name, set] : setters)
            for (const auto bad : nonFiniteValues)
                set (poisoned->getEngine(), bad);

        expectSameSound (run (*reference, tone (length)), run (*poisoned, tone (length)), c.name);
    }
}
