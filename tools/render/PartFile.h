#pragma once

#include <juce_core/juce_core.h>

namespace lumo::render
{
    /** A temporary file beside a target file, renamed onto the target once
        it is complete, so that a failed write never leaves a partial target.

        Its name is short and of fixed length (".lumoverb-XXXXXXXX.part"), so
        it fits wherever the target's name fits, and it lies in the target's
        folder, so that the rename replaces the target in one step. Unless it
        has replaced the target, it is removed again when this goes, or when
        the process is interrupted (see removeOnInterrupt). */
    class PartFile
    {
    public:
        /** Creates the temporary file (empty) beside `target`. */
        explicit PartFile (const juce::File& target);
        ~PartFile();

        bool createdOk() const noexcept { return created; }
        const juce::File& getFile() const noexcept { return file; }

        /** Renames the temporary file onto the target, replacing it. */
        bool replaceTarget();

        /** From now on an interrupt (SIGINT, SIGTERM, SIGHUP) removes the
            temporary files that exist, then ends the process as the signal
            would have. PartFiles are made on one thread. */
        static void removeOnInterrupt();

    private:
        juce::File target, file;
        bool created = false;
        int slot = -1; // where the interrupt handler finds the path

        JUCE_DECLARE_NON_COPYABLE (PartFile)
    };
}
