// lumoverb_thread_check: parameter values written from other threads while the
// audio thread processes, as it happens inside a host:
//
//  - the audio thread runs processBlock on noise, block after block;
//  - a host automation thread writes random values into every parameter;
//  - the message thread acts as the editor (gestures and values on knobs, the
//    texts of every parameter, the meters) and as the host saving and
//    restoring the state and loading a preset, while it runs the framework's
//    message loop.
//
// The amount of work is fixed (a number of audio blocks), not a time. Built
// with -fsanitize=thread it is the ThreadSanitizer check of the processor;
// in any build it checks that the output stays finite throughout.
//
// usage: lumoverb_thread_check [audio blocks per edition, default 1500]

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

// The framework's own step of its message loop (JUCE's Linux messaging); the
// public loop with a time limit needs modal loops, which the library leaves off.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    struct Counts
    {
        std::atomic<long> audioBlocks { 0 }, nonFinite { 0 }, automationWrites { 0 };
        long editorWrites = 0, textsRead = 0, statesSaved = 0, statesRestored = 0, presetsLoaded = 0;
    };

    bool run (const Edition& edition, long blocksToRender, const juce::File& scratch)
    {
        LumoVerbAudioProcessor processor (edition, scratch.getChildFile (edition.presetFolderName));
        constexpr int blockSize = 256;
        processor.prepareToPlay (48000.0, blockSize);

        const auto parameters = processor.getParameters();
        auto& presets = processor.getPresetManager();

        // A preset to load now and then: the state as it is now, with other values.
        for (auto* p : parameters)
            p->setValueNotifyingHost (0.25f);

        const auto presetFile = scratch.getChildFile ("Threads.lumopreset");
        presetFile.replaceWithText (processor.getValueTreeState().copyState().toXmlString());

        for (auto* p : parameters)
            p->setValueNotifyingHost (p->getDefaultValue());

        Counts counts;
        std::atomic<bool> audioFinished { false };
        std::atomic<long> messageRounds { 0 };
        constexpr long minimumMessageRounds = 100; // so that states and presets are restored while audio runs

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            juce::Random rng (1);

            for (long b = 0; b < blocksToRender || messageRounds.load() < minimumMessageRounds; ++b)
            {
                // Mostly noise, now and then silence, now and then a short block.
                const auto n = b % 7 == 3 ? 1 + rng.nextInt (blockSize) : blockSize;
                buffer.setSize (2, n, false, false, true);
                const auto gain = b % 11 == 5 ? 0.0f : 1.0f;

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, gain * (rng.nextFloat() * 2.0f - 1.0f));

                processor.processBlock (buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < n; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            counts.nonFinite.fetch_add (1, std::memory_order_relaxed);

                counts.audioBlocks.fetch_add (1, std::memory_order_relaxed);
            }

            audioFinished = true;
        });

        std::thread automation ([&]
        {
            juce::Random rng (2);

            while (! audioFinished)
            {
                for (auto* p : parameters)
                {
                    // The algorithm is switched less often than the others move.
                    if (p->isDiscrete() && rng.nextInt (16) != 0)
                        continue;

                    p->setValueNotifyingHost (rng.nextFloat());
                    counts.automationWrites.fetch_add (1, std::memory_order_relaxed);
                }

                std::this_thread::yield();
            }
        });

        // This thread is the message thread: the editor and the host's state handling.
        juce::Random rng (3);
        juce::MemoryBlock saved;
        float meterSum = 0.0f;

        for (long round = 0; ! audioFinished; ++round)
        {
            auto* knob = parameters[rng.nextInt (parameters.size())];
            knob->beginChangeGesture();
            knob->setValueNotifyingHost (rng.nextFloat());
            knob->endChangeGesture();
            ++counts.editorWrites;

            for (auto* p : parameters)
            {
                counts.textsRead += p->getText (p->getValue(), 64).isNotEmpty() ? 1 : 0;
                meterSum += p->getValue();
            }

            for (int c = 0; c < 2; ++c)
                meterSum += processor.getInputLevelDb (c) + processor.getWetLevelDb (c) + processor.getDuckingGainDb (c);

            meterSum += processor.isStereoInput() ? 1.0f : 0.0f;

            if (round % 8 == 0)
            {
                saved.reset();
                processor.getStateInformation (saved);
                ++counts.statesSaved;
            }

            if (round % 32 == 16 && ! saved.isEmpty())
            {
                processor.setStateInformation (saved.getData(), (int) saved.getSize());
                ++counts.statesRestored;
            }

            if (round % 64 == 40)
                counts.presetsLoaded += presets.loadPresetFromFile (presetFile) ? 1 : 0;

            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            messageRounds.fetch_add (1);
        }

        audio.join();
        automation.join();

        processor.releaseResources();

        std::cout << edition.name << ": " << counts.audioBlocks.load() << " audio blocks, "
                  << counts.automationWrites.load() << " automation writes, " << counts.editorWrites << " editor writes, "
                  << counts.textsRead << " texts read, " << counts.statesSaved << " states saved, "
                  << counts.statesRestored << " restored, " << counts.presetsLoaded << " presets loaded, "
                  << counts.nonFinite.load() << " non-finite samples"
                  << (std::isfinite (meterSum) ? "" : " (non-finite meter or parameter values)") << std::endl;

        return counts.nonFinite.load() == 0 && counts.audioBlocks.load() >= blocksToRender
               && counts.statesRestored > 0 && counts.presetsLoaded > 0 && std::isfinite (meterSum);
    }
}

int main (int argc, char* argv[])
{
    const long blocks = argc > 1 ? std::atol (argv[1]) : 1500;

    const auto scratch = juce::File::createTempFile ("lumoverb-threads");
    scratch.createDirectory();
    setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);

    bool ok = true;

    {
        juce::ScopedJuceInitialiser_GUI juce;

        for (const auto* edition : { &Edition::full(), &Edition::plate() })
            ok = run (*edition, blocks, scratch) && ok;
    }

    scratch.deleteRecursively();
    std::cout << (ok ? 1 : 0) << " passed, " << (ok ? 0 : 1) << " failed" << std::endl;
    return ok ? 0 : 1;
}
