/*
 * Gives the two product editions as function-local statics, each built on first use and then
 * shared.
 */
#include "Edition.h"

const Edition& Edition::full()
{
    static const Edition edition { "LumoVerb", "LumoVerb", false };
    return edition;
}

const Edition& Edition::plate()
{
    static const Edition edition { "LumoVerb Plate", "LumoVerb Plate", true };
    return edition;
}
