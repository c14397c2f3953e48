#pragma once

#include "AbstractAlgorithm.h"
#include "AlgorithmCrossfade.h"
#include "AlgorithmRanges.h"
#include "BlockAdapter.h"
#include "GlidingToneStage.h"
#include "PreDelay.h"
#include "ReverbAlgorithm.h"
#include "SidechainCompressor.h"
#include "SilenceWatch.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

/** The signal path. Per block, in place on the host's buffer:

    1. a copy of the dry input is kept;
    2. the wet path is pre-delayed (`PreDelay`);
    3. a block adapter feeds the active algorithm in blocks of exactly 32 samples,
       which delays the wet path by 32 samples whatever the host's block size;
       a switch of algorithm crossfades the two (`AlgorithmCrossfade`);
    4. tilt around 1 kHz, then high cut and low cut (`GlidingToneStage`);
    5. the wet signal ducks under the dry input;
    6. dry and wet are mixed with a sine/cosine (-3 dB at the centre) law.

    Once the input has been exactly zero and the wet output below -160 dBFS for
    longer than the longest pre-delay, the engine clears its signal state and
    sleeps: silent blocks then come out as zeros without any processing, until
    a sample that is not zero arrives.

    Settings arrive through the typed setters, on the audio thread (the
    processor polls its parameters once per block and calls them). The engine
    keeps what each setter was given last and applies it again after every
    preparation and algorithm switch, since much of what they set depends on
    the sample rate and on the algorithm.
*/
class LumoVerb
{
public:
    using Algorithm = AbstractAlgorithm;

    using AlgorithmMaker = std::function<std::unique_ptr<Algorithm> (ReverbAlgorithm, const AlgorithmRanges&)>;

    static constexpr size_t numAlgorithms = reverbAlgorithm::count;

    static constexpr size_t internalBlockLength = Algorithm::internalBlockLength;
    static constexpr double preDelayGlideSeconds = PreDelay::glideSeconds;
    static constexpr double switchFadeSeconds = AlgorithmCrossfade::fadeSeconds;

    /** The four algorithms with their range records (in the order of
        ReverbAlgorithm), or only the Plate when `plateOnlyEdition`.
        `makeAlgorithm` creates an algorithm; tests may pass their own. */
    LumoVerb (bool plateOnlyEdition,
              const std::array<AlgorithmRanges, numAlgorithms>& rangesByAlgorithm,
              float maximumPreDelayMilliseconds,
              AlgorithmMaker makeAlgorithm = {});

    /** Sizes every stage and applies every setting given so far again. The
        first call selects the default algorithm. */
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    /** Clears the signal state of every stage; settings stay. */
    void reset();

    /** Makes the algorithm round(value) active. A hard switch: every stage is
        cleared and prepared again, so the new algorithm starts from silence,
        and every parameter value is applied anew. Runs on the audio thread,
        from the parameter poll; it allocates. */
    void setAlgorithm (float value);

    /** A change of the `algorithm` parameter while audio runs. The new algorithm
        starts from silence with every value applied, as after `setAlgorithm`,
        but nothing is cut: the old algorithm keeps running on the same input
        while its output fades out over `switchFadeSeconds`, and the new one's
        input fades in over the same time when sound is arriving. The pre-delay
        and the tone and ducking stages keep their state. Before any audio has
        run this is `setAlgorithm`. Allocates, on the audio thread. */
    void switchAlgorithm (float value);

    /** True while an old algorithm's tail is still fading out. */
    bool isSwitching() const noexcept { return crossfade.isActive(); }

    /** Processes one host block in place. A block longer than the prepared
        maximum is processed in pieces of at most that length. */
    void process (juce::dsp::AudioBlock<float> block);

    /** True while silence has stopped the processing (see the class comment). */
    bool isAsleep() const noexcept { return asleep; }

    /** True once the active algorithm has everything it needs to sound as set. */
    bool isReadyToRender() const { return algorithms[activeAlgorithm]->isReady(); }

    //==============================================================================
    // Settings of the frame around the algorithms.

    /** Pre-delay in milliseconds; a new time glides over `preDelayGlideSeconds`. */
    void setPreDelay (float milliseconds);

    /** Share of the wet signal, 0..1 (sine/cosine law). */
    void setMix (float proportion);

    /** Corner of the wet path's first-order high cut (low-pass), in hertz. */
    void setHighCut (float hz);

    /** Corner of the wet path's first-order low cut (high-pass), in hertz. */
    void setLowCut (float hz);

    /** Tilt, 0..1; the centre means each algorithm's own neutral tilt. */
    void setTilt (float v);

    /** How deep the wet signal ducks under the dry input, 0..1. */
    void setDuckingAmount (float v);

    /** How fast the ducking follows, 0..1 (1 is fastest). */
    void setDuckingSpeed (float v);

    //==============================================================================
    // Settings of the algorithms. Every algorithm keeps them (an inactive one
    // needs them when it is switched to), except one fading out after a switch.

    void setDecay (float v);
    void setSize (float v);
    void setDiffusion (float v);
    void setModulationRate (float v);
    void setModulationWidth (float v);
    void setDampingIntensity (float v);
    void setCharacter (float v);

    /** Damping corner, in hertz, of one algorithm: each has its own. */
    void setDampingFrequency (ReverbAlgorithm algorithm, float hz);

    /** Early-reflection damping corner, in hertz, of an algorithm that has one of its own. */
    void setEarlyDampingFrequency (ReverbAlgorithm algorithm, float hz);

    const SidechainCompressor& getDucker() const noexcept { return ducker; }
    size_t getActiveAlgorithm() const noexcept { return activeAlgorithm; }
    Algorithm& getAlgorithm (size_t slot) { return *algorithms[slot]; }
    const juce::dsp::ProcessSpec& getSpec() const noexcept { return spec; }

private:
    static constexpr size_t noAlgorithm = AlgorithmCrossfade::noSlot;

    /** What each setter was given last; NaN for a setting never given. */
    struct GivenSettings
    {
        static constexpr float none = std::numeric_limits<float>::quiet_NaN();

        float mix = none, preDelay = none, decay = none, highCut = none, lowCut = none, tilt = none,
              duckingAmount = none, duckingSpeed = none, modulationRate = none, modulationWidth = none,
              size = none, diffusion = none, character = none, dampingIntensity = none;
        std::array<float, numAlgorithms> damping = noneForEach(), earlyDamping = noneForEach(); // by ReverbAlgorithm

        static std::array<float, numAlgorithms> noneForEach() noexcept
        {
            std::array<float, numAlgorithms> values;
            values.fill (none);
            return values;
        }
    };

    bool keep (float& setting, float value) noexcept;
    size_t slotOf (ReverbAlgorithm algorithm) const noexcept;
    Algorithm* listeningAlgorithm (ReverbAlgorithm algorithm);

    template <typename Fn>
    void forListeningAlgorithms (Fn&& fn)
    {
        for (size_t slot = 0; slot < algorithms.size(); ++slot)
            if (slot != crossfade.getFadingSlot())
                fn (*algorithms[slot]);
    }

    void applyCurrentValues();
    void forwardCurrentValues();
    void snapToneStage();
    void prepareStages (const juce::dsp::ProcessSpec& newSpec);

    void processChunk (juce::dsp::AudioBlock<float> block);
    void fallAsleep();
    void passSilence (juce::dsp::AudioBlock<float>& block);
    void processAlgorithms (juce::dsp::AudioBlock<float>& block);
    size_t skipAlgorithms();

    //==============================================================================
    const bool plateOnly;
    const float maximumPreDelayMs;
    size_t maximumBlockSize = 0;
    juce::dsp::ProcessSpec spec { 44100.0, 0, 2 };

    GivenSettings given;
    bool initialised = false;
    ReverbAlgorithm defaultAlgorithm = ReverbAlgorithm::hall;
    ReverbAlgorithm selectedAlgorithm = ReverbAlgorithm::hall;   // whose range values are in use
    std::array<float, numAlgorithms> tiltDefaults {};            // each algorithm's neutral tilt, by ReverbAlgorithm

    std::vector<std::unique_ptr<Algorithm>> algorithms;
    size_t activeAlgorithm = 0;                                  // the slot that sounds
    AlgorithmCrossfade crossfade;
    bool hasProcessed = false;
    bool hasStarted = false;
    bool inputIsSounding = false;

    std::array<std::vector<float>, 2> dryBuffer;
    PreDelay preDelay;
    BlockAdapter<internalBlockLength> blockAdapter;
    GlidingToneStage toneStage;
    SidechainCompressor ducker;
    float mixProportion = 1.0f;
    juce::dsp::DryWetMixer<float> mixer;

    // Sleeping through silence.
    static constexpr double sleepMarginSeconds = 0.15;
    SilenceWatch silenceWatch;
    bool asleep = false;

    JUCE_DECLARE_NON_COPYABLE (LumoVerb)
};
