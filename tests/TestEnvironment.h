#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace lumo::test
{
    /** Runs every test with the framework initialised (the parameter tree needs
        a message manager) and with a temporary data folder as XDG_DATA_HOME, so
        that every processor made gets its preset folder there, never below the
        user's own. `prepare` runs first, before the framework starts. */
    inline int runAllTests (int argc, char** argv, const char* dataFolderPrefix, void (*prepare)() = nullptr)
    {
        ::testing::InitGoogleTest (&argc, argv);

        if (prepare != nullptr)
            prepare();

        const auto dataHome = juce::File::createTempFile (dataFolderPrefix);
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
}
