#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace lumo
{
    /** The number at the start of a text, as every number from outside (saved
        states, preset files, typed values, the renderer's options) is read.

        White space and one plus sign may come first; the number is a decimal
        with an optional exponent ("12.5 ms" reads 12.5 and leaves " ms"). The C
        library's and the framework's readers depend on the locale or overflow
        an int on long exponents ("1e3999999999"); this one does neither and
        never reads beyond the text. */
    struct LeadingNumber
    {
        enum class Status
        {
            ok,          // a finite float
            none,        // no number at the start
            tooLarge,    // beyond the float range: `value` is an infinity of the number's sign
            notFinite    // "inf", "nan" and their relatives
        };

        Status status = Status::none;
        float value = 0.0f;
        size_t start = 0;  // where the number (with its minus sign) begins
        size_t end = 0;    // just after it

        bool isFinite() const noexcept { return status == Status::ok; }

        static LeadingNumber read (const std::string& utf8)
        {
            LeadingNumber result;
            const char* const first = utf8.c_str();
            const char* const last = first + utf8.size();
            const char* begin = first;

            while (begin != last && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
                ++begin;

            // from_chars takes no leading plus sign.
            if (begin != last && *begin == '+' && begin + 1 != last && *(begin + 1) != '-' && *(begin + 1) != '+')
                ++begin;

            result.start = result.end = (size_t) (begin - first);

            float value = 0.0f;
            const auto [ptr, error] = std::from_chars (begin, last, value);

            if (error == std::errc::invalid_argument)
                return result;

            result.end = (size_t) (ptr - first);

            if (error == std::errc::result_out_of_range)
            {
                // Too far from 1 for a float: tiny numbers read as 0, huge ones
                // as an infinity.
                if (decimalExponentIsPositive (begin, ptr))
                {
                    result.status = Status::tooLarge;
                    result.value = *begin == '-' ? -std::numeric_limits<float>::infinity()
                                                 : std::numeric_limits<float>::infinity();
                }
                else
                {
                    result.status = Status::ok;
                    result.value = 0.0f;
                }

                return result;
            }

            result.value = value;
            result.status = std::isfinite (value) ? Status::ok : Status::notFinite;
            return result;
        }

        static LeadingNumber read (const juce::String& text)   { return read (text.toStdString()); }

        /** True when nothing but white space follows the number. */
        bool isWholeText (const std::string& utf8) const
        {
            for (auto i = end; i < utf8.size(); ++i)
                if (! (utf8[i] == ' ' || (utf8[i] >= '\t' && utf8[i] <= '\r')))
                    return false;

            return status != Status::none;
        }

    private:
        // Whether |number| >= 1, from its digits alone (no conversion that could
        // overflow): the position of its first significant digit plus the
        // exponent, each saturated.
        static bool decimalExponentIsPositive (const char* p, const char* end)
        {
            if (p != end && *p == '-')
                ++p;

            long long magnitude = 0; // decimal exponent of the first significant digit
            bool significant = false;
            long long integerDigits = 0, leadingFractionZeros = 0;

            for (; p != end && *p >= '0' && *p <= '9'; ++p)
                if (significant || *p != '0')
                {
                    significant = true;
                    integerDigits = std::min (integerDigits + 1, 1000000LL);
                }

            if (p != end && *p == '.')
                for (++p; p != end && *p >= '0' && *p <= '9'; ++p)
                {
                    if (significant)
                        continue;

                    if (*p != '0')
                        significant = true;
                    else
                        leadingFractionZeros = std::min (leadingFractionZeros + 1, 1000000LL);
                }

            magnitude = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);

            if (p != end && (*p == 'e' || *p == 'E'))
            {
                ++p;
                const bool negative = p != end && *p == '-';

                if (p != end && (*p == '-' || *p == '+'))
                    ++p;

                long long exponent = 0;

                for (; p != end && *p >= '0' && *p <= '9'; ++p)
                    exponent = std::min (exponent * 10 + (*p - '0'), 100000000LL);

                magnitude += negative ? -exponent : exponent;
            }

            return magnitude >= 0;
        }
    };
}
