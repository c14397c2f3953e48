#pragma once

#include "dsp/LumoVerb.h"
#include "Edition.h"
#include "LumoVerbParameterHandler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/** Where the parameters meet the engine: the one place that knows which
    parameter ID drives which setter.

    It makes the parameter set of an edition (the algorithm choice first, so
    that it leads the host's list), routes every ID to the engine's typed
    setter, and hands the engine every value again whenever the engine asks
    (after a preparation or an algorithm switch). The processor polls it once
    per audio block.
*/
class EngineParameterRoutes
{
public:
    using Engine = LumoVerb<float>;

    EngineParameterRoutes (juce::AudioProcessor& processor, const Edition& edition);

    /** The range records of the algorithms, in the order of ReverbAlgorithm,
        as the engine is made with them. */
    std::array<AlgorithmRanges, Engine::numAlgorithms> algorithmRanges() const;

    /** The longest pre-delay the parameter allows, in milliseconds. */
    float maximumPreDelayMs() const;

    /** Routes every parameter to `engine`, which must outlive these routes' use. */
    void connect (Engine& engine);

    /** Glide lengths that depend on the rate; call before the engine's preparation. */
    void prepare (double sampleRate);

    /** Calls the setters of every parameter whose value changed (audio thread). */
    void poll() { handler->pollUpdates(); }

    /** Every setting but the algorithm choice at its present value, glides skipped. */
    void forwardAll();

    LumoVerbParameterHandler& getHandler() noexcept { return *handler; }

private:
    const Edition& edition;
    std::shared_ptr<LumoVerbParameterHandler> handler;
};
