/*
 * Builds the plug-in's parameter table once. Each definition pairs host range, default, display
 * and edition data with a lambda that forwards a value to one engine setter. makeTable lists the
 * rows, and damping builds the five per-algorithm damping corners from each algorithm's facts.
 * parameterTable keeps the result in a function-local static that all callers share by reference.
 */
#include "ParameterTable.h"
#include "AlgorithmFacts.h"

namespace
{
    using Definition = ParameterDefinition;
    using Engine = Definition::Engine;
    using Kind = Definition::Kind;
    using Text = Definition::Text;

    // A damping corner of one algorithm; its ID is the one the algorithm's facts name.
    Definition damping (ReverbAlgorithm algorithm, bool early, float skew, float defaultHz)
    {
        // The ID comes from the algorithm's facts, so this row and the rest of the algorithm code
        // agree on it without repeating a literal here.
        const auto& facts = AlgorithmFacts::of (algorithm);
        // Plate corners differ in three fields: an upper limit of 11000 Hz instead of 22000, a
        // glide of 0.001 seconds instead of none, and being marked as in the plate edition, which
        // the other corners are not.
        const auto isPlate = algorithm == ReverbAlgorithm::plate;

        // Both lambdas are wrapped in std::function because the two branches of the conditional
        // operator are distinct lambda types with no common type. Each lambda captures the
        // algorithm by value, so the setter knows which algorithm's corner it drives.
        return { early ? facts.earlyDampingParameterId : facts.dampingParameterId,
                 Kind::number, 20.0f, isPlate ? 11000.0f : 22000.0f, 10.0f, skew, defaultHz, " Hz", Text::plain,
                 isPlate ? 0.001 : 0.0, isPlate,
                 early ? std::function<void (Engine&, float)> ([algorithm] (Engine& e, float v) { e.setEarlyDampingFrequency (algorithm, v); })
                       : std::function<void (Engine&, float)> ([algorithm] (Engine& e, float v) { e.setDampingFrequency (algorithm, v); }) };
    }

    std::vector<Definition> makeTable()
    {
        // The algorithm choice runs from 0 to count - 1 in steps of 1; with four algorithms, for
        // example, that is 0 to 3, the indices forAlgorithmIndex accepts.
        const auto lastAlgorithm = (float) (reverbAlgorithm::count - 1);

        //    ID                     kind             start   end       step    skew        default    unit    text            glide  plate edition
        return {
            { "algorithm",           Kind::algorithmChoice, 0.0f, lastAlgorithm, 1.0f, 1.0f, 0.0f,     "",     Text::plain,     0.0,   false,
              [] (Engine& e, float v) { e.switchAlgorithm (v); } },
            { "mix",                 Kind::number,    0.0f,   1.0f,     0.001f, 1.0f,       0.333f,    " %",   Text::percent,   0.0,   true,
              [] (Engine& e, float v) { e.setMix (v); } },
            { "predelayMs",          Kind::number,    0.0f,   250.0f,   1.0f,   0.4389476f, 20.0f,     " ms",  Text::plain,     0.0,   true,
              [] (Engine& e, float v) { e.setPreDelay (v); } },
            { "decay",               Kind::number,    0.0f,   1.0f,     0.001f, 1.0f,       0.5f,      "",     Text::decay,     0.0,   true,
              [] (Engine& e, float v) { e.setDecay (v); } },
            { "highCut",             Kind::number,    20.0f,  22000.0f, 10.0f,  0.4668592f, 10000.0f,  " Hz",  Text::plain,     0.0,   true,
              [] (Engine& e, float v) { e.setHighCut (v); } },
            { "lowCut",              Kind::number,    20.0f,  2000.0f,  10.0f,  0.4891425f, 20.0f,     " Hz",  Text::plain,     0.0,   true,
              [] (Engine& e, float v) { e.setLowCut (v); } },
            { "tilt",                Kind::number,    0.0f,   1.0f,     0.001f, 1.0f,       0.5f,      "",     Text::tilt,      0.0,   true,
              [] (Engine& e, float v) { e.setTilt (v); } },
            { "duckingAmount",       Kind::number,    0.1f,   1.0f,     0.001f, 1.0f,       1.0f,      " %",   Text::percent,   0.0,   true,
              [] (Engine& e, float v) { e.setDuckingAmount (v); } },
            { "duckingSpeed",        Kind::number,    0.0f,   1.0f,     0.001f, 1.0f,       0.5f,      " %",   Text::percent,   0.0,   true,
              [] (Engine& e, float v) { e.setDuckingSpeed (v); } },
            { "modulationFrequency", Kind::number,    0.0f,   8.0f,     0.01f,  1.0f / 3.0f, 0.5f,     " Hz",  Text::rate,      0.0,   true,
              [] (Engine& e, float v) { e.setModulationRate (v); } },
            { "modulationWidth",     Kind::number,    0.0f,   1.0f,     0.001f, 1.0f,       0.33f,     " %",   Text::percent,   0.01,  true,
              [] (Engine& e, float v) { e.setModulationWidth (v); } },
            { "size",                Kind::number,    0.0f,   1.0f,     0.01f,  1.0f,       0.5f,      " m",   Text::size,      0.0,   true,
              [] (Engine& e, float v) { e.setSize (v); } },
            { "diffusion",           Kind::number,    0.0f,   1.0f,     0.001f, 1.0f,       0.5f,      " %",   Text::percent,   0.0,   true,
              [] (Engine& e, float v) { e.setDiffusion (v); } },
            damping (ReverbAlgorithm::hall,     false, 0.4056218f, 4000.0f),
            damping (ReverbAlgorithm::room,     true,  0.9986885f, 11000.0f),
            damping (ReverbAlgorithm::room,     false, 0.4668592f, 5000.0f),
            damping (ReverbAlgorithm::ambience, false, 0.8779018f, 10000.0f),
            damping (ReverbAlgorithm::plate,    false, 0.5314926f, 3000.0f),
            { "character",           Kind::number,    0.0f,   1.0f,     0.01f,  1.0f,       0.5f,      "",     Text::character, 0.0,   true,
              [] (Engine& e, float v) { e.setCharacter (v); } },
            { "dampingIntensity",    Kind::number,    0.0f,   1.0f,     0.001f, 1.0f,       0.5f,      " %",   Text::percent,   0.0,   true,
              [] (Engine& e, float v) { e.setDampingIntensity (v); } },
        };
    }
}

const std::vector<ParameterDefinition>& parameterTable()
{
    // Built on the first call. C++ initialises a function-local static only once, even when first
    // calls overlap, and every later call returns the same vector.
    static const auto table = makeTable();
    return table;
}
