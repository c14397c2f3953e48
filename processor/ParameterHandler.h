#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** Bridge between the host-facing parameter tree and the signal path.

    Creates the parameters, builds the tree and keeps, per parameter ID, a list
    of update functions. Once per audio block `pollUpdates` calls the functions
    of every parameter whose value changed, optionally through a linear smoother
    that advances one step per block.

    Every per-parameter record is indexed by the registry index, the position of
    the ID in registration order (also the host's parameter index).

    Everything after `createTree` runs on the audio thread.
*/
class ParameterHandler
{
public:
    using UpdateFunction = std::function<void (float)>;
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using ValueToText = std::function<juce::String (float, int)>;
    using TextToValue = std::function<float (const juce::String&)>;

    explicit ParameterHandler (juce::AudioProcessor& processor);
    virtual ~ParameterHandler();

    /** Creates a float parameter, queues it for the tree and registers its ID.
        `unit` is what a display puts after the value text (" Hz"; empty when
        the text carries its own). */
    void addFloatParam (std::string id,
                        const std::vector<UpdateFunction>& updateFunctions,
                        juce::NormalisableRange<float> range,
                        float defaultValue,
                        std::shared_ptr<Smoother> smoother,
                        ValueToText valueToText,
                        TextToValue textToValue,
                        std::string unit = {});

    /** Queues a parameter made elsewhere (the algorithm choice) and registers its ID. */
    void addParameter (std::unique_ptr<juce::RangedAudioParameter> parameter,
                       const std::vector<UpdateFunction>& updateFunctions);

    /** Registers an ID with its first update functions; creates no parameter.
        Returns false (and registers nothing) for an ID that is already known or
        when the tree exists already. */
    bool addParam (std::string id, const std::vector<UpdateFunction>& updateFunctions);

    /** Appends one update function to a registered ID; an unknown ID is refused. */
    void addUpdateFunction (const std::string& id, const UpdateFunction& fn);

    /** Builds the parameter tree from the queued parameters and binds the raw values. */
    void createTree();

    /** Calls the update functions of every parameter whose value changed. */
    void pollUpdates();

    /** All registered IDs. */
    std::vector<std::string> getParameterIds() const;

    /** Calls the update functions of an ID with its current raw value. */
    void forwardCurrentValue (const std::string& id);

    /** The current raw value of a registered ID; 0 for an unknown or unbound ID. */
    float getRawValue (const std::string& id) const;

    /** The tree's atomic raw value of an ID, for per-block reads; null if unknown. */
    std::atomic<float>* getRawValuePointer (const std::string& id) const;

    bool hasParameter (const std::string& id) const;

    /** The unit a display puts after an ID's value text; empty for an unknown ID. */
    juce::String getUnit (const std::string& id) const;

    /** How many update functions an ID has now; 0 for an unknown ID. */
    int getNumUpdateFunctions (const std::string& id) const;

    juce::AudioProcessorValueTreeState& getValueTreeState() const;

    int getNumRegistered() const noexcept { return nextIndex; }

private:
    int indexOf (const std::string& id) const;
    void callUpdateFunctions (int index, float value);

    int nextIndex = 0;
    std::shared_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
    std::unordered_map<std::string, int> idToIndex;
    std::vector<std::string> indexToId;
    std::vector<float> lastValues;
    std::vector<std::atomic<float>*> rawValues;

    std::vector<std::vector<UpdateFunction>> updateFunctions;

    juce::AudioProcessor& processor;
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> pendingParameters;
    std::vector<std::shared_ptr<Smoother>> smoothers;
    std::unordered_map<std::string, std::string> units;

    JUCE_DECLARE_NON_COPYABLE (ParameterHandler)
};
