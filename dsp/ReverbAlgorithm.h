#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

/** The four reverb algorithms, in the order of the `algorithm` choice a host
    sees (its values 0 to 3). The Ambience is shown as "Air". */
enum class ReverbAlgorithm
{
    hall,
    room,
    plate,
    ambience
};

namespace reverbAlgorithm
{
    inline constexpr size_t count = 4;

    inline constexpr std::array<ReverbAlgorithm, count> all { ReverbAlgorithm::hall,
                                                              ReverbAlgorithm::room,
                                                              ReverbAlgorithm::plate,
                                                              ReverbAlgorithm::ambience };

    /** The position in `all`, and the value of the host's choice. */
    constexpr size_t indexOf (ReverbAlgorithm algorithm) noexcept { return (size_t) algorithm; }

    /** The algorithm whose choice value `value` is; none for anything else
        (a value between two, outside 0 to 3, or not a number). */
    inline std::optional<ReverbAlgorithm> fromChoiceValue (float value) noexcept
    {
        for (const auto algorithm : all)
        {
            const auto index = (float) indexOf (algorithm);

            // Within a float's rounding of the whole number.
            if (std::abs (value - index) <= 4.0f * std::numeric_limits<float>::epsilon())
                return algorithm;
        }

        return std::nullopt;
    }

    /** The algorithm nearest to `value`, for a value that must select one: a
        value below the first or not a number selects the first, one beyond
        the last the last. */
    inline ReverbAlgorithm nearestTo (float value) noexcept
    {
        const auto rounded = std::round (value);

        if (! (rounded > 0.0f))
            return all.front();

        return rounded >= (float) (count - 1) ? all.back() : all[(size_t) rounded];
    }
}
