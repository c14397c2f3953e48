#pragma once

#include "gui/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The framework's own step of its message loop (JUCE's Linux messaging); the
// public loop with a time limit needs modal loops, which the library leaves off.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace lumo::test
{
    /** Delivers the messages that are waiting (asynchronous clicks, attachment updates). */
    inline void pumpMessages (int milliseconds = 5)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        do
        {
            while (juce::dispatchNextMessageOnSystemQueue (true)) {}
            juce::Thread::sleep (1);
        }
        while (juce::Time::getMillisecondCounter() < end);
    }

    /** A button's click as a user makes it: the framework delivers it
        asynchronously. Only the waiting messages are delivered, without
        waiting for timers. */
    inline void click (juce::Button& button)
    {
        button.triggerClick();

        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }

    /** The value box under a knob's slider: the label that shows and takes its value. */
    inline juce::Label* valueBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    /** Runs a colour wave to its end, tick by tick; returns the number of ticks. */
    inline int finishColourWave (lumo::HexGridColorManager& manager)
    {
        int ticks = 0;

        while (manager.isTimerRunning() && ticks < 1000)
        {
            manager.timerCallback();
            ++ticks;
        }

        return ticks;
    }

    /** A processor (the full edition's unless told otherwise) with a scratch
        preset folder, and its editor as the processor's `createEditor` makes it. */
    struct EditorRig
    {
        explicit EditorRig (int algorithm = -1,
                            juce::AudioProcessor::WrapperType wrapperType = juce::AudioProcessor::wrapperType_Undefined,
                            const Edition& edition = Edition::full())
            : presetFolder (juce::File::createTempFile ("lumoverb-editor-presets")),
              processor (makeProcessor (wrapperType, presetFolder, edition))
        {
            processor->setEditorFactory (&createLumoVerbEditor);

            if (algorithm >= 0)
                setPlain ("algorithm", (float) algorithm);

            openEditor();
        }

        ~EditorRig()
        {
            editor.reset();
            processor.reset();
            presetFolder.deleteRecursively();
        }

        void openEditor()
        {
            editor.reset();
            std::unique_ptr<juce::AudioProcessorEditor> made (processor->createEditor());
            editor.reset (dynamic_cast<LumoVerbAudioProcessorEditor*> (made.get()));

            if (editor != nullptr)
                made.release();
        }

        // As a plug-in wrapper does: the processor reports the format it was made for.
        static std::unique_ptr<LumoVerbAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType type, const juce::File& folder,
                                                                      const Edition& edition)
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin (type);
            auto made = std::make_unique<LumoVerbAudioProcessor> (edition, folder);
            juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
            return made;
        }

        juce::AudioProcessorValueTreeState& tree() { return processor->getValueTreeState(); }
        juce::RangedAudioParameter& parameter (const juce::String& id) { return *tree().getParameter (id); }
        float raw (const juce::String& id) { return tree().getRawParameterValue (id)->load(); }

        void setPlain (const juce::String& id, float value)
        {
            auto& p = parameter (id);
            p.setValueNotifyingHost (p.convertTo0to1 (value));
        }

        MainComponent& surface() { return editor->mainComponent; }
        lumo::HexGridColorManager& manager() { return editor->hexGridColorManager; }
        AlgorithmSelectionPanel& tile (int index) { return *editor->algorithmSelector->tiles()[(size_t) index]; }

        juce::File presetFolder;
        std::unique_ptr<LumoVerbAudioProcessor> processor;
        std::unique_ptr<LumoVerbAudioProcessorEditor> editor;
    };
}
