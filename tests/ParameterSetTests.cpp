/*
 * Tests the full edition's parameter set as a host sees it: twenty parameters in a fixed order,
 * their default texts, ranges and skews, the decay and size texts that depend on the selected
 * algorithm, how typed text is read back, and how choice values map to algorithms. ProcessorRig
 * owns one processor and a reference to its value tree. Tests that read decay or size text first
 * select an algorithm through the tree, because that selection changes the formatting. The
 * handler's static text and parse functions are checked both through the host-facing parameters
 * and directly, without a processor.
 */
#include "TestHelpers.h"
#include "processor/FiniteChoiceParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace
{
    // Expected host order, indices 0 to 19; the default-text test also uses it to label failures,
    // so its order must stay parallel to that test's expected texts.
    const char* const fullEditionIds[] = {
        "algorithm", "mix", "predelayMs", "decay", "highCut", "lowCut", "tilt", "duckingAmount", "duckingSpeed",
        "modulationFrequency", "modulationWidth", "size", "diffusion", "dampingFreq_hall", "dampingFreq_room_er",
        "dampingFreq_room_tl", "dampingFreq_ambience", "dampingFreq_plate", "character", "dampingIntensity"
    };

    // Maps a plain value to 0..1 with the parameter's own range and asks for its text, so rows can
    // be written in the parameter's units; the id must name an existing parameter, as the pointer
    // is used directly.
    juce::String textOf (juce::AudioProcessorValueTreeState& tree, const char* id, float plain)
    {
        auto* p = tree.getParameter (id);
        return p->getText (p->convertTo0to1 (plain), 0);
    }

    // Members are initialised in declaration order, so processor exists before tree binds to its
    // value tree state; swapping the two fields would bind the reference to an object not yet
    // built.
    struct ProcessorRig
    {
        LumoVerbAudioProcessor processor;
        juce::AudioProcessorValueTreeState& tree = processor.getValueTreeState();

        // Sets the algorithm choice by index; per the choice list checked below, 0 is Hall, 1
        // Room, 2 Plate and 3 Air.
        void selectAlgorithm (int index) { lumo::test::setPlain (tree, "algorithm", (float) index); }
        juce::String text (const char* id, float plain) { return textOf (tree, id, plain); }
    };

    // Reads the bytes as UTF-8, so expected texts holding multi-byte characters compare equal to
    // what the parameters produce.
    juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }
}

TEST (ParameterSet, HostSeesTwentyParametersInOrderNamedByTheirIds)
{
    ProcessorRig rig;
    const auto& parameters = rig.processor.getParameters();

    // Fatal, so the loop never indexes past a shorter list.
    ASSERT_EQ (parameters.size(), 20);

    for (int i = 0; i < 20; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        // Every host parameter must be a ranged parameter; the fatal check stops before a null
        // pointer is used.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), fullEditionIds[i]);
        // A length of 100 leaves the name unshortened, so the full name must equal the id.
        EXPECT_EQ (p->getName (100), fullEditionIds[i]);
        EXPECT_EQ (p->getParameterIndex(), i);
    }

    // Index 0 must be the custom choice type, with four choices, the label "selected" and Hall
    // selected at first.
    auto* algorithm = dynamic_cast<FiniteChoiceParameter*> (parameters[0]);
    ASSERT_NE (algorithm, nullptr);
    EXPECT_EQ (algorithm->choices, juce::StringArray ({ "Hall", "Room", "Plate", "Air" }));
    EXPECT_EQ (algorithm->getLabel(), "selected");
    EXPECT_EQ (algorithm->getIndex(), 0);
}

TEST (ParameterSet, FreshInstanceShowsTheDefaultTexts)
{
    ProcessorRig rig;
    // Parallel to fullEditionIds; decay reads "3.0 sec" because a fresh instance has Hall
    // selected, and tilt and character show their neutral words at their centres.
    const char* expected[] = { "Hall", "33.3", "20", "3.0 sec", "10000", "20", "none", "100.0", "50.0", "2.00",
                               "33.0", "30", "50.0", "4000", "11000", "5000", "10000", "3000", "balanced", "50.0" };

    const auto& parameters = rig.processor.getParameters();

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i]) << fullEditionIds[i];
}

TEST (ParameterSet, RangesSkewsAndDefaultsMatchTheirCentres)
{
    ProcessorRig rig;

    // A centre of -1 marks a parameter whose knob midpoint is not checked, as the centre > 0 test
    // below skips it.
    struct Row { const char* id; float start, end, interval, defaultValue, centre; };
    // For the damping frequencies the knob midpoint is the default; highCut and lowCut have
    // midpoints of 5000 and 500 Hz, apart from their defaults.
    const Row rows[] = {
        { "predelayMs", 0.0f, 250.0f, 1.0f, 20.0f, -1.0f },
        { "highCut", 20.0f, 22000.0f, 10.0f, 10000.0f, 5000.0f },
        { "lowCut", 20.0f, 2000.0f, 10.0f, 20.0f, 500.0f },
        { "modulationFrequency", 0.0f, 8.0f, 0.01f, 0.5f, 1.0f },
        { "dampingFreq_hall", 20.0f, 22000.0f, 10.0f, 4000.0f, 4000.0f },
        { "dampingFreq_room_er", 20.0f, 22000.0f, 10.0f, 11000.0f, 11000.0f },
        { "dampingFreq_room_tl", 20.0f, 22000.0f, 10.0f, 5000.0f, 5000.0f },
        { "dampingFreq_ambience", 20.0f, 22000.0f, 10.0f, 10000.0f, 10000.0f },
        { "dampingFreq_plate", 20.0f, 11000.0f, 10.0f, 3000.0f, 3000.0f },
        { "duckingAmount", 0.1f, 1.0f, 0.001f, 1.0f, -1.0f },
    };

    for (const auto& row : rows)
    {
        auto* p = rig.tree.getParameter (row.id);
        const auto& range = p->getNormalisableRange();
        EXPECT_EQ (range.start, row.start) << row.id;
        EXPECT_EQ (range.end, row.end) << row.id;
        // Intervals such as 0.01 and 0.001 have no exact float form, so they are compared within a
        // few ulps; start and end are compared exactly.
        EXPECT_FLOAT_EQ (range.interval, row.interval) << row.id;
        // The stored default is normalised; mapping it back through the range gives the row's
        // plain default.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), row.defaultValue) << row.id;

        if (row.centre > 0.0f)
        {
            // Relative tolerance: for highCut's 5000 Hz centre it allows 0.5 Hz either way.
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), row.centre, row.centre * 1.0e-4f) << row.id;
        }
    }

    // 20 ms sits at a third of the pre-delay knob's travel.
    EXPECT_NEAR (rig.tree.getParameter ("predelayMs")->getNormalisableRange().convertFrom0to1 (0.33f), 20.0f, 0.01f);
}

// One knob position reads differently per algorithm: at 0.5 each shows its own default time (Hall
// 3.0, Room 1.00, Air 0.30, Plate 2.5 s), the same defaults
// RangeValuesPlaceTheKnobCentreOnEachDefault checks. At the top Hall and Plate show a symbol
// instead of a time, while Room and Air show finite times.
TEST (ParameterSet, DecayTextFollowsTheAlgorithm)
{
    ProcessorRig rig;

    struct Row { int algorithm; float x; const char* text; };
    const Row rows[] = {
        { 0, 0.5f, "3.0 sec" }, { 1, 0.5f, "1.00 sec" }, { 3, 0.5f, "0.30 sec" }, { 2, 0.5f, "2.5 sec" },
        { 0, 1.0f, "\xe2\x88\x9e" }, { 2, 1.0f, "\xe2\x88\x9e" }, { 1, 1.0f, "2.50 sec" }, { 3, 1.0f, "0.80 sec" },
        { 0, 0.0f, "1.20 sec" }, { 1, 0.0f, "0.50 sec" },
    };

    for (const auto& row : rows)
    {
        rig.selectAlgorithm (row.algorithm);
        EXPECT_EQ (rig.text ("decay", row.x), utf8 (row.text)) << "algorithm " << row.algorithm << " at " << row.x;
    }
}

// The fresh rig has Hall selected; the scan finds where the text changes from two decimals to one
// and expects that step to read exactly "2.0 sec".
TEST (ParameterSet, HallDecayTextDropsADecimalFromTwoSeconds)
{
    ProcessorRig rig;
    auto& handler = rig.processor.getParameterHandler();

    // Find the first step of the decay knob whose text has one decimal.
    float below = -1.0f, above = -1.0f;

    // Stops at the first step whose text matches "?.? sec"; below then holds the step just before
    // it. If step 0 already matched, below stays -1 and the first assertion fails.
    for (int step = 0; step < 1000 && above < 0.0f; ++step)
    {
        const auto x = (float) step / 1000.0f;

        if (handler.decayText (x).matchesWildcard ("?.? sec", false))
            above = x;
        else
            below = x;
    }

    ASSERT_GE (below, 0.0f);
    ASSERT_GE (above, 0.0f);
    EXPECT_TRUE (handler.decayText (below).matchesWildcard ("?.?? sec", false)) << handler.decayText (below);
    EXPECT_EQ (handler.decayText (above), "2.0 sec");
    EXPECT_NEAR (above - below, 0.001f, 1.0e-6f);
}

// Parsing the text of a knob position must return that position within 0.03, slack for the text's
// rounding to one or two decimals.
TEST (ParameterSet, DecayTextAndParseAreInverse)
{
    ProcessorRig rig;
    auto& handler = rig.processor.getParameterHandler();

    for (int algorithm : { 0, 1, 2, 3 })
    {
        rig.selectAlgorithm (algorithm);

        for (float x : { 0.25f, 0.5f, 0.75f, 0.9f })
        {
            const auto text = handler.decayText (x);
            EXPECT_NEAR (handler.decayParse (text), x, 0.03f) << text << " for algorithm " << algorithm;
        }

        // Times outside an algorithm's range clamp to the ends, and a number without a unit is
        // accepted.
        EXPECT_EQ (handler.decayParse ("0.01 sec"), 0.0f) << "a time below the range gives 0";
        EXPECT_EQ (handler.decayParse ("1000"), 1.0f) << "a time above the range gives 1";
    }
}

// Static functions, so no processor is needed. Below 0.5 the percentage counts towards dark or
// digital, above it towards bright or vintage; the rows fit a linear count from the centre, so
// 0.25 gives (0.5 - 0.25) / 0.5 = 50 %, 0.499 and 0.501 round to 0 %, and only exactly 0.5 gives
// the neutral word.
TEST (ParameterSet, TiltAndCharacterTexts)
{
    struct Row { float x; const char* tilt; const char* character; };
    const Row rows[] = {
        { 0.0f, "100% drk", "100% dgtl" }, { 0.25f, "50% drk", "50% dgtl" }, { 0.499f, "0% drk", "0% dgtl" },
        { 0.5f, "none", "balanced" }, { 0.501f, "0% brt", "0% vntg" }, { 1.0f, "100% brt", "100% vntg" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (LumoVerbParameterHandler::tiltText (row.x), row.tilt) << row.x;
        EXPECT_EQ (LumoVerbParameterHandler::characterText (row.x), row.character) << row.x;
    }

    // A NaN position also reads as neutral.
    EXPECT_EQ (LumoVerbParameterHandler::tiltText (std::nanf ("")), "none");
}

// Each algorithm maps the size knob onto its own range: Hall 10 to 50, Room 2 to 20, Air 3 to 8,
// Plate 1 to 3.
TEST (ParameterSet, SizeTextUsesEachAlgorithmsRange)
{
    ProcessorRig rig;

    struct Row { int algorithm; const char* bottom; const char* middle; const char* top; };
    const Row rows[] = {
        { 0, "10", "30", "50" }, { 1, "2.0", "11", "20" }, { 3, "3.0", "6", "8" }, { 2, "1.0", "2.0", "3.0" },
    };

    for (const auto& row : rows)
    {
        rig.selectAlgorithm (row.algorithm);
        EXPECT_EQ (rig.text ("size", 0.0f), row.bottom) << row.algorithm;
        EXPECT_EQ (rig.text ("size", 0.5f), row.middle) << row.algorithm;
        EXPECT_EQ (rig.text ("size", 1.0f), row.top) << row.algorithm;

        auto* size = rig.tree.getParameter ("size");
        // Reading the end texts back must land exactly on 0 and 1, so text and value invert at
        // both ends.
        EXPECT_FLOAT_EQ (size->getValueForText (row.bottom), 0.0f) << row.algorithm;
        EXPECT_FLOAT_EQ (size->getValueForText (row.top), 1.0f) << row.algorithm;
    }
}

// The rows show the reading rules: leading spaces, a plus sign and a trailing unit are ignored.
// Values clamp to the range ("1000" ms gives 250) and snap to the interval (12.5 ms gives 13 with
// a 1 ms step, 1000.9 Hz gives 1000 with a 10 Hz step). Mix and ducking speed are typed as percent
// of a 0..1 value, and modulationFrequency's typed 2 gives plain 0.5, the same value its default
// text "2.00" stands for.
TEST (ParameterSet, TypedTextIsReadAsTheLeadingNumber)
{
    ProcessorRig rig;

    struct Row { const char* id; const char* text; float plain; };
    const Row rows[] = {
        { "mix", "33.3", 0.333f }, { "mix", "33.3 %", 0.333f }, { "mix", "  75", 0.75f }, { "mix", "+50", 0.5f },
        { "predelayMs", "12.5 ms", 13.0f }, { "predelayMs", "1000", 250.0f },
        { "duckingSpeed", "20", 0.2f }, { "highCut", "1000.9 Hz", 1000.0f },
        { "tilt", "0.25", 0.25f }, { "tilt", "none", 0.5f }, { "tilt", "50% drk", 0.248f }, { "tilt", "100% brt", 1.0f },
        { "character", "balanced", 0.5f }, { "character", "74% dgtl", 0.13f }, { "character", "0.8", 0.8f },
        { "modulationFrequency", "2", 0.5f }, { "modulationFrequency", "2.00 Hz", 0.5f }, { "modulationFrequency", "32", 8.0f },
    };

    for (const auto& row : rows)
    {
        auto* p = rig.tree.getParameter (row.id);
        const auto plain = p->convertFrom0to1 (p->getValueForText (row.text));
        // Tolerance grows with large values: 250 ms allows 0.25.
        EXPECT_NEAR (plain, row.plain, 1.0e-3f * std::max (1.0f, row.plain)) << row.id << " <- \"" << row.text << "\"";
    }
}

// stringToFloat returns 0 for text without a usable finite number, including an overflowing
// exponent, the words nan and inf, a lone percent sign and the non-ASCII symbol from the decay
// rows. Each call writes exactly one line starting "Invalid input: " to standard error.
TEST (ParameterSet, TextWithoutAUsableNumberGivesZeroAndOneLineOnStandardError)
{
    const char* bad[] = { "abc", "", "   ", "1e999", "-1e999", "nan", "inf", "%", "\xe2\x88\x9e" };

    for (const auto* text : bad)
    {
        // Captured per text, so each count covers the output of one call only.
        testing::internal::CaptureStderr();
        const auto value = LumoVerbParameterHandler::stringToFloat (juce::String (juce::CharPointer_UTF8 (text)));
        const auto err = testing::internal::GetCapturedStderr();

        EXPECT_EQ (value, 0.0f) << text;
        // rfind from position 0 is a starts-with test.
        EXPECT_EQ (err.rfind ("Invalid input: ", 0), 0u) << text << ": " << err;
        EXPECT_EQ (std::count (err.begin(), err.end(), '\n'), 1) << text;
    }

    // Through the host path the 0 becomes the normalised value, so mix lands at its bottom; the
    // error line is captured only to keep the test output quiet.
    ProcessorRig rig;
    testing::internal::CaptureStderr();
    auto* mix = rig.tree.getParameter ("mix");
    mix->setValueNotifyingHost (mix->getValueForText ("abc"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ (mix->getValue(), 0.0f);
}

// The knob curve must pass through the default at its centre: with share = (d - b) / (t - b),
// curve (0.5, share) must return share, so mapping back gives d seconds. For each algorithm the
// bottom must lie below the default, the default below the top, and the tail delay range must not
// be empty.
TEST (ParameterSet, RangeValuesPlaceTheKnobCentreOnEachDefault)
{
    struct Row { ReverbAlgorithm algorithm; float decayDefault; };
    const Row rows[] = { { ReverbAlgorithm::hall, 3.0f },
                         { ReverbAlgorithm::room, 1.0f },
                         { ReverbAlgorithm::plate, 2.5f },
                         { ReverbAlgorithm::ambience, 0.3f } };

    for (const auto& row : rows)
    {
        const auto& r = AlgorithmFacts::of (row.algorithm).ranges;
        const auto b = r.decayTime.bottom, t = r.decayTime.top, d = r.decayTimeDefault;
        const auto seconds = AbstractAlgorithm::curve (0.5f, (d - b) / (t - b)) * (t - b) + b;

        EXPECT_NEAR (seconds, row.decayDefault, 1.0e-4f) << (int) row.algorithm;
        EXPECT_EQ (d, row.decayDefault);
        EXPECT_LT (r.tailDelay.bottom, r.tailDelay.top);
        EXPECT_LT (b, d);
        EXPECT_LT (d, t);
    }
}

TEST (ReverbAlgorithms, ChoiceValuesNameTheAlgorithmsInTheHostsOrder)
{
    struct Row { float value; std::optional<ReverbAlgorithm> exact; ReverbAlgorithm nearest; };
    const Row rows[] = {
        { 0.0f, ReverbAlgorithm::hall, ReverbAlgorithm::hall },
        { 1.0f, ReverbAlgorithm::room, ReverbAlgorithm::room },
        { 2.0f, ReverbAlgorithm::plate, ReverbAlgorithm::plate },
        { 3.0f, ReverbAlgorithm::ambience, ReverbAlgorithm::ambience },
        { 1.5f, std::nullopt, ReverbAlgorithm::plate },
        { 1.4f, std::nullopt, ReverbAlgorithm::room },
        { -1.0f, std::nullopt, ReverbAlgorithm::hall },
        { 4.0f, std::nullopt, ReverbAlgorithm::ambience },
        { 1.0e30f, std::nullopt, ReverbAlgorithm::ambience },
        { std::numeric_limits<float>::quiet_NaN(), std::nullopt, ReverbAlgorithm::hall },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (reverbAlgorithm::fromChoiceValue (row.value), row.exact) << row.value;
        EXPECT_EQ (reverbAlgorithm::nearestTo (row.value), row.nearest) << row.value;
    }

    // The host's choice lists the algorithms by the names of the facts table.
    LumoVerbAudioProcessor processor;
    // The display names come from the facts table, with ambience shown as "Air".
    auto* choice = processor.getParameterHandler().getValueTreeState().getParameter ("algorithm");
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (choice->getAllValueStrings(), juce::StringArray ({ "Hall", "Room", "Plate", "Air" }));
}
