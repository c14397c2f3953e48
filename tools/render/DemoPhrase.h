#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lumo::render
{
    /** A short stereo phrase made entirely by code, to hear the reverb without
        any sample files: a few drum hits (kick, snare, hats), a plucked chord,
        and a short sung-like vowel. About six seconds; silence at the end is
        left to the reverb's tail. */
    juce::AudioBuffer<float> makeDemoPhrase (double sampleRate);
}
