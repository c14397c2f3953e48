#pragma once

#include <cctype>
#include <charconv>
#include <string>
#include <system_error>

namespace lumo
{
    /** Reads the number at the start of a text ("12.5 ms" gives 12.5), after
        white space and an optional plus sign. Locale-independent, unlike the C
        library's readers; never reads beyond the text. `numberStart` is where
        the number (with its minus sign) begins. */
    inline std::errc readLeadingFloat (const std::string& utf8, float& value, size_t& numberStart)
    {
        const char* begin = utf8.c_str();
        const char* end = begin + utf8.size();

        while (begin != end && std::isspace ((unsigned char) *begin))
            ++begin;

        // from_chars takes no leading plus sign.
        if (begin != end && *begin == '+' && begin + 1 != end && *(begin + 1) != '-')
            ++begin;

        numberStart = (size_t) (begin - utf8.c_str());
        value = 0.0f;
        return std::from_chars (begin, end, value).ec;
    }
}
