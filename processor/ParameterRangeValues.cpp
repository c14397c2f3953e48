/*
 * Builds four per-algorithm lookup tables from one row list, so each key is written once with its
 * value for every algorithm. The constructor fills the maps and adds the plate's extra key.
 * forAlgorithmIndex picks one map by the engine's algorithm index. rangesOf turns a map into a
 * typed AlgorithmRanges record and reports absent keys instead of failing.
 */
#include "ParameterRangeValues.h"

namespace
{
    // One key with its value for each algorithm. The field order is the column order of rows,
    // which is not the index order used by forAlgorithmIndex.
    struct Row
    {
        const char* key;
        float hall, room, ambience, plate;
    };

    // Times: idbv_* and ddrs_* in milliseconds, decayTime_* in seconds.
    constexpr Row rows[] = {
        { "decay_er_bottom",             0.36f, 0.2f,  0.14f, 0.1f  },
        { "decay_er_top",                0.75f, 0.6f,  0.64f, 0.8f  },
        { "decayTime_bottom",            1.2f,  0.5f,  0.2f,  0.8f  },
        { "decayTime_top",               40.0f, 2.5f,  0.8f,  40.0f },
        { "decayTime_default",           3.0f,  1.0f,  0.3f,  2.5f  },
        { "idbv_er_bottom",              8.0f,  4.0f,  3.0f,  14.0f },
        { "idbv_er_top",                 24.0f, 18.0f, 11.0f, 27.0f },
        { "idbv_tl_bottom",              29.0f, 6.0f,  9.0f,  50.0f },
        { "idbv_tl_top",                 146.0f, 58.0f, 23.0f, 65.0f },
        { "ddrs_er_bottom",              8.0f,  8.0f,  8.0f,  14.0f },
        { "ddrs_er_top",                 18.0f, 22.0f, 23.0f, 27.0f },
        { "ddrs_tl_bottom",              37.0f, 30.0f, 10.0f, 40.0f },
        { "ddrs_tl_top",                 101.0f, 80.0f, 45.0f, 80.0f },
        { "size_bottom",                 10.0f, 2.0f,  3.0f,  1.0f  },
        { "size_top",                    50.0f, 20.0f, 8.0f,  3.0f  },
        { "tilt_default",                0.45f, 0.56f, 0.5f,  0.6f  },
        { "dampingIntensity_default",    0.6f,  0.6f,  0.6f,  0.7f  },
        { "modulationIntensity_default", 0.1f,  0.1f,  0.33f, 0.1f  },
        { "maximumModulationIntensity",  0.02f, 0.02f, 0.1f,  0.01f },
    };
}

ParameterRangeValues::ParameterRangeValues()
{
    // Each row writes the same key into all four maps, so the maps share one key set, apart from
    // the plate's extra entry below.
    for (const auto& row : rows)
    {
        hallValues[row.key] = row.hall;
        roomValues[row.key] = row.room;
        ambienceValues[row.key] = row.ambience;
        plateValues[row.key] = row.plate;
    }

    // The plate's character curve passes through this value at the knob's centre.
    plateValues["character"] = 0.35f;
}

const ParameterRangeValues::ValueSet* ParameterRangeValues::forAlgorithmIndex (int algorithmIndex) const noexcept
{
    // Index 2 is the plate and 3 the ambience, the reverse of their column order in rows, so a new
    // algorithm is placed here by its index, not by its column.
    switch (algorithmIndex)
    {
        case 0: return &hallValues;
        case 1: return &roomValues;
        case 2: return &plateValues;
        case 3: return &ambienceValues;
        default: return nullptr;
    }
}

float ParameterRangeValues::get (const ValueSet& set, const std::string& key) noexcept
{
    // Uses find rather than operator[], so a missing key reads as 0 and nothing is inserted into
    // the map.
    const auto it = set.find (key);
    return it != set.end() ? it->second : 0.0f;
}

AlgorithmRanges ParameterRangeValues::rangesOf (const ValueSet& set, std::vector<std::string>* missing)
{
    // An absent key is recorded in missing when the caller gives a list, and reads as 0. The
    // record is therefore always complete, and the caller decides whether gaps matter.
    const auto read = [&] (const std::string& key)
    {
        const auto it = set.find (key);

        if (it != set.end())
            return it->second;

        if (missing != nullptr)
            missing->push_back (key);

        return 0.0f;
    };

    // The lower value comes from the bottom key and the upper from the top key; nothing checks
    // that bottom lies below top.
    const auto span = [&] (const char* bottom, const char* top) { return AlgorithmRanges::Span { read (bottom), read (top) }; };

    AlgorithmRanges r;
    r.earlyDelay = span ("idbv_er_bottom", "idbv_er_top");
    r.tailDelay = span ("idbv_tl_bottom", "idbv_tl_top");
    r.earlyDiffusion = span ("ddrs_er_bottom", "ddrs_er_top");
    r.tailDiffusion = span ("ddrs_tl_bottom", "ddrs_tl_top");
    r.earlyFeedback = span ("decay_er_bottom", "decay_er_top");
    r.decayTime = span ("decayTime_bottom", "decayTime_top");
    r.size = span ("size_bottom", "size_top");
    r.decayTimeDefault = read ("decayTime_default");
    r.tiltDefault = read ("tilt_default");
    r.dampingIntensityDefault = read ("dampingIntensity_default");
    r.modulationIntensityDefault = read ("modulationIntensity_default");
    r.maximumModulationIntensity = read ("maximumModulationIntensity");

    // Only the plate's set has a character centre; the others keep the record's.
    if (const auto it = set.find ("character"); it != set.end())
        r.characterDefault = it->second;

    // Every absent key leaves 0 in the record. Character is looked up outside read, so its absence
    // from the hall, room and ambience sets is never listed in missing.
    return r;
}
