#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The parameter tree needs a message manager; nothing here opens a window.
// Every processor made here gets its preset folder below a temporary data
// folder, never below the user's own.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto dataHome = juce::File::createTempFile ("lumoverb-test-data");
    dataHome.createDirectory();
    setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    dataHome.deleteRecursively();
    return result;
}
