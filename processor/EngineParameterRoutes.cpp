#include "EngineParameterRoutes.h"
#include "FiniteChoiceParameter.h"

#include <cmath>

EngineParameterRoutes::EngineParameterRoutes (juce::AudioProcessor& processor, const Edition& editionToUse)
    : edition (editionToUse),
      handler (std::make_shared<LumoVerbParameterHandler> (processor, editionToUse))
{
    if (! edition.plateOnly)
    {
        juce::StringArray choices;

        for (const auto algorithm : reverbAlgorithm::all)
            choices.add (AlgorithmFacts::of (algorithm).choiceName);

        handler->addParameter (std::make_unique<FiniteChoiceParameter> (juce::ParameterID { "algorithm", 1 },
                                                                      "algorithm",
                                                                      choices,
                                                                      0,
                                                                      juce::AudioParameterChoiceAttributes().withLabel ("selected")),
                               {});
    }

    handler->initiate();
}

std::array<AlgorithmRanges, EngineParameterRoutes::Engine::numAlgorithms> EngineParameterRoutes::algorithmRanges() const
{
    std::array<AlgorithmRanges, Engine::numAlgorithms> ranges;

    for (const auto algorithm : reverbAlgorithm::all)
        ranges[reverbAlgorithm::indexOf (algorithm)] = AlgorithmFacts::of (algorithm).ranges;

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

    for (const auto algorithm : reverbAlgorithm::all)
    {
        const auto& facts = AlgorithmFacts::of (algorithm);
        route (facts.dampingParameterId, [&engine, algorithm] (float v) { engine.setDampingFrequency (algorithm, v); });

        if (facts.earlyDampingParameterId != nullptr)
            route (facts.earlyDampingParameterId, [&engine, algorithm] (float v) { engine.setEarlyDampingFrequency (algorithm, v); });
    }

    engine.setSettingsRefresh ([this] { forwardAll(); });
}

void EngineParameterRoutes::prepare (double sampleRate)
{
    const std::pair<ParameterHandler::Smoother*, double> glides[] = { { handler->plateDampingSmoother.get(), 0.001 },
                                                                      { handler->modulationWidthSmoother.get(), 0.01 } };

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
