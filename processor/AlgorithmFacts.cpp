/*
 * Supplies fixed facts for each reverb algorithm: a display name, one or two damping-frequency
 * parameter IDs, a flag, and ranges and defaults built by one function per algorithm. The entries
 * sit in a namespace-scope table that of() indexes by the algorithm's position, so callers get
 * references that stay valid for the whole program. Room is the only entry with a second damping
 * ID; the others pass nullptr.
 */
#include "AlgorithmFacts.h"

#include <array>

namespace
{
    using Span = AlgorithmRanges::Span;

    // Delays in milliseconds, decay times in seconds; the early feedback is a gain.
    AlgorithmRanges hallRanges()
    {
        // Fields not assigned here keep AlgorithmRanges' own defaults; characterDefault, for one,
        // is set only for Plate.
        AlgorithmRanges r;
        r.earlyFeedback = Span { 0.36f, 0.75f };
        r.decayTime = Span { 1.2f, 40.0f };
        // Each decay default lies inside its span: Hall 3 within 1.2 to 40, Room 1 within 0.5 to
        // 2.5, Plate 2.5 within 0.8 to 40, ambience 0.3 within 0.2 to 0.8.
        r.decayTimeDefault = 3.0f;
        r.earlyDelay = Span { 8.0f, 24.0f };
        r.tailDelay = Span { 29.0f, 146.0f };
        r.earlyDiffusion = Span { 8.0f, 18.0f };
        r.tailDiffusion = Span { 37.0f, 101.0f };
        r.size = Span { 10.0f, 50.0f };
        r.tiltDefault = 0.45f;
        r.dampingIntensityDefault = 0.6f;
        r.modulationIntensityDefault = 0.1f;
        r.maximumModulationIntensity = 0.02f;
        return r;
    }

    AlgorithmRanges roomRanges()
    {
        AlgorithmRanges r;
        r.earlyFeedback = Span { 0.2f, 0.6f };
        r.decayTime = Span { 0.5f, 2.5f };
        r.decayTimeDefault = 1.0f;
        r.earlyDelay = Span { 4.0f, 18.0f };
        r.tailDelay = Span { 6.0f, 58.0f };
        r.earlyDiffusion = Span { 8.0f, 22.0f };
        r.tailDiffusion = Span { 30.0f, 80.0f };
        r.size = Span { 2.0f, 20.0f };
        r.tiltDefault = 0.56f;
        r.dampingIntensityDefault = 0.6f;
        r.modulationIntensityDefault = 0.1f;
        r.maximumModulationIntensity = 0.02f;
        return r;
    }

    AlgorithmRanges plateRanges()
    {
        AlgorithmRanges r;
        r.earlyFeedback = Span { 0.1f, 0.8f };
        r.decayTime = Span { 0.8f, 40.0f };
        r.decayTimeDefault = 2.5f;
        // Plate uses the same span, 14 to 27, for both early delay and early diffusion.
        r.earlyDelay = Span { 14.0f, 27.0f };
        r.tailDelay = Span { 50.0f, 65.0f };
        r.earlyDiffusion = Span { 14.0f, 27.0f };
        r.tailDiffusion = Span { 40.0f, 80.0f };
        // Plate's size span, 1 to 3, is the narrowest of the four.
        r.size = Span { 1.0f, 3.0f };
        r.tiltDefault = 0.6f;
        r.dampingIntensityDefault = 0.7f;
        r.modulationIntensityDefault = 0.1f;
        r.maximumModulationIntensity = 0.01f;
        r.characterDefault = 0.35f;
        return r;
    }

    AlgorithmRanges ambienceRanges()
    {
        AlgorithmRanges r;
        r.earlyFeedback = Span { 0.14f, 0.64f };
        r.decayTime = Span { 0.2f, 0.8f };
        r.decayTimeDefault = 0.3f;
        r.earlyDelay = Span { 3.0f, 11.0f };
        r.tailDelay = Span { 9.0f, 23.0f };
        r.earlyDiffusion = Span { 8.0f, 23.0f };
        r.tailDiffusion = Span { 10.0f, 45.0f };
        r.size = Span { 3.0f, 8.0f };
        r.tiltDefault = 0.5f;
        r.dampingIntensityDefault = 0.6f;
        r.modulationIntensityDefault = 0.33f;
        r.maximumModulationIntensity = 0.1f;
        return r;
    }

    // In the order of ReverbAlgorithm.
    const std::array<AlgorithmFacts, reverbAlgorithm::count> table {
        AlgorithmFacts { ReverbAlgorithm::hall,     "Hall",  "dampingFreq_hall",     nullptr,               true,  hallRanges() },
        AlgorithmFacts { ReverbAlgorithm::room,     "Room",  "dampingFreq_room_tl",  "dampingFreq_room_er", false, roomRanges() },
        AlgorithmFacts { ReverbAlgorithm::plate,    "Plate", "dampingFreq_plate",    nullptr,               true,  plateRanges() },
        AlgorithmFacts { ReverbAlgorithm::ambience, "Air",   "dampingFreq_ambience", nullptr,               false, ambienceRanges() },
    };
}

const AlgorithmFacts& AlgorithmFacts::of (ReverbAlgorithm algorithm) noexcept
{
    // The table follows ReverbAlgorithm's order, so an entry moved or added out of place hands
    // back another algorithm's facts without any error.
    return table[reverbAlgorithm::indexOf (algorithm)];
}
