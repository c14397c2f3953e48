/*
 * Gives the factor an LV2 host sees a parameter scaled by: the modulationFrequency parameter gets
 * the handler's rate factor, and any other parameter, or one without an ID, gets 1.
 */
#include "Lv2ValueScale.h"
#include "LumoVerbParameterHandler.h"

namespace lumo
{
    float lv2ValueScale (const juce::AudioProcessorParameter& parameter)
    {
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
            if (withId->getParameterID() == "modulationFrequency")
                return LumoVerbParameterHandler::modulationRateFactor;

        return 1.0f;
    }
}
