#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumo
{
    /** True when two floats differ by no more than the smallest normal float, or
        by no more than one float epsilon relative to the larger magnitude. A
        non-finite value only equals itself, so a NaN never equals anything. */
    inline bool approximatelyEqual (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto diff = std::abs (a - b);
        return diff <= std::numeric_limits<float>::min()
            || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }
}
