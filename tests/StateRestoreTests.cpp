// A host may restore a plug-in's state after it has prepared it (Ardour does
// this for VST3). The sound must then follow every restored value, including
// values at the very bottom of their ranges.

#include "TestHelpers.h"
#include "dsp/RandomSource.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    /** The processor's own state with each PARAM's value replaced by `valueFor`
        of its parameter (which returns the plain value to store). */
    juce::MemoryBlock editedState (LumoVerbAudioProcessor& processor,
                                   const std::function<float (const juce::RangedAudioParameter&)>& valueFor)
    {
        auto xml = processor.getValueTreeState().copyState().createXml();

        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (auto* parameter = processor.getValueTreeState().getParameter (param->getStringAttribute ("id")))
                param->setAttribute ("value", valueFor (*parameter));

        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return blob;
    }

    juce::AudioBuffer<float> noise (int numSamples, juce::int64 seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);

        return buffer;
    }

    /** Processes `input` in host blocks and returns the output. */
    juce::AudioBuffer<float> process (LumoVerbAudioProcessor& processor, const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
            processor.processBlock (block, midi);
        }

        return output;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
    {
        float largest = 0.0f;

        for (int c = 0; c < 2; ++c)
            for (int i = from; i < a.getNumSamples(); ++i)
                largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return largest;
    }

    void prepare (LumoVerbAudioProcessor& processor)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }
}

// Saved with mix at 0 (dry only): restored after the preparation, the output
// is the input, not the reverb.
TEST (StateRestore, MixSavedAtZeroReopensDryAfterPreparation)
{
    for (const auto* edition : { &Edition::full(), &Edition::plate() })
    {
        LumoVerbAudioProcessor processor (*edition);
        prepare (processor);

        const auto state = editedState (processor, [] (const juce::RangedAudioParameter& p)
        {
            return p.getParameterID() == "mix" ? 0.0f : p.convertFrom0to1 (p.getValue());
        });
        processor.setStateInformation (state.getData(), (int) state.getSize());

        const auto input = noise ((int) sampleRate, 7);
        const auto output = process (processor, input);

        // After the mixer's own 50 ms glide from the default mix.
        EXPECT_LT (largestDifference (input, output, (int) (0.1 * sampleRate)), 1.0e-5f) << edition->name << ": a dry-only session plays wet";
    }
}

// Every parameter restored at the bottom of its range (mix full wet, high cut
// open) sounds as
// in an instance that had the same state before its preparation.
TEST (StateRestore, ValuesAtTheBottomOfTheirRangesAreAppliedAfterPreparation)
{
    const RandomSource::ScopedFixedSeed seed (20);

    for (const auto* edition : { &Edition::full(), &Edition::plate() })
    {
        LumoVerbAudioProcessor reference (*edition);
        LumoVerbAudioProcessor restored (*edition);

        const auto state = editedState (reference, [] (const juce::RangedAudioParameter& p)
        {
            if (p.getParameterID() == "mix")
                return 1.0f;

            if (p.getParameterID() == "algorithm")
                return 0.0f;

            if (p.getParameterID() == "highCut")
                return p.getNormalisableRange().end; // else the high cut would hide the rest

            return p.getNormalisableRange().start;
        });

        reference.setStateInformation (state.getData(), (int) state.getSize());
        prepare (reference);

        prepare (restored);
        restored.setStateInformation (state.getData(), (int) state.getSize());

        // A second of silence lets the smoothers reach their targets and the
        // old settings' state die away; then both must sound alike.
        const auto silence = juce::AudioBuffer<float> (2, (int) sampleRate);
        juce::AudioBuffer<float> quiet (silence);
        quiet.clear();
        process (reference, quiet);
        process (restored, quiet);

        const auto input = noise ((int) sampleRate / 2, 11);
        const auto expected = process (reference, input);
        const auto actual = process (restored, input);

        float expectedPeak = 0.0f;

        for (int c = 0; c < 2; ++c)
            expectedPeak = juce::jmax (expectedPeak, expected.getMagnitude (c, 0, expected.getNumSamples()));

        ASSERT_GT (expectedPeak, 1.0e-3f) << edition->name;
        EXPECT_LT (largestDifference (expected, actual, 0), 1.0e-4f * expectedPeak)
            << edition->name << ": values restored at the bottom of their ranges were not all applied";
    }
}

// A preset loaded after the preparation is heard in full as well.
TEST (StateRestore, PresetLoadedAfterPreparationAppliesZeroValues)
{
    const auto folder = juce::File::createTempFile ("lumoverb-restore");
    const auto presets = folder.getChildFile ("Presets");
    presets.getChildFile ("User Presets").createDirectory();

    {
        LumoVerbAudioProcessor writer (Edition::full(), presets);
        writer.getValueTreeState().getParameter ("mix")->setValueNotifyingHost (0.0f);
        ASSERT_TRUE (writer.getPresetManager().saveUserPreset ("Dry"));
    }

    LumoVerbAudioProcessor processor (Edition::full(), presets);
    prepare (processor);
    ASSERT_TRUE (processor.getPresetManager().loadPreset ("Dry"));

    const auto input = noise ((int) sampleRate / 2, 3);
    const auto output = process (processor, input);
    EXPECT_LT (largestDifference (input, output, (int) (0.1 * sampleRate)), 1.0e-5f);

    folder.deleteRecursively();
}
