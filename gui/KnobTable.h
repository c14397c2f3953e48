#pragma once

#include "HexGridColorManager.h"
#include "TooltipTexts.h"
#include "processor/AlgorithmFacts.h"

#include <array>
#include <optional>

/** The knobs of the control surface, in the order of `knobTable`. */
enum class KnobId
{
    mix, decay, dampingFrequency, preDelay, dampingIntensity, diffusion, size,
    modulationFrequency, modulationWidth, lowCut, highCut, tilt, duckingSpeed
};

/** Everything that tells one knob of the control surface from another. */
struct KnobDefinition
{
    /** A place relative to the window instead of on the knob's cell: x as a
        share of the window's width, the rest as shares of its height. */
    struct WindowBox
    {
        float x = 0, y = 0, width = 0, height = 0;
        float plateEditionHeight = 0;   // the plate window is lower; 0: as `height`
    };

    /** The shares of the knob's height that its name and its value box take. */
    struct Proportions
    {
        float labelHeight = 0.23f, textBoxHeight = 0.2f, textBoxWidth = 0.75f;
    };

    /** The parameter IDs for each algorithm, in the order of ReverbAlgorithm. */
    using PerAlgorithm = std::array<const char*, reverbAlgorithm::count>;

    static constexpr PerAlgorithm everywhere (const char* parameterId) { return { parameterId, parameterId, parameterId, parameterId }; }

    /** Each algorithm's own damping frequency. */
    static PerAlgorithm tailDamping()
    {
        PerAlgorithm ids {};

        for (const auto algorithm : reverbAlgorithm::all)
            ids[reverbAlgorithm::indexOf (algorithm)] = AlgorithmFacts::of (algorithm).dampingParameterId;

        return ids;
    }

    KnobId id;
    const char* name;               // its label and accessible title
    PerAlgorithm parameterIds;      // the parameter it moves, per algorithm
    HelpTopic help;
    lumo::LumoPoint cell;           // the grid cell whose colours style it, and its place unless on the window
    bool onWindow = false;
    WindowBox box {};
    Proportions proportions {};

    // On the Plate, where these are set, the knob takes another name and help text.
    const char* plateName = nullptr;
    std::optional<HelpTopic> plateHelp;

    /** Its parameter, name, help or value texts depend on the algorithm, so a
        change of algorithm binds it again. */
    bool followsAlgorithm = false;

    // Modifiers for the table's rows.
    KnobDefinition placedOnWindow (WindowBox b) const         { auto k = *this; k.onWindow = true; k.box = b; return k; }
    KnobDefinition withProportions (Proportions p) const      { auto k = *this; k.proportions = p; return k; }
    KnobDefinition onPlate (const char* n, HelpTopic h) const { auto k = *this; k.plateName = n; k.plateHelp = h; return k; }
    KnobDefinition followingAlgorithm() const                 { auto k = *this; k.followsAlgorithm = true; return k; }
};

/** Every knob of the control surface. */
inline const std::array<KnobDefinition, 13>& knobTable()
{
    using Knob = KnobDefinition;
    constexpr auto everywhere = KnobDefinition::everywhere;

    static const std::array<KnobDefinition, 13> table { {
        Knob { KnobId::mix, "Mix", everywhere ("mix"), HelpTopic::mixKnob, { 1, 2 } }
            .placedOnWindow ({ 0.0f, 0.17f, 0.34f, 0.34f })
            .withProportions ({ 0.18f, 0.15f, 0.5f }),
        Knob { KnobId::decay, "Decay", everywhere ("decay"), HelpTopic::decayKnob, { 2, 3 } }
            .placedOnWindow ({ 0.07f, 0.42f, 0.56f, 0.56f, 0.54f })
            .withProportions ({ 0.12f, 0.1f, 0.28f })
            .followingAlgorithm(),
        Knob { KnobId::dampingFrequency, "Frequency", KnobDefinition::tailDamping(), HelpTopic::dampingFrequencyKnob, { 6, 3 } }
            .followingAlgorithm(),
        Knob { KnobId::preDelay, "PreDelay", everywhere ("predelayMs"), HelpTopic::preDelayKnob, { 2, 2 } }
            .placedOnWindow ({ 0.193f, 0.165f, 0.25f, 0.25f })
            .withProportions ({ 0.18f, 0.15f, 0.4f }),
        Knob { KnobId::dampingIntensity, "Intensity", everywhere ("dampingIntensity"), HelpTopic::dampingIntensityKnob, { 6, 4 } },
        Knob { KnobId::diffusion, "Diffusion", { "diffusion", "diffusion", "character", "diffusion" }, HelpTopic::diffusionKnob, { 5, 4 } }
            .onPlate ("Character", HelpTopic::characterKnob)
            .followingAlgorithm(),
        Knob { KnobId::size, "Size", everywhere ("size"), HelpTopic::sizeKnobRooms, { 5, 3 } }
            .onPlate (nullptr, HelpTopic::sizeKnobPlate)
            .followingAlgorithm(),
        Knob { KnobId::modulationFrequency, "Rate", everywhere ("modulationFrequency"), HelpTopic::modulationFrequencyKnob, { 7, 4 } },
        Knob { KnobId::modulationWidth, "Depth", everywhere ("modulationWidth"), HelpTopic::modulationWidthKnob, { 7, 3 } },
        Knob { KnobId::lowCut, "Low Cut", everywhere ("lowCut"), HelpTopic::lowCutKnob, { 4, 4 } },
        Knob { KnobId::highCut, "High Cut", everywhere ("highCut"), HelpTopic::highCutKnob, { 4, 3 } },
        Knob { KnobId::tilt, "Tilt", everywhere ("tilt"), HelpTopic::tiltKnob, { 4, 2 } },
        Knob { KnobId::duckingSpeed, "Speed", everywhere ("duckingSpeed"), HelpTopic::duckingSpeedKnob, { 8, 4 } },
    } };

    return table;
}
