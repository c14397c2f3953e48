#include "gui/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The entry point the plug-in wrappers call to create an instance of the plate
// edition, which opens the hexagon window cut down to the Plate.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new LumoVerbAudioProcessor (Edition::plate());
    processor->setEditorFactory (&createLumoVerbEditor);
    return processor;
}
