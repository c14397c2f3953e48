// What a host shows for a value, typed back into the host's field, must show
// the same text again: for every parameter of both editions, at the ends of
// the range, the default and values between, with each algorithm's texts.

#include "TestHelpers.h"
#include "dsp/RingAlgorithm.h"

#include <gtest/gtest.h>

namespace
{
    struct Failure
    {
        juce::String description;
    };

    std::vector<Failure> roundTripFailures (LumoVerbAudioProcessor& processor, int& checked)
    {
        std::vector<Failure> failures;
        // Normalised positions: both ends, points just either side of the middle, and values
        // spread in between.
        const float positions[] { 0.0f, 0.001f, 0.1f, 0.13f, 0.25f, 0.37f, 0.4995f, 0.5f, 0.5005f, 0.63f, 0.75f, 0.9f, 0.999f, 1.0f };

        for (auto* p : processor.getParameters())
        {
            // Parameters that are not ranged are skipped.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (ranged == nullptr)
                continue;

            std::vector<float> values (std::begin (positions), std::end (positions));
            // getDefaultValue is already normalised, so it joins the positions as it is.
            values.push_back (ranged->getDefaultValue());

            for (const auto v : values)
            {
                // Text to value to text: only the second text must equal the first. A value
                // rounded for display passes as long as it reads back to the same text. A
                // non-finite value read back fails.
                const auto text = ranged->getText (v, 1024);
                const auto back = ranged->getValueForText (text);
                const auto again = ranged->getText (back, 1024);
                // Counts every pair tried, for the lower bound checked after all editions.
                ++checked;

                if (again != text || ! std::isfinite (back))
                    failures.push_back ({ ranged->getParameterID() + " at " + juce::String (v) + ": \"" + text
                                          + "\" types back as \"" + again + "\"" });
            }
        }

        return failures;
    }
}

TEST (ValueTextRoundTrip, EveryShownTextTypesBackToItself)
{
    int checked = 0;
    std::vector<Failure> failures;

    {
        LumoVerbAudioProcessor processor (Edition::full());
        auto* algorithm = processor.getValueTreeState().getParameter ("algorithm");

        // Algorithm indices 0 to 3, each set through convertTo0to1 so the plain index maps to its
        // normalised position.
        for (int a = 0; a < 4; ++a)
        {
            algorithm->setValueNotifyingHost (algorithm->convertTo0to1 ((float) a));
            auto found = roundTripFailures (processor, checked);

            for (auto& f : found)
                f.description = "full edition, algorithm " + juce::String (a) + ", " + f.description;

            failures.insert (failures.end(), found.begin(), found.end());
        }
    }

    {
        LumoVerbAudioProcessor processor (Edition::plate());
        auto found = roundTripFailures (processor, checked);

        for (auto& f : found)
            f.description = "plate edition, " + f.description;

        failures.insert (failures.end(), found.begin(), found.end());
    }

    // Guards against the loops quietly finding few parameters. Five passes of 15 values each must
    // together exceed 1000 checks.
    EXPECT_GT (checked, 1000);

    // Each failure is reported on its own, so one run lists all of them instead of stopping at the
    // first.
    for (const auto& f : failures)
        ADD_FAILURE() << f.description;

    EXPECT_TRUE (failures.empty()) << failures.size() << " of " << checked << " texts do not type back to themselves";
}

// The rate knob shows the rate at which the modulation really runs: four
// times the stored value, in hertz, over 0 to 32 Hz.
TEST (ValueTextRoundTrip, RateShowsAndReadsTheModulationRateInHertz)
{
    LumoVerbAudioProcessor processor;
    auto* rate = processor.getValueTreeState().getParameter ("modulationFrequency");

    struct Row { float stored; const char* shown; };

    // For example, 2.5 stored shows as 10.00, and 8, the top, as 32.00. Each text must also read
    // back to its stored value.
    for (const auto& row : { Row { 0.0f, "0.00" }, Row { 0.5f, "2.00" }, Row { 1.0f, "4.00" }, Row { 2.5f, "10.00" }, Row { 8.0f, "32.00" } })
    {
        EXPECT_EQ (rate->getText (rate->convertTo0to1 (row.stored), 64), row.shown);
        EXPECT_NEAR (rate->convertFrom0to1 (rate->getValueForText (row.shown)), row.stored, 1.0e-4f) << row.shown;
    }

    // Text with a unit is read too: "3 Hz" is stored as 3 / 4 = 0.75.
    EXPECT_NEAR (rate->convertFrom0to1 (rate->getValueForText ("3 Hz")), 0.75f, 1.0e-4f);
}

// The rate shown is the rate at which the tail's delays really move: measured
// on the tail LFO of the Hall and of Air while the processor runs.
TEST (ValueTextRoundTrip, ShownRateIsTheMeasuredRateOfTheTailModulation)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 16;
    constexpr double seconds = 4.0;

    for (const int algorithm : { 0, 3 })
    {
        for (const auto* typed : { "0.52", "2.00", "10.00" })
        {
            LumoVerbAudioProcessor processor;
            auto& tree = processor.getValueTreeState();
            tree.getParameter ("algorithm")->setValueNotifyingHost (tree.getParameter ("algorithm")->convertTo0to1 ((float) algorithm));
            auto* rate = tree.getParameter ("modulationFrequency");
            // The typed text is set as a normalised value. The next line confirms it shows again
            // unchanged before anything is measured.
            rate->setValueNotifyingHost (rate->getValueForText (typed));
            ASSERT_EQ (rate->getCurrentValueAsText(), typed);

            // Blocks of 16 samples read the LFO 3000 times a second, often enough to catch each
            // sign change up to the 10 Hz case.
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);

            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            int crossings = 0;
            float previous = 0.0f;

            // 4 s at 48 kHz is 192000 samples, or 12000 blocks.
            for (int n = 0; n < (int) (seconds * sampleRate); n += blockSize)
            {
                buffer.clear();
                processor.processBlock (buffer, midi);

                // The active algorithm is looked up after every block. If it is not a
                // RingAlgorithm, the test stops there.
                auto* rings = dynamic_cast<RingAlgorithm*> (&processor.getEngine().getAlgorithm (processor.getEngine().getActiveAlgorithm()));
                ASSERT_NE (rings, nullptr);
                const auto value = rings->getRings().getTail().getSineLfo().getValue();

                // A sign change between successive readings counts as one crossing. The first
                // reading is skipped because previous starts at 0.
                if (n > 0 && ((previous < 0.0f) != (value < 0.0f)))
                    ++crossings;

                previous = value;
            }

            // A sine crosses zero twice per cycle. At 2 Hz, 4 s give about 16 crossings, and 16 /
            // 8 = 2 Hz.
            const auto measured = crossings / (2.0 * seconds);
            const auto shown = std::stod (typed);
            // The tolerance is 5% plus 0.25 Hz. For 0.52 that is 0.276 Hz, more than the 0.125 Hz
            // that one crossing lost at the window's edges costs.
            EXPECT_NEAR (measured, shown, 0.05 * shown + 0.25) << "algorithm " << algorithm << ", rate shown as " << typed;
        }
    }
}

// "∞", the endless decay, reads as the top of the range; times read as before.
TEST (ValueTextRoundTrip, EndlessDecayTypesBackAsTheTopOfTheRange)
{
    LumoVerbAudioProcessor processor;
    auto* decay = processor.getValueTreeState().getParameter ("decay");
    // The infinity sign is built from its UTF-8 bytes, so the test does not depend on how the
    // source file is encoded.
    const auto infinity = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

    EXPECT_EQ (decay->getText (1.0f, 64), infinity);
    EXPECT_FLOAT_EQ (decay->getValueForText (infinity), 1.0f);
    EXPECT_FLOAT_EQ (decay->getValueForText ("inf"), 1.0f);
    // "3.0 sec" must read back near the normalised middle, within 2e-3, so text with a seconds
    // unit still parses beside the infinity cases.
    EXPECT_NEAR (decay->convertFrom0to1 (decay->getValueForText ("3.0 sec")), 0.5f, 2.0e-3f);
}
