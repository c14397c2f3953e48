#pragma once

#include <juce_core/juce_core.h>

#include <iomanip>
#include <locale>
#include <sstream>

namespace lumo
{
    /** Fixed-point text with a given number of decimals, like printf's "%.Nf",
        but always with a full stop, whatever locale the host has set. */
    inline juce::String formatFixed (double value, int decimals)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream << std::fixed << std::setprecision (decimals) << value;
        return juce::String (stream.str());
    }
}
