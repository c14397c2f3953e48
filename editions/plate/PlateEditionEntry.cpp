#include "processor/PluginProcessor.h"

// The entry point the plug-in wrappers call to create an instance of the plate edition.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumoVerbAudioProcessor (Edition::plate());
}
