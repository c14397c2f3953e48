#pragma once

#include "Edition.h"
#include "ParameterHandler.h"
#include "AlgorithmFacts.h"

/** The plug-in's parameter set: the float parameters with their ranges, skews,
    defaults, smoothers and texts, and the per-algorithm range values that the
    decay and size texts read.

    The `algorithm` choice is made by EngineParameterRoutes before `initiate`,
    so that it comes first in the host's list.
*/
class LumoVerbParameterHandler : public ParameterHandler
{
public:
    LumoVerbParameterHandler (juce::AudioProcessor& processor, const Edition& edition = Edition::full());

    /** Registers the float parameters of the edition and builds the tree. */
    void initiate();

    /** Reads the leading number of a text, ignoring what follows ("12.5 ms" is 12.5).
        Text without a number, or with a number outside the float range, writes
        "Invalid input: " and the reason to standard error and gives 0. */
    static float stringToFloat (const juce::String& text);

    // The text conversions of the parameters.
    static juce::String percentText (float x);
    static float percentParse (const juce::String& text);
    static juce::String tiltText (float x);
    static float tiltParse (const juce::String& text);
    static juce::String characterText (float x);
    static float characterParse (const juce::String& text);
    static juce::String rateText (float x);
    static float rateParse (const juce::String& text);
    juce::String decayText (float x) const;
    float decayParse (const juce::String& text) const;
    juce::String sizeText (float x) const;
    float sizeParse (const juce::String& text) const;

    /** Puts each smoother at its parameter's present value, so that the next
        poll does not sweep from an old value (a muffled start, a high cut
        sweeping up from a few hertz). */
    void snapSmoothersToCurrentValues();

    /** The algorithm whose range record the texts use right now. */
    ReverbAlgorithm currentAlgorithm() const;

    /** The modulation LFOs run at this many times `modulationFrequency`; its
        text shows, and reads, the rate they really run at, in hertz. */
    static constexpr float modulationRateFactor = 4.0f;

    std::shared_ptr<Smoother> plateDampingSmoother;
    std::shared_ptr<Smoother> modulationWidthSmoother;

private:
    const AlgorithmRanges& currentRanges() const;

    const Edition& edition;
};
