#pragma once

#include "../dsp/AlgorithmRanges.h"

#include <string>
#include <unordered_map>
#include <vector>

/** Per-algorithm constants that turn normalised parameter values into physical
    quantities: decay times in seconds, ring and diffusor delays in milliseconds,
    the size shown to the user, and the value that a knob's middle position means.

    Built once and never written afterwards. Read keys with `get`, which never
    inserts, so the tables are safe to read from any thread.
*/
class ParameterRangeValues
{
public:
    using ValueSet = std::unordered_map<std::string, float>;

    ParameterRangeValues();

    ValueSet hallValues;
    ValueSet roomValues;
    ValueSet ambienceValues;
    ValueSet plateValues;

    /** The map of one algorithm index (0 Hall, 1 Room, 2 Plate, 3 Ambience), or null. */
    const ValueSet* forAlgorithmIndex (int algorithmIndex) const noexcept;

    /** A value of a set; 0 when the set does not hold the key. */
    static float get (const ValueSet& set, const std::string& key) noexcept;

    /** The typed record of one set: every key is named here once. Keys the set
        lacks are added to `missing` (if given) and read as 0. */
    static AlgorithmRanges rangesOf (const ValueSet& set, std::vector<std::string>* missing = nullptr);
};
