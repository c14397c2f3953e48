/*
 * Builds an edition's parameter handler and ties it to the engine. connect registers one setter
 * per table entry, prepare sets the glide lengths and then pushes every value, and poll passes on
 * changes once per block.
 */
#include "EngineParameterRoutes.h"

EngineParameterRoutes::EngineParameterRoutes (juce::AudioProcessor& processor, const Edition& editionToUse)
    : handler (std::make_shared<LumoVerbParameterHandler> (processor, editionToUse))
{
    // The parameters must exist before connect or forwardAll run, since both walk what initiate
    // creates.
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
    for (const auto& definition : parameterTable())
        if (handler->hasParameter (definition.id))
            handler->addUpdateFunction (definition.id, [&engine, set = definition.set] (float v) { set (engine, v); });
}

void EngineParameterRoutes::prepare (Engine& engine, const juce::dsp::ProcessSpec& spec)
{
    // Glide lengths depend on the rate, so they are set before forwardAll snaps the glides and
    // hands over the values.
    handler->prepareGlides (spec.sampleRate);
    engine.prepare (spec);
    forwardAll();
}

void EngineParameterRoutes::forwardAll()
{
    handler->snapGlidesToCurrentValues();

    for (const auto& id : handler->getParameterIds())
        if (id != "algorithm")
            handler->forwardCurrentValue (id);
}
