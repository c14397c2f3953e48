// lumoverb-snapshot: writes PNG pictures of the full edition's window at its
// default size, 920 x 439:
//
//   editor-hall.png, editor-room.png, editor-plate.png, editor-air.png
//                    each algorithm selected, after its colour wave
//   editor-help.png  the Room in help mode, with the tooltip of the decay knob
//   editor-info.png  the information overlay
//   editor-presets.png   the preset bar's list open
//   editor-presets-grouped.png   the list open on a changed factory preset,
//                        among the sub-headings of the factory categories
//   editor-decay-endless.png     the decay knob at its endless end ("∞"), at twice the size
//   editor-delete.png    the question before a user preset is deleted
//   plate-edition.png    the plate edition's window, 920 x 420
//
//   lumoverb-snapshot <output folder> [--size WIDTHxHEIGHT]
//
// Runs the real editor on the real processor, with a scratch preset folder
// that holds a copy of the factory presets and two user presets.

#include "gui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tools/PngFile.h"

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
    if (! writePngFile (image, file))
        return false;

    std::cout << "wrote " << file.getFullPathName() << std::endl;
    return true;
}

// Runs the colour wave to its end, tick by tick, as its timer would.
void finishColourWave (lumo::HexGridColorManager& manager)
{
    for (int tick = 0; tick < 200 && manager.isTimerRunning(); ++tick)
        manager.timerCallback();
}

// The factory presets of an edition, copied into a scratch preset folder.
void installFactoryPresets (const juce::File& presetFolder, const char* sourceFolder)
{
    const juce::File source (sourceFolder);

    if (source.isDirectory())
        source.copyDirectoryTo (presetFolder.getChildFile ("Factory Presets"));
}

void settleTiles (AlgorithmSelector& selector)
{
    for (auto* tile : selector.tiles())
        for (int frame = 0; frame < 20 && tile->isTimerRunning(); ++frame)
            tile->timerCallback();
}

// A processor of an edition as the standalone application makes it (so that
// the information overlay names a format), with its editor.
struct Window
{
    Window (const Edition& edition, const juce::File& presetFolder)
        : processor (edition, presetFolder)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor.setEditorFactory (&createLumoVerbEditor);
        generic.reset (processor.createEditor());
    }

    LumoVerbAudioProcessorEditor& editor() { return dynamic_cast<LumoVerbAudioProcessorEditor&> (*generic); }

    // Set before the processor is made, which reads it.
    struct StandaloneType
    {
        StandaloneType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
    } standalone;

    LumoVerbAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> generic;
};

// A click on an algorithm's tile, with its colour wave and the tiles' movement run to their ends.
void chooseAlgorithm (LumoVerbAudioProcessorEditor& editor, int index)
{
    editor.algorithmSelector->tiles()[(size_t) index]->button.triggerClick();
    pumpMessages (20);
    finishColourWave (editor.hexGridColorManager);
    settleTiles (*editor.algorithmSelector);
}

// Pictures the window with the preset bar's list open. The list's menu is
// shown as the list opens it, but inside the editor: a menu window of its own
// needs a window manager, which a virtual display lacks. It is pictured at
// once: a menu of a process without a focused window closes itself on its
// first tick.
bool writeWithPresetListOpen (LumoVerbAudioProcessorEditor& editor, const juce::File& file)
{
    auto& list = editor.presetPanel.presetList;
    juce::PopupMenu menu (*list.getRootMenu());
    menu.setLookAndFeel (&editor.presetPanel.buttonsLookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (&editor)
                                                  .withTargetScreenArea (list.getScreenBounds())
                                                  .withItemThatMustBeVisible (list.getSelectedId())
                                                  .withInitiallySelectedItem (list.getSelectedId())
                                                  .withMinimumWidth (list.getWidth())
                                                  .withMaximumNumColumns (1)
                                                  .withStandardItemHeight (list.getHeight()));

    const auto ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds()), file);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages (50);
    return ok;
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
    const auto plateScratch = juce::File::createTempFile ("lumoverb-plate-snapshot");
    installFactoryPresets (scratch, LUMO_FACTORY_PRESETS);
    installFactoryPresets (plateScratch, LUMO_PLATE_FACTORY_PRESETS);
    bool ok = true;

    {
        Window window (Edition::full(), scratch);
        auto& processor = window.processor;
        auto& editor = window.editor();
        editor.setSize (width, height);

        const char* names[] { "hall", "room", "plate", "air" };

        for (int i = 0; i < 4; ++i)
        {
            chooseAlgorithm (editor, i);
            ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds()),
                           folder.getChildFile ("editor-" + juce::String (names[i]) + ".png")) && ok;
        }

        // The Room, with help mode on and the decay knob's tip shown.
        chooseAlgorithm (editor, 1);
        editor.helpModeToggle.triggerClick();
        pumpMessages (20);

        auto picture = editor.createComponentSnapshot (editor.getLocalBounds());

        if (editor.tooltipWindow != nullptr)
        {
            auto& decay = editor.mainComponent.knob (KnobId::decay)->slider;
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
        editor.infoOverlay->setVisible (false);

        // Two user presets, the second one current, and the list open.
        auto& presets = processor.getPresetManager();
        presets.saveUserPreset ("Warm Vocal Room");
        presets.saveUserPreset ("My Drum Hall");
        editor.presetPanel.loadPresetList();
        editor.presetPanel.updateDeleteButton();
        ok = writeWithPresetListOpen (editor, folder.getChildFile ("editor-presets.png")) && ok;

        // A factory preset among the categories, changed since it was loaded (" *").
        const auto current = presets.currentPreset.toString();
        presets.loadPreset ("Classic Plate");
        editor.presetLoaded();
        finishColourWave (editor.hexGridColorManager);
        settleTiles (*editor.algorithmSelector);
        processor.getValueTreeState().getParameter ("mix")->setValueNotifyingHost (0.5f);
        editor.presetPanel.loadPresetList();
        editor.presetPanel.updateDeleteButton();
        ok = writeWithPresetListOpen (editor, folder.getChildFile ("editor-presets-grouped.png")) && ok;

        // The Hall's decay knob at the top of its range: an endless decay.
        chooseAlgorithm (editor, 0);
        processor.getValueTreeState().getParameter ("decay")->setValueNotifyingHost (1.0f);
        pumpMessages (20);
        auto& decayKnob = *editor.mainComponent.knob (KnobId::decay);
        ok = writePng (editor.createComponentSnapshot (decayKnob.getBounds(), true, 2.0f),
                       folder.getChildFile ("editor-decay-endless.png")) && ok;

        presets.loadPreset (current);
        editor.presetLoaded();
        finishColourWave (editor.hexGridColorManager);
        editor.presetPanel.loadPresetList();
        editor.presetPanel.updateDeleteButton();

        editor.presetPanel.deleteButton.triggerClick();
        pumpMessages (20);
        ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds()), folder.getChildFile ("editor-delete.png")) && ok;
    }

    {
        Window window (Edition::plate(), plateScratch);
        auto& editor = window.editor();
        window.processor.getPresetManager().loadPreset ("Vocal Plate");
        editor.presetPanel.loadPresetList();
        pumpMessages (20);
        ok = writePng (editor.createComponentSnapshot (editor.getLocalBounds()), folder.getChildFile ("plate-edition.png")) && ok;
    }

    scratch.deleteRecursively();
    plateScratch.deleteRecursively();
    return ok ? 0 : 1;
}
