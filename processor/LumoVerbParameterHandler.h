#pragma once

#include "Edition.h"
#include "ParameterHandler.h"
#include "AlgorithmFacts.h"
#include "ParameterTable.h"

/** The plug-in's parameter set, made from the parameter table: the host
    parameters of an edition with their texts (the decay and size texts read
    the present algorithm's range record) and the glides of the parameters that
    glide.
*/
class LumoVerbParameterHandler : public ParameterHandler
{
public:
    LumoVerbParameterHandler (juce::AudioProcessor& processor, const Edition& edition = Edition::full());

    /** Makes the edition's parameters from the table, in its order, and builds the tree. */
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

    /** Sets the length of each glide for a sample rate: as many steps as its
        seconds hold samples, one step per poll. */
    void prepareGlides (double sampleRate);

    /** Puts each glide at its parameter's present value, so that the next
        poll does not sweep from an old value (a muffled start, a damping
        corner sweeping up from a few hertz). */
    void snapGlidesToCurrentValues();

    /** The algorithm whose range record the texts use right now. */
    ReverbAlgorithm currentAlgorithm() const;

    /** The modulation LFOs run at this many times `modulationFrequency`; its
        text shows, and reads, the rate they really run at, in hertz. */
    static constexpr float modulationRateFactor = 4.0f;

private:
    struct Glide
    {
        std::string id;
        double seconds;
        std::shared_ptr<Smoother> smoother;
    };

    const AlgorithmRanges& currentRanges() const;
    std::pair<ValueToText, TextToValue> textFunctions (ParameterDefinition::Text text);

    std::vector<Glide> glides;

    const Edition& edition;
};
