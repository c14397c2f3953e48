#pragma once

// The set-up every fuzz target shares: a message manager for the parameter
// tree, and preset folders below a scratch data folder.

#include "FuzzHarness.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace lumo::fuzz
{
    inline void initialiseOnce()
    {
        static bool done = false;

        if (done)
            return;

        done = true;

        static const auto dataHome = juce::File::createTempFile ("lumoverb-fuzz-data");
        dataHome.createDirectory();
        setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

        // The framework and the rigs live until the process ends; only their
        // scratch folders are removed on the way out.
        static auto* framework = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (framework);
        rig (false);
        rig (true);

        std::atexit ([]
        {
            for (auto plate : { false, true })
                if (auto& slot = rigSlot (plate))
                    slot->folder.deleteRecursively();

            dataHome.deleteRecursively();
        });
    }

    /** Turns a broken promise into a crash that libFuzzer records. */
    inline void require (const juce::String& problem)
    {
        if (problem.isEmpty())
            return;

        std::fprintf (stderr, "lumoverb fuzz check failed: %s\n", problem.toRawUTF8());
        std::abort();
    }
}

#define LUMO_FUZZ_TARGET(function) \
    extern "C" int LLVMFuzzerInitialize (int*, char***) { lumo::fuzz::initialiseOnce(); return 0; } \
    extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size) \
    { \
        lumo::fuzz::require (lumo::fuzz::function (data, size)); \
        return 0; \
    }
