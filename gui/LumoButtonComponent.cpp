/*
 * Builds a labelled rotary knob: a slider with its name centred above it. resized places the label
 * and slider from the height factors, which can be set before layout. hitTest asks the slider's
 * current look-and-feel for the same geometry it draws with, so only the visible circle and value
 * box take the mouse.
 */
#include "LumoButtonComponent.h"

#include "LumoLookAndFeel.h"

LumoButtonComponent::LumoButtonComponent (std::string name, std::string suffix)
{
    const auto title = juce::String::fromUTF8 (name.c_str());
    setName (title);
    setTitle (title);

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    // The value runs from 0 to 1 in steps of 0.01.
    slider.setRange (0.0, 1.0, 0.01);
    slider.setTextValueSuffix (juce::String::fromUTF8 (suffix.c_str()));
    slider.setName (title);
    slider.setTitle (title);

    label.setText (title, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);

    addAndMakeVisible (slider);
    addAndMakeVisible (label);
}

LumoButtonComponent::~LumoButtonComponent() = default;

void LumoButtonComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // With the default factors and h = 100: the label is 23 high, the value box 75 × 20, and the
    // knob min(57, w).
    const auto labelHeight = (int) (labelHeightFactor * (float) h);

    // The clamp keeps the font height positive even for a tiny or zero-height component.
    const juce::Font font (juce::jlimit (0.1f, 10000.0f, (float) labelHeight * 0.85f), juce::Font::bold);

    // The font is set only when it has changed, so a resize with no change in height leaves the
    // label alone.
    if (label.getFont() != font)
        label.setFont (font);

    label.setBounds (0, 0, w, labelHeight);

    const auto boxWidth = (int) (textBoxWidthFactor * (float) h);
    const auto boxHeight = (int) (textBoxHeightFactor * (float) h);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, boxWidth, boxHeight);

    const auto knob = (int) juce::jmin ((1.0f - labelHeightFactor - textBoxHeightFactor) * (float) h, (float) w);
    // The slider is at least as wide as its value box, so a narrow knob does not clip the box.
    const auto sliderWidth = juce::jmax (boxWidth, knob);
    slider.setBounds ((int) ((float) (w - sliderWidth) * 0.5f), labelHeight, sliderWidth, boxHeight + knob);
}

juce::Rectangle<float> LumoButtonComponent::knobCircle()
{
    // Uses whatever style the slider has now, so the hit area follows a style change made by the
    // wave.
    const auto layout = slider.getLookAndFeel().getSliderLayout (slider);
    const auto area = layout.sliderBounds;
    const auto k = LumoLookAndFeel::knobGeometry (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    // Half the outline width is added, then the rectangle is moved from slider coordinates into
    // this component's coordinates.
    return k.body.expanded (k.outlineWidth * 0.5f).translated ((float) slider.getX(), (float) slider.getY());
}

bool LumoButtonComponent::hitTest (int x, int y)
{
    // Tests the pixel's centre rather than its corner.
    const auto point = juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f);
    const auto circle = knobCircle();

    if (circle.getCentre().getDistanceFrom (point) <= circle.getWidth() * 0.5f)
        return true;

    const auto layout = slider.getLookAndFeel().getSliderLayout (slider);
    return layout.textBoxBounds.translated (slider.getX(), slider.getY()).contains (x, y);
}
