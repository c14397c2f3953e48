/*
 * Vets the size prefix of saved-state text, then passes the whole text, prefix included, to the
 * framework's base64 decoder.
 */
#include "SavedStateText.h"

namespace lumo
{
    bool decodeSavedState (const juce::String& text, juce::MemoryBlock& result)
    {
        result.reset();

        const auto dot = text.indexOfChar ('.');

        // An empty prefix fails; ten digits at most keep the count within 64 bits.
        if (dot <= 0 || dot > 10)
            return false;

        juce::uint64 size = 0;

        for (int i = 0; i < dot; ++i)
        {
            const auto c = text[i];

            if (c < '0' || c > '9')
                return false;

            size = size * 10 + (juce::uint64) (c - '0');
        }

        // Each character after the dot carries six bits.
        const auto capacity = (juce::uint64) (text.length() - dot - 1) * 6 / 8;

        if (size > capacity || size > maximumSavedStateBytes)
            return false;

        return result.fromBase64Encoding (text);
    }
}
