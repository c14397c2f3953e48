#pragma once

#include "LumoColors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** The plug-in's base drawing style: rotary knobs with a body, a shine, an
    outline and a pointer bar; linear sliders as a single triangular marker
    without a track. */
class LumoLookAndFeel : public juce::LookAndFeel_V4,
                        public LumoColors
{
public:
    LumoLookAndFeel();
    ~LumoLookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle, juce::Slider&) override;

    /** The value box of a slider scales its text with the box, so that the
        values fit the window at every size. */
    juce::Font getLabelFont (juce::Label&) override;

    /** As the framework draws a label, except that characters the product's
        faces lack are drawn as paths in the face's weight (see SymbolText),
        and that the text has a soft dark halo (see SoftShadow). */
    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** The value editor a click opens in a value box: a dark box in the
        overlays' text-box colour framed in the accent (other text editors as
        the framework draws them). */
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    /** Sets the accent colour: the value editor's frame, selection and caret. */
    void setAccent (juce::Colour);
    juce::Colour getAccent() const noexcept { return accent; }

    /** One knob in the given body colour and pointer colour. */
    void drawRotarySliderWithColor (juce::Graphics&, int x, int y, int width, int height,
                                    float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                    juce::Slider&, juce::Colour knobColour, juce::Colour pointerColour);

    /** The knob's geometry for a slider area, as drawn. */
    struct KnobGeometry
    {
        float radius, outlineWidth;
        juce::Rectangle<float> body;          // the filled and outlined ellipse
        juce::Rectangle<int> shine;           // where the shine image goes
        float pointerLength, pointerThickness;
        juce::Point<float> pivot;
    };

    static KnobGeometry knobGeometry (int x, int y, int width, int height);

    juce::Image knobShine;

private:
    static bool isValueEditor (juce::TextEditor&);

    juce::Colour accent;

    // Each label text's halo with its top left, by text, font and area: the
    // halos of a window's labels are made once, not on every paint.
    std::map<juce::String, std::pair<juce::Point<int>, juce::Image>> labelHalos;

    const juce::Image& shineForSize (int diameter);

    // The shine scaled to each knob diameter drawn; a window has a few sizes.
    std::map<int, juce::Image> scaledShines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumoLookAndFeel)
};
