#include "LumoColors.h"

LumoColors::LumoColors()
{
    struct Row { const char* name; juce::uint32 hall, room, plate, air; };

    static constexpr Row perAlgorithm[] {
        { "background", 0xFF0F0F0F, 0xFF0F0F0F, 0xFF0F0F0F, 0xFF0F0F0F },
        { "tone",       0xFF260B2B, 0xFF05251E, 0xFF595975, 0xFF282828 },
        { "shape",      0xFF490455, 0xFF003D2E, 0xFF69698A, 0xFF505050 },
        { "damping",    0xFF6A007E, 0xFF00664A, 0xFF8D8DA9, 0xFF787878 },
        { "mod",        0xFF8C00AA, 0xFF00986D, 0xFFA7A7BA, 0xFFA0A0A0 },
        { "ducking",    0xFFAD00D1, 0xFF00D4A8, 0xFFBABAC0, 0xFFC8C8C8 },
        { "knobs",      0xFF5A5A5A, 0xFF5A5A5A, 0xFFA99C7E, 0xFF202A35 },
        { "gradient",   0x2EFFFFFF, 0x2EFFFFFF, 0x2EFFFFFF, 0x2EFFFFFF },
    };

    for (const auto& row : perAlgorithm)
    {
        algorithmColors[0][row.name] = juce::Colour (row.hall);
        algorithmColors[1][row.name] = juce::Colour (row.room);
        algorithmColors[2][row.name] = juce::Colour (row.plate);
        algorithmColors[3][row.name] = juce::Colour (row.air);
    }

    generalColors = {
        { "categoryLettering",        juce::Colour (0xB2FFFFFF) },
        { "backgroundAlgoSelDormant", juce::Colour (0x4CFFFFFF) },
        { "white",                    juce::Colour (0xFFFFFFFF) },
        { "disabledButton",           juce::Colour (0x7C5C5C5C) },
        { "idleButton",               juce::Colour (0xFF5C5C5C) },
        { "mouseHoverButton",         juce::Colour (0xFF8F8F8F) },
        { "selectedButton",           juce::Colour (0xFFFFFFFF) },
        { "duckingMeterBackground",   juce::Colour (0x4CFFFFFF) },
        { "duckingBarColor",          juce::Colour (0x99FFFFFF) },
        { "sliderCarColor",           juce::Colour (0xFF000000) },
        { "backgroundOverlay",        juce::Colour (0x80000000) },
        { "textBoxColor",             juce::Colour (0xFF2B2B2B) },
    };
}
