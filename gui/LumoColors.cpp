/*
 * Defines the palette tables declared in the header. Each algorithm's set is built by a helper
 * that gives all four sets the same background and gradient colours and takes the six colours that
 * differ, in member order. The general colours are listed one per member, each labelled with the
 * member it fills.
 */
#include "LumoColors.h"

namespace
{
    // Brace initialisation fills members in declaration order: background, tone, shape, damping,
    // mod, ducking, knobs, gradient. The arguments must keep that order.
    AlgorithmColours algorithm (juce::uint32 tone, juce::uint32 shape, juce::uint32 damping, juce::uint32 mod,
                                juce::uint32 ducking, juce::uint32 knobs)
    {
        return { juce::Colour (0xFF0F0F0F), juce::Colour (tone), juce::Colour (shape), juce::Colour (damping),
                 juce::Colour (mod), juce::Colour (ducking), juce::Colour (knobs), juce::Colour (0x2EFFFFFF) };
    }
}

//                                                          tone        shape       damping     mod         ducking     knobs
const std::array<AlgorithmColours, 4> LumoColors::algorithmColors {
    algorithm /* Hall  */ (0xFF260B2B, 0xFF490455, 0xFF6A007E, 0xFF8C00AA, 0xFFAD00D1, 0xFF5A5A5A),
    algorithm /* Room  */ (0xFF05251E, 0xFF003D2E, 0xFF00664A, 0xFF00986D, 0xFF00D4A8, 0xFF5A5A5A),
    algorithm /* Plate */ (0xFF595975, 0xFF69698A, 0xFF8D8DA9, 0xFFA7A7BA, 0xFFBABAC0, 0xFFA99C7E),
    algorithm /* Air   */ (0xFF282828, 0xFF505050, 0xFF787878, 0xFFA0A0A0, 0xFFC8C8C8, 0xFF202A35),
};

// Aggregate initialisation follows the struct's member order, so adding or moving a member in
// GeneralColours shifts every colour after it.
const GeneralColours LumoColors::generalColors {
    juce::Colour (0xB2FFFFFF),   // categoryLettering
    juce::Colour (0x4CFFFFFF),   // backgroundAlgoSelDormant
    juce::Colour (0xFFFFFFFF),   // white
    juce::Colour (0x7C5C5C5C),   // disabledButton
    juce::Colour (0xFF5C5C5C),   // idleButton
    juce::Colour (0xFF8F8F8F),   // mouseHoverButton
    juce::Colour (0xFFFFFFFF),   // selectedButton
    juce::Colour (0x4CFFFFFF),   // duckingMeterBackground
    juce::Colour (0x99FFFFFF),   // duckingBarColor
    juce::Colour (0xFF000000),   // sliderCarColor
    juce::Colour (0x80000000),   // backgroundOverlay
    juce::Colour (0xFF2B2B2B),   // textBoxColor
};
