#pragma once

#include <string>

namespace lumo
{
    /** The one way out for the few lines the product itself prints (the preset
        folder it uses, a typed text it could not read, an action it refused).

        Each line goes to standard output or standard error, as it is meant. A
        program whose standard output is its own (the renderer prints its
        results there) silences them while it works. Not for the audio thread. */
    struct Diagnostics
    {
        enum class Stream
        {
            output,
            error
        };

        static void write (Stream stream, const std::string& line);

        /** While one exists, nothing is written. */
        struct ScopedSilence
        {
            ScopedSilence();
            ~ScopedSilence();

            ScopedSilence (const ScopedSilence&) = delete;
            ScopedSilence& operator= (const ScopedSilence&) = delete;
        };
    };
}
