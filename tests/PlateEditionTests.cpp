/*
 * Checks the plate edition against the full one. The host must see fifteen parameters: the full
 * list without algorithm and without the other algorithms' damping frequencies. Decay and size
 * must always read as the Plate's, and the tilt centre must boost the top from the start. State
 * saved by the full edition must load into the plate edition's shared parameters, with the rest
 * dropped.
 */
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
    // The full edition's order with algorithm and the four non-plate damping ids removed.
    const char* const plateIds[] = { "mix", "predelayMs", "decay", "highCut", "lowCut", "tilt", "duckingAmount", "duckingSpeed",
                                     "modulationFrequency", "modulationWidth", "size", "diffusion", "dampingFreq_plate",
                                     "character", "dampingIntensity" };
}

TEST (PlateEdition, HostSeesFifteenParametersAndTheEditionsName)
{
    LumoVerbAudioProcessor processor (Edition::plate());

    EXPECT_EQ (processor.getName(), "LumoVerb Plate");

    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 15);

    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameters[i])->getParameterID(), plateIds[i]);

    // Parameters the edition lacks are absent from the tree, so lookups give null.
    EXPECT_EQ (processor.getValueTreeState().getParameter ("algorithm"), nullptr);
    EXPECT_EQ (processor.getValueTreeState().getParameter ("dampingFreq_hall"), nullptr);
}

TEST (PlateEdition, DecayAndSizeTextsAlwaysUseThePlate)
{
    LumoVerbAudioProcessor processor (Edition::plate());
    auto& tree = processor.getValueTreeState();

    // Takes a normalised value directly, unlike textOf in the parameter-set tests.
    auto text = [&] (const char* id, float normalised) { return tree.getParameter (id)->getText (normalised, 0); };

    // The same texts as the full edition's Plate slot at these positions.
    EXPECT_EQ (text ("decay", 1.0f), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")));
    EXPECT_EQ (text ("decay", 0.5f), "2.5 sec");
    EXPECT_EQ (text ("size", 0.0f), "1.0");
    EXPECT_EQ (text ("size", 0.5f), "2.0");
    EXPECT_EQ (text ("size", 1.0f), "3.0");
}

TEST (PlateEdition, TiltCentreIsThePlatesNeutralFromTheFirstBlock)
{
    // Pass-through algorithm, so the wet path shows the tone stage alone.
    lumo::test::FrameRig plate (Edition::plate());
    // Fully wet, no pre-delay and the high cut at its top, so the 16 kHz tone reaches the output
    // through the tone stage alone.
    plate.set ("mix", 1.0f);
    plate.set ("predelayMs", 0.0f);
    plate.set ("highCut", 22000.0f);
    plate.prepare (48000.0, 256, 1);

    // The same frame in the full edition's Air slot, whose tilt centre is flat.
    lumo::test::FrameRig air;
    // Index 3 is the Air slot.
    air.set ("algorithm", 3.0f);
    air.set ("mix", 1.0f);
    air.set ("predelayMs", 0.0f);
    air.set ("highCut", 22000.0f);
    air.prepare (48000.0, 256, 1);

    // The Plate's neutral tilt is 0.6: +2.4 dB at the top.
    const auto high = plate.run ({ lumo::test::sine (24000, 16000.0, 48000.0, 0.25f) }, 256)[0];
    const auto flat = air.run ({ lumo::test::sine (24000, 16000.0, 48000.0, 0.25f) }, 256)[0];
    // The ratio of the two peaks in decibels gives the plate's boost at 16 kHz over the flat Air
    // slot.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (lumo::test::peak (high, 12000) / lumo::test::peak (flat, 12000)), 2.4f, 0.2f);

    const auto first = plate.run ({ lumo::test::sine (2048, 16000.0, 48000.0, 0.25f) }, 256)[0];
    // The peak must exceed the input amplitude of 0.25 within the first 200 samples of this run,
    // so the boost is applied at once.
    EXPECT_GT (lumo::test::peak (first, 200), 0.25f) << "bright from the start, not ramping up from dark";
}

// The saved state also holds algorithm and hall damping. The plate edition must take mix and plate
// damping, keep its fifteen parameters and still process a block into finite output.
TEST (PlateEdition, FullEditionStateLoadsTheSharedParameters)
{
    LumoVerbAudioProcessor full;
    auto& fullTree = full.getValueTreeState();
    lumo::test::setPlain (fullTree, "algorithm", 1.0f);
    lumo::test::setPlain (fullTree, "mix", 0.8f);
    lumo::test::setPlain (fullTree, "dampingFreq_plate", 5000.0f);
    lumo::test::setPlain (fullTree, "dampingFreq_hall", 8000.0f);

    juce::MemoryBlock state;
    full.getStateInformation (state);

    LumoVerbAudioProcessor plate (Edition::plate());
    plate.setStateInformation (state.getData(), (int) state.getSize());

    auto& plateTree = plate.getValueTreeState();
    EXPECT_NEAR (plateTree.getRawParameterValue ("mix")->load(), 0.8f, 1.0e-6f);
    EXPECT_NEAR (plateTree.getRawParameterValue ("dampingFreq_plate")->load(), 5000.0f, 1.0e-3f);
    EXPECT_EQ (plate.getParameters().size(), 15);

    // And it still runs.
    plate.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    buffer.clear();
    // A single unit impulse at the start of channel 0.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    plate.processBlock (buffer, midi);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 0)));
}
