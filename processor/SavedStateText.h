#pragma once

#include <juce_core/juce_core.h>

namespace lumo
{
    /** Reads the text form "<size>.<base64>" in which the LV2 wrapper and the
        standalone application keep a saved state (the framework's
        MemoryBlock::toBase64Encoding).

        The framework's own decoder reads the size prefix as a signed int and
        allocates that many bytes before it looks at the rest, so a damaged
        prefix ("-1", "3000000000") ends in an allocation failure that aborts
        the host. Here the prefix must be a plain decimal count that the text
        after the dot can hold and that is within `maximumBytes`; otherwise
        `result` is emptied and false is returned. */
    bool decodeSavedState (const juce::String& text, juce::MemoryBlock& result);

    /** Far above any state of this product, which is a few kilobytes. */
    constexpr size_t maximumSavedStateBytes = 16 << 20;
}
