#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// The editor tests build real windows' components on the message thread;
// every processor gets its preset folder below a temporary data folder.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto dataHome = juce::File::createTempFile ("lumoverb-editor-test-data");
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
