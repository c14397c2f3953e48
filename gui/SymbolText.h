#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Text drawing for the few characters the product's faces do not carry.

    League Spartan has no "∞" (and the framework has no fallback face to find
    one in), so such a character is drawn as a path sized from the face's own
    x-height and stroked at the width of its stem: it sits in the text as if
    the face had it. Every other character is drawn by the face as usual. */
namespace SymbolText
{
    /** True when `font`'s face draws nothing for `character` (a blank or a
        line break aside) and the character has a drawn stand-in. */
    bool needsDrawnSymbol (const juce::Font& font, juce::juce_wchar character);

    /** True when any character of `text` needs its drawn stand-in. */
    bool needsDrawnSymbols (const juce::Font& font, const juce::String& text);

    /** The stand-in of `character` at `font`'s size, its baseline at y = 0 and
        its advance starting at x = 0; `advance` receives its width in the line.
        Empty for a character without a stand-in. */
    juce::Path symbolPath (const juce::Font& font, juce::juce_wchar character, float& advance);

    /** The outline of one line of text in `area`, as `drawLine` fills it. */
    juce::Path linePath (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                         juce::Justification justification, float minimumHorizontalScale);

    /** One line of text in `area`, placed by `justification`, squeezed
        horizontally down to `minimumHorizontalScale` when it is too wide, with
        the face's glyphs and the stand-ins of the characters it lacks. */
    void drawLine (juce::Graphics&, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                   juce::Justification justification, float minimumHorizontalScale);
}
