#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumo
{
    /** The factor between the value a parameter stores and the value an LV2
        host sees for it (its range, default and every value on the ports).

        The modulation rate is stored as a quarter of the rate at which the
        delays really move, so that saved sessions and presets keep their
        sound; a host's generic control shows and automates the real rate in
        hertz, as the editor does. Every other parameter shows what it stores. */
    float lv2ValueScale (const juce::AudioProcessorParameter& parameter);
}
