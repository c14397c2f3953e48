#include "EngineParameterRoutes.h"
#include "FiniteChoiceParameter.h"

#include <cmath>

EngineParameterRoutes::EngineParameterRoutes (juce::AudioProcessor& processor, const Edition& editionToUse)
    : edition (editionToUse),
      handler (std::make_shared<LumoVerbParameterHandler> (processor, editionToUse))
{
    if (! edition.plateOnly)
        handler->addParameter (std::make_unique<FiniteChoiceParameter> (juce::ParameterID { "algorithm", 1 },
                                                                      "algorithm",
                                                                      juce::StringArray { "Hall", "Room", "Plate", "Air" },
                                                                      0,
                                                                      juce::AudioParameterChoiceAttributes().withLabel ("selected")),
                               {});

    handler->initiate();
}

std::array<AlgorithmRanges, EngineParameterRoutes::Engine::numAlgorithms> EngineParameterRoutes::algorithmRanges() const
{
    std::array<AlgorithmRanges, Engine::numAlgorithms> ranges;

    for (size_t index = 0; index < ranges.size(); ++index)
        ranges[index] = ParameterRangeValues::rangesOf (*handler->rangeValues.forAlgorithmIndex ((int) index));

    return ranges;
}

float EngineParameterRoutes::maximumPreDelayMs() const
{
    return handler->getValueTreeState().getParameterRange ("predelayMs").end;
}

void EngineParameterRoutes::connect (Engine& engine)
{
    auto& h = *handler;
    const auto route = [&h] (const char* id, ParameterHandler::UpdateFunction fn)
    {
        if (h.hasParameter (id))
            h.addUpdateFunction (id, std::move (fn));
    };

    route ("algorithm",           [&engine] (float v) { engine.switchAlgorithm (v); });

    route ("mix",                 [&engine] (float v) { engine.setMix (v); });
    route ("predelayMs",          [&engine] (float v) { engine.setPreDelay (v); });
    route ("highCut",             [&engine] (float v) { engine.setHighCut (v); });
    route ("lowCut",              [&engine] (float v) { engine.setLowCut (v); });
    route ("tilt",                [&engine] (float v) { engine.setTilt (v); });
    route ("duckingAmount",       [&engine] (float v) { engine.setDuckingAmount (v); });
    route ("duckingSpeed",        [&engine] (float v) { engine.setDuckingSpeed (v); });

    route ("decay",               [&engine] (float v) { engine.setDecay (v); });
    route ("size",                [&engine] (float v) { engine.setSize (v); });
    route ("diffusion",           [&engine] (float v) { engine.setDiffusion (v); });
    route ("modulationFrequency", [&engine] (float v) { engine.setModulationRate (v); });
    route ("modulationWidth",     [&engine] (float v) { engine.setModulationWidth (v); });
    route ("dampingIntensity",    [&engine] (float v) { engine.setDampingIntensity (v); });
    route ("character",           [&engine] (float v) { engine.setCharacter (v); });

    route ("dampingFreq_hall",     [&engine] (float v) { engine.setDampingFrequency (0, v); });
    route ("dampingFreq_room_tl",  [&engine] (float v) { engine.setDampingFrequency (1, v); });
    route ("dampingFreq_room_er",  [&engine] (float v) { engine.setEarlyDampingFrequency (1, v); });
    route ("dampingFreq_plate",    [&engine] (float v) { engine.setDampingFrequency (2, v); });
    route ("dampingFreq_ambience", [&engine] (float v) { engine.setDampingFrequency (3, v); });

    engine.setSettingsRefresh ([this] { forwardAll(); });
}

void EngineParameterRoutes::prepare (double sampleRate)
{
    const std::pair<ParameterHandler::Smoother*, double> glides[] = { { handler->plateDampingSmoother.get(), 0.001 },
                                                                      { handler->modulationWidthSmoother.get(), 0.01 },
                                                                      { handler->highCutSmoother.get(), 0.0001 },
                                                                      { handler->tiltSmoother.get(), 0.001 } };

    for (const auto& [smoother, seconds] : glides)
        smoother->reset ((int) std::floor (sampleRate * seconds));
}

void EngineParameterRoutes::forwardAll()
{
    handler->snapSmoothersToCurrentValues();

    for (const auto& id : handler->getParameterIds())
        if (id != "algorithm")
            handler->forwardCurrentValue (id);
}
