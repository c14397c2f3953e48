#pragma once

#include <juce_core/juce_core.h>

/** The project's source folder, where the tests find their data files.

    CMake writes the path into one small generated source file, so that it
    reaches no other file's command line: a build of the same sources in
    another folder then compiles the tests to the same objects. */
juce::File sourceTree();
