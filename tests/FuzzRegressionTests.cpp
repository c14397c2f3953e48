// Replays the fuzz targets' seed corpus and every input that once made a fuzz
// target fail (tests/fuzz/regressions/<target>/) through the same checks the
// fuzz targets run, so that a fixed fault stays fixed in every build.

#include "SourceTree.h"
#include "tests/fuzz/FuzzHarness.h"

#include <gtest/gtest.h>

namespace
{
    using Replay = juce::String (*) (const uint8_t*, size_t);

    const auto fuzzData = sourceTree().getChildFile ("tests/fuzz");

    int replayFolder (const juce::String& folder, Replay replay)
    {
        int count = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (fuzzData.getChildFile (folder), false, "*", juce::File::findFiles))
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (entry.getFile().loadFileAsData (bytes)) << entry.getFile().getFullPathName();

            const auto problem = replay (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            EXPECT_EQ (problem.toStdString(), "") << "input " << entry.getFile().getFullPathName();
            ++count;
        }

        return count;
    }

    class FuzzReplay : public ::testing::Test
    {
    protected:
        static void TearDownTestSuite() { lumo::fuzz::releaseRigs(); }
    };
}

TEST_F (FuzzReplay, StateInformationSeedsAndFailures)
{
    EXPECT_GE (replayFolder ("corpus/state", &lumo::fuzz::stateInformation), 5);
    replayFolder ("regressions/state", &lumo::fuzz::stateInformation);
}

TEST_F (FuzzReplay, PresetFileSeedsAndFailures)
{
    EXPECT_GE (replayFolder ("corpus/preset", &lumo::fuzz::presetFile), 5);
    replayFolder ("regressions/preset", &lumo::fuzz::presetFile);
}

TEST_F (FuzzReplay, ParameterTextSeedsAndFailures)
{
    EXPECT_GE (replayFolder ("corpus/text", &lumo::fuzz::parameterText), 5);
    replayFolder ("regressions/text", &lumo::fuzz::parameterText);
}

// Found by the parameter-text fuzz target: the framework's own parser reads
// "nan" as not-a-number, which passed the range unlimited (modulationFrequency,
// predelayMs, the cut-offs, tilt, ...). Every parameter must read it, and its
// relatives, as 0 limited to the range.
TEST_F (FuzzReplay, NotANumberTextReadsAsZeroForEveryParameter)
{
    for (auto plate : { false, true })
    {
        auto& processor = lumo::fuzz::rig (plate).processor;

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);

            for (const auto* text : { "nan", "NaN", "-nan", " nan ms" })
            {
                const auto value = ranged->getValueForText (text);
                EXPECT_FALSE (std::isnan (value)) << ranged->getParameterID() << " reads " << text << " as NaN";
                EXPECT_FLOAT_EQ (value, ranged->convertTo0to1 (0.0f)) << ranged->getParameterID() << " reading " << text;
            }
        }
    }
}
