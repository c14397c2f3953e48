#pragma once

#include "dsp/LumoVerb.h"
#include "Edition.h"
#include "LumoVerbParameterHandler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/** Where the parameters meet the engine: the one place that knows which
    parameter ID drives which setter.

    It makes the parameter set of an edition and routes every ID to the
    engine's typed setter, both from the parameter table. The processor prepares the
    engine through it and polls it once per audio block.
*/
class EngineParameterRoutes
{
public:
    using Engine = LumoVerb;

    EngineParameterRoutes (juce::AudioProcessor& processor, const Edition& edition);

    /** The range records of the algorithms, in the order of ReverbAlgorithm,
        as the engine is made with them. */
    std::array<AlgorithmRanges, Engine::numAlgorithms> algorithmRanges() const;

    /** The longest pre-delay the parameter allows, in milliseconds. */
    float maximumPreDelayMs() const;

    /** Routes every parameter to `engine`, which must outlive these routes' use. */
    void connect (Engine& engine);

    /** Prepares the engine, with the glide lengths of the rate, and hands it
        every value at once (what a host set while no audio ran, a restored
        state, applies without a glide). */
    void prepare (Engine& engine, const juce::dsp::ProcessSpec& spec);

    /** Calls the setters of every parameter whose value changed (audio thread). */
    void poll() { handler->pollUpdates(); }

    /** Every setting but the algorithm choice at its present value, glides skipped. */
    void forwardAll();

    LumoVerbParameterHandler& getHandler() noexcept { return *handler; }

private:
    std::shared_ptr<LumoVerbParameterHandler> handler;
};
