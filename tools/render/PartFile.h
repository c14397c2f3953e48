#pragma once

#include <juce_core/juce_core.h>

namespace lumo::render
{
    /** A temporary file beside a target file, renamed onto the target once
        it is complete, so that a failed write never leaves a partial target.

        Its name is short and of fixed length (".lumoverb-XXXXXXXX.part"), so
        it fits wherever the target's name fits, and it lies in the target's
        folder, so that the rename replaces the target in one step. Unless it
        has replaced the target, it is removed again when this goes. */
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

    private:
        juce::File target, file;
        bool created = false;

        JUCE_DECLARE_NON_COPYABLE (PartFile)
    };
}
