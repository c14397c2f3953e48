/*
 * Writes diagnostic lines to standard output or standard error, and drops them while any
 * ScopedSilence is alive.
 */
#include "Diagnostics.h"

#include <atomic>
#include <iostream>

namespace lumo
{
    namespace
    {
        // A count rather than a flag, so silences can nest: writing resumes only once every
        // ScopedSilence has been destroyed.
        std::atomic<int> silences { 0 };
    }

    void Diagnostics::write (Stream stream, const std::string& line)
    {
        if (silences.load() > 0)
            return;

        auto& out = stream == Stream::output ? std::cout : std::cerr;
        out << line << std::endl;
    }

    Diagnostics::ScopedSilence::ScopedSilence()  { ++silences; }
    Diagnostics::ScopedSilence::~ScopedSilence() { --silences; }
}
