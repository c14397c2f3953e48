/*
 * A panel that dims the window and shows a box with build information, a logo and a Close button.
 * The constructor wires up the button, the style and the logo image. resized derives infoBox and
 * the button's place from the component's size, and paint draws the box, then the text and logo in
 * rectangles computed from infoBox. Clicking Close only hides the panel.
 */
#include "InfoOverlay.h"
#include "OverlayBox.h"

#include "EditorResources.h"

InfoOverlay::InfoOverlay()
{
    closeButton.setButtonText ("Close");
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
    setLookAndFeel (&overlayLookAndFeel);
    // Loaded from embedded data; paint draws it only when the image is valid.
    logo = juce::ImageCache::getFromMemory (EditorResources::smallLogo_png, EditorResources::smallLogo_pngSize);
}

InfoOverlay::~InfoOverlay()
{
    // The component holds a pointer to its own member style, which is destroyed after this body
    // runs, so the pointer is cleared first.
    setLookAndFeel (nullptr);
    closeButton.removeListener (this);
}

juce::String InfoOverlay::formatWord (int type)
{
    static const char* const words[] { "Undef", "VST", "VST3", "AU", "AUv3", "AAX", "StdAl", "Unity", "LV2" };
    // Indexes the table by wrapperType, so 2 gives "VST3"; a negative or too-large value gives
    // "Unknown".
    return type >= 0 && type < (int) std::size (words) ? words[type] : "Unknown";
}

juce::String InfoOverlay::architectureWord()
{
   #if defined (__x86_64__) || defined (_M_X64)
    return "x64";
   #elif defined (__aarch64__) || defined (_M_ARM64)
    return "arm64";
   #elif defined (__i386__) || defined (_M_IX86)
    return "x86";
   #elif defined (__arm__)
    return "arm";
   #else
    return "other";
   #endif
}

juce::String InfoOverlay::infoText() const
{
    return "Version & build: " LUMOVERB_VERSION_STRING " " + architectureWord() + " " + formatWord (wrapperType) + "\n"
           "www.mirren-effects.example\n"
           + juce::String::fromUTF8 (u8"\u00a9 2026 Mirren Effects");
}

void InfoOverlay::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Integer division comes before the cast. For a 1000×600 overlay, e is 200, so infoBox is x
    // 350, y 200, width 300 and height 200.
    const auto e = (float) (h / 3);
    infoBox = { 0.15f * (float) w + e, e, juce::jmax (0.0f, 0.7f * (float) w - 2.0f * e), juce::jmax (0.0f, (float) h - 2.0f * e) };

    const auto bw = infoBox.getWidth(), bh = infoBox.getHeight();
    // With that box, the button is 84 wide (80% of 0.35 × 300, rounded), 40 high, horizontally
    // centred, and its top is at 200 + 200 − 20 − 40 = 340.
    closeButton.setBounds (juce::roundToInt (((float) w - 0.35f * bw) * 0.5f),
                           juce::roundToInt (bh + e - 0.1f * bh - 0.2f * bh),
                           juce::roundToInt (0.35f * bw) * 8 / 10,
                           juce::roundToInt (0.2f * bh));
}

juce::Rectangle<int> InfoOverlay::textArea() const
{
    // The margin is 10% of the box width, and half of that is used at the top.
    const auto m = 0.1f * infoBox.getWidth();
    return { (int) (m + infoBox.getX()), (int) (0.5f * m + infoBox.getY()),
             (int) (infoBox.getWidth() - 2.0f * m), (int) (0.5f * infoBox.getHeight()) };
}

juce::Rectangle<float> InfoOverlay::logoArea() const
{
    const auto bw = infoBox.getWidth();
    return { infoBox.getX() + 22.0f * bw / 30.0f, infoBox.getY() + infoBox.getHeight() / 8.0f,
             0.2f * bw, 0.2f * bw * 1.1538461f };
}

void InfoOverlay::paint (juce::Graphics& g)
{
    paintOverlayBox (g, infoBox);
    // The font height is 4.5% of the box width, so a 300-wide box gives 13.5.
    g.setFont (0.45f * 0.1f * infoBox.getWidth());
    // At most 3 lines; text may be squeezed horizontally to 80% before it is cut.
    g.drawFittedText (infoText(), textArea(), juce::Justification::centredLeft, 3, 0.8f);

    if (logo.isValid())
        g.drawImage (logo, logoArea());
}

void InfoOverlay::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        setVisible (false);
}
