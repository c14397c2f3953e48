#include "processor/PluginProcessor.h"
#include "gui/PluginEditor.h"

// The entry point the plug-in wrappers call to create an instance of the full
// edition, which opens the hexagon window.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new LumoVerbAudioProcessor (Edition::full());
    processor->setEditorFactory (&createLumoVerbEditor);
    return processor;
}
