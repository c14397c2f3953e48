// lumoverb-snapshot: writes PNG pictures of the full edition's window at its
// default size, 920 x 439:
//
//   editor-hall.png, editor-room.png, editor-plate.png, editor-air.png
//                    each algorithm selected, after its colour wave
//   editor-help.png  the Room in help mode, with the tooltip of the decay knob
//   editor-info.png  the information overlay
//
//   lumoverb-snapshot <output folder> [--size WIDTHxHEIGHT]
//
// Runs the real editor on the real processor, with a scratch preset folder.

#include "gui/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <iostream>

// The framework's own step of its message loop (JUCE's Linux messaging); the
// public loop with a time limit needs modal loops, which the library leaves off.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (2);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        return false;
    }

    std::cout << "wrote " << file.getFullPathName() << std::endl;
    return true;
}

// Runs the colour wave to its end, tick by tick, as its timer would.
void finishColourWave (lumo::HexGridColorManager& manager)
{
    for (int tick = 0; tick < 200 && manager.isTimerRunning(); ++tick)
        manager.timerCallback();
}

void settleTiles (AlgorithmSelector& selector)
{
    for (auto* tile : selector.tiles())
        for (int frame = 0; frame < 20 && tile->isTimerRunning(); ++frame)
            tile->timerCallback();
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 && argc != 4)
    {
        std::cerr << "usage: lumoverb-snapshot <output folder> [--size WIDTHxHEIGHT]" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    int width = 920, height = 439;

    if (argc == 4)
    {
        const auto size = juce::StringArray::fromTokens (argv[3], "x", {});
        width = size[0].getIntValue();
        height = size[1].getIntValue();
    }

    const auto scratch = juce::File::createTempFile ("lumoverb-snapshot");
    bool ok = true;

    {
        // As the standalone application makes it, so that the overlay names a format.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        LumoVerbAudioProcessor processor (Edition::full(), scratch);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.setEditorFactory (&createLumoVerbEditor);
        std::unique_ptr<juce::AudioProcessorEditor> generic (processor.createEditor());
        auto& editor = dynamic_cast<LumoVerbAudioProcessorEditor&> (*generic);
        editor.setSize (width, height);

        const char* names[] { "hall", "room", "plate", "air" };

        for (int i = 0; i < 4; ++i)
        {
            editor.algorithmSelector->tiles()[(size_t) i]->button.triggerClick();
            pumpMessages (20);
            finishColourWave (editor.hexGridColorManager);
            settleTiles (*editor.algorithmSelector);
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds()),
                           folder.getChildFile ("editor-" + juce::String (names[i]) + ".png")) && ok;
        }

        // The Room, with help mode on and the decay knob's tip shown.
        editor.algorithmSelector->roomPanel.button.triggerClick();
        pumpMessages (20);
        finishColourWave (editor.hexGridColorManager);
        settleTiles (*editor.algorithmSelector);
        editor.helpModeToggle.triggerClick();
        pumpMessages (20);

        auto picture = editor.createComponentSnapshot (editor.getLocalBounds());

        if (editor.tooltipWindow != nullptr)
        {
            auto& decay = editor.mainComponent.decayKnob->slider;
            const auto anchor = editor.getLocalPoint (&decay, decay.getLocalBounds().getCentre());
            editor.tooltipWindow->displayTip (editor.localPointToGlobal (anchor), decay.getTooltip());
            auto* tip = editor.tooltipWindow.get();
            juce::Graphics g (picture);
            const auto at = editor.getLocalPoint (tip, juce::Point<int>());
            g.drawImageAt (tip->createComponentSnapshot (tip->getLocalBounds()), at.x, at.y);
        }

        ok = writePng (picture, folder.getChildFile ("editor-help.png")) && ok;
        editor.helpModeToggle.triggerClick();

        editor.logoButton.triggerClick();
        pumpMessages (20);
        ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds()), folder.getChildFile ("editor-info.png")) && ok;
    }

    scratch.deleteRecursively();
    return ok ? 0 : 1;
}
