/*
 * Checks that each edition's shipped factory presets are listed with categories, load, and sound
 * without ringing on. InstalledFactory copies an edition's preset source folder into a temporary
 * "Presets/Factory Presets" tree, and each processor is built on that "Presets" folder, so its
 * preset manager reads the copy. The first test walks both editions. The second plays a noise
 * burst and then silence through every full-edition preset.
 */
#include "TestHelpers.h"
#include "SourceTree.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

namespace
{
    /** A preset folder holding a copy of the shipped factory presets of one edition. */
    struct InstalledFactory
    {
        explicit InstalledFactory (const char* sourceFolder)
        {
            // createTempFile only picks a fresh path. This line turns it into a folder before the
            // copy, and the destructor removes the whole tree.
            root.createDirectory();
            const auto source = sourceTree().getChildFile (sourceFolder);
            source.copyDirectoryTo (root.getChildFile ("Presets").getChildFile ("Factory Presets"));
        }

        ~InstalledFactory() { root.deleteRecursively(); }

        juce::File root = juce::File::createTempFile ("lumoverb-factory");
    };

    struct Row
    {
        const Edition& edition;
        const char* folder;
        // The fewest presets the folder must list for that edition.
        int minimum;
    };

    const Row editions[] = { { Edition::full(), "presets/factory", 30 }, { Edition::plate(), "presets/factory-plate", 12 } };
}

TEST (FactoryPresets, EveryShippedPresetIsListedByCategoryAndLoads)
{
    for (const auto& row : editions)
    {
        InstalledFactory installed (row.folder);
        LumoVerbAudioProcessor processor (row.edition, installed.root.getChildFile ("Presets"));
        auto& presets = processor.getPresetManager();

        const auto factory = presets.getFactoryPresetNamesAndCategories();
        EXPECT_GE (factory.names.size(), row.minimum) << row.folder;

        std::set<juce::String> categories;

        for (const auto& name : factory.names)
        {
            // at() throws when a listed name has no category, which fails the test.
            categories.insert (factory.categories.at (name));

            // Start each load from another state, so that a preset that does
            // not load shows up.
            lumo::test::setPlain (processor.getValueTreeState(), "predelayMs", 249.0f); // no preset uses this
            processor.getValueTreeState().state.setProperty ("presetName", "before", nullptr);

            presets.loadPreset (name);

            EXPECT_EQ (presets.currentPreset.toString(), name) << row.folder;
            EXPECT_NE (processor.getValueTreeState().getRawParameterValue ("predelayMs")->load(), 249.0f) << name;

            for (auto* parameter : processor.getParameters())
                EXPECT_TRUE (std::isfinite (parameter->getValue())) << name;
        }

        EXPECT_GE (categories.size(), 6u) << row.folder;
        EXPECT_TRUE (categories.count ("Vocals") && categories.count ("Drums") && categories.count ("Plates")) << row.folder;
    }
}

TEST (FactoryPresets, PresetsSoundAndDieAwayUnlessMeantToBeEndless)
{
    InstalledFactory installed ("presets/factory");
    LumoVerbAudioProcessor processor (Edition::full(), installed.root.getChildFile ("Presets"));
    auto& presets = processor.getPresetManager();

    for (const auto& name : presets.getFactoryPresetNamesAndCategories().names)
    {
        presets.loadPreset (name);
        // A preset counts as endless when the decay's display text equals this fixed string; such
        // presets skip the die-away check.
        const auto endless = processor.getValueTreeState().getParameter ("decay")->getCurrentValueAsText()
                             == juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        float loudest = 0.0f, last = 0.0f;

        // One burst of noise, then 30 s of silence.
        juce::Random random (3);

        // 48000 * 30 / 512 truncates to 2812 blocks. Only the first 10 blocks, 5120 samples, carry
        // noise.
        for (int b = 0; b < 48000 * 30 / 512; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, b < 10 ? random.nextFloat() - 0.5f : 0.0f);

            processor.processBlock (buffer, midi);
            // This is the block's peak on channel 0, so after the loop last holds the final
            // block's peak.
            const auto level = buffer.getMagnitude (0, 512);
            loudest = std::max (loudest, level);
            last = level;
        }

        EXPECT_GT (loudest, 0.05f) << name;
        EXPECT_LT (loudest, 4.0f) << name;

        if (! endless)
        {
            // The final block must fall below a thousandth of the loudest block, which is 60 dB
            // down.
            EXPECT_LT (last, 1.0e-3f * loudest) << name << " still rings after 30 s";
        }
    }
}
