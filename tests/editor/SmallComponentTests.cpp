// Palette, drawing styles, meters, help texts, help mode, the information
// overlay and the stacking of the two full-window layers.

#include "EditorFixture.h"
#include "gui/SvgPath.h"

#include <EditorResources.h>

#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>

using lumo::test::EditorRig;
using lumo::test::click;

namespace
{
    // Whether a palette or the help texts could be looked up by a string, where
    // a misspelt name would quietly give transparent black or an empty text.
    template <typename T, typename = void>
    struct LooksUpByString : std::false_type {};

    template <typename T>
    struct LooksUpByString<T, std::void_t<decltype (std::declval<T&>()[std::declval<std::string>()])>> : std::true_type {};

    template <typename Key, typename = void>
    struct HelpByKey : std::false_type {};

    template <typename Key>
    struct HelpByKey<Key, std::void_t<decltype (TooltipTexts::helpText (std::declval<Key>()))>> : std::true_type {};
}

TEST (Palette, HoldsItsColoursUnderNamesThatTheCompilerChecks)
{
    EXPECT_EQ (LumoColors::algorithmColors[0].ducking, juce::Colour (0xFFAD00D1));
    EXPECT_EQ (LumoColors::algorithmColors[1].shape, juce::Colour (0xFF003D2E));
    EXPECT_EQ (LumoColors::algorithmColors[2].knobs, juce::Colour (0xFFA99C7E));
    EXPECT_EQ (LumoColors::algorithmColors[3].tone, juce::Colour (0xFF282828));
    EXPECT_EQ (LumoColors::generalColors.duckingBarColor, juce::Colour (0x99FFFFFF));

    // Every colour of every palette is set: none is left transparent black.
    for (const auto& c : LumoColors::algorithmColors)
        for (auto colour : { c.background, c.tone, c.shape, c.damping, c.mod, c.ducking, c.knobs, c.gradient })
            EXPECT_NE (colour, juce::Colour());

    // A map of names would take any string; the palettes take none.
    static_assert (LooksUpByString<std::unordered_map<std::string, juce::Colour>>::value);
    static_assert (! LooksUpByString<AlgorithmColours>::value && ! LooksUpByString<GeneralColours>::value);
}

TEST (KnobStyle, GeometryOfAKnob)
{
    const auto k = LumoLookAndFeel::knobGeometry (0, 0, 100, 80);
    EXPECT_FLOAT_EQ (k.radius, 38.0f);
    EXPECT_FLOAT_EQ (k.outlineWidth, 0.76f);
    EXPECT_NEAR (k.body.getX(), 12.38f, 1e-4f);
    EXPECT_NEAR (k.body.getY(), 0.38f, 1e-4f);
    EXPECT_NEAR (k.body.getWidth(), 75.24f, 1e-4f);
    EXPECT_EQ (k.shine, juce::Rectangle<int> (12, 0, 76, 76));
    EXPECT_NEAR (k.pointerThickness, 3.04f, 1e-4f);
    EXPECT_NEAR (k.pointerLength, 34.2f, 1e-4f);
    EXPECT_EQ (k.pivot, juce::Point<float> (50.0f, 38.0f));

    // An odd width halves downwards for the pointer, not for the body.
    const auto odd = LumoLookAndFeel::knobGeometry (0, 0, 101, 80);
    EXPECT_FLOAT_EQ (odd.pivot.x, 50.0f);
    EXPECT_NEAR (odd.body.getX(), 50.5f - 38.0f + 0.38f, 1e-4f);
}

TEST (KnobStyle, EachAlgorithmPaintsItsOwnBodyColourAndAWhitesmokePointer)
{
    KnobLookAndFeel hall (LumoColors::algorithmColors[0]), room (LumoColors::algorithmColors[1]),
                    plate (LumoColors::algorithmColors[2]), air (LumoColors::algorithmColors[3]);

    struct Case { LumoLookAndFeel* style; juce::uint32 body, accent; };

    for (auto [style, body, accent] : { Case { &hall, 0xFF5A5A5A, 0xFFAD00D1 }, Case { &room, 0xFF5A5A5A, 0xFF00D4A8 },
                                        Case { &plate, 0xFFA99C7E, 0xFFBABAC0 }, Case { &air, 0xFF202A35, 0xFFC8C8C8 } })
    {
        // The value editor's frame.
        EXPECT_EQ (style->getAccent(), juce::Colour (accent));

        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (style);
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, 100, 100);
        slider.setValue (0.5);

        // Without the shine the body shows its plain colour.
        style->knobShine = {};
        const auto image = slider.createComponentSnapshot (slider.getLocalBounds());
        EXPECT_EQ (image.getPixelAt (30, 60), juce::Colour (body));
        // The pointer stands at 12 o'clock at mid travel, from 2 px below the top.
        EXPECT_EQ (image.getPixelAt (50, 10), juce::Colours::whitesmoke);
        slider.setLookAndFeel (nullptr);
    }
}

TEST (KnobStyle, TheLinearMarkerIsBlackAndTheSliderHasNoTrack)
{
    LumoLookAndFeel style;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&style);
    slider.setRange (0.0, 1.0);
    slider.setBounds (0, 0, 20, 176);
    slider.setValue (1.0);

    const auto image = slider.createComponentSnapshot (slider.getLocalBounds());
    // At the top of its travel the marker's middle lies 0.075 of the height down.
    const auto markerY = juce::roundToInt (176 * 0.075f);
    EXPECT_EQ (image.getPixelAt (10, markerY), juce::Colours::black);
    // Nothing else is drawn: no track.
    EXPECT_EQ (image.getPixelAt (10, 120).getAlpha(), 0);
    slider.setLookAndFeel (nullptr);
}

TEST (Meters, BarsFromTheLevels)
{
    SimpleHorizontalMeter input;
    input.setSize (6, 150);
    input.level = -30.0f;
    EXPECT_FLOAT_EQ (input.barHeight(), 75.0f);
    input.level = -60.0f;
    EXPECT_FLOAT_EQ (input.barHeight(), 0.0f);

    DuckingMeter ducking;
    ducking.setSize (18, 150);
    ducking.wetLevel = 0.0f;
    ducking.duckingGain = 0.0f;
    EXPECT_FLOAT_EQ (ducking.duckingBarHeight(), 0.0f);
    EXPECT_FLOAT_EQ (ducking.wetBarHeight(), 150.0f);

    ducking.duckingGain = -60.0f;
    EXPECT_FLOAT_EQ (ducking.duckingBarHeight(), 150.0f);
    EXPECT_FLOAT_EQ (ducking.wetBarHeight(), 0.0f);

    ducking.duckingGain = -15.0f;
    ducking.wetLevel = -30.0f;
    EXPECT_FLOAT_EQ (ducking.duckingBarHeight(), 37.5f);
    EXPECT_FLOAT_EQ (ducking.wetBarHeight(), 56.25f);

    // The input bar in a picture: 75 pixels of 0x99 white from the bottom.
    input.level = -30.0f;
    const auto image = input.createComponentSnapshot (input.getLocalBounds());
    EXPECT_GT (image.getPixelAt (3, 149).getBrightness(), 0.7f);
    EXPECT_GT (image.getPixelAt (3, 76).getBrightness(), 0.7f);
    EXPECT_LT (image.getPixelAt (3, 73).getBrightness(), 0.1f);
    EXPECT_EQ (image.getPixelAt (3, 73).getAlpha(), 0x4C);
}

TEST (HelpTexts, EveryTopicHasItsText)
{
    EXPECT_EQ (TooltipTexts::helpText (HelpTopic::previousPreset), "Select previous preset");
    EXPECT_TRUE (TooltipTexts::helpText (HelpTopic::tiltKnob).contains (juce::String::fromUTF8 (u8"\u201ctilt\u201d")));

    // The 32 topics (`nextPreset` is the last), each with a text of its own.
    std::set<juce::String> texts;

    for (int topic = 0; topic <= (int) HelpTopic::nextPreset; ++topic)
    {
        const auto text = TooltipTexts::helpText ((HelpTopic) topic);
        EXPECT_GT (text.length(), 10) << topic;
        texts.insert (text);
    }

    EXPECT_EQ (texts.size(), 32u);
    static_assert (HelpByKey<HelpTopic>::value && ! HelpByKey<std::string>::value && ! HelpByKey<const char*>::value);
}

TEST (HelpMode, ATooltipWindowExistsOnlyWhileHelpModeIsOn)
{
    EditorRig rig;
    auto& e = *rig.editor;
    EXPECT_FALSE (e.helpModeToggle.getToggleState());
    EXPECT_EQ (e.tooltipWindow, nullptr);

    // Switching on nudges the pointer down by a pixel, so that the tip of the
    // control under it shows without the user moving the mouse.
    auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    pointer.setScreenPosition ({ 300.0f, 300.0f });
    const auto before = juce::Desktop::getInstance().getMousePosition();

    click (e.helpModeToggle);
    EXPECT_TRUE (e.helpModeToggle.getToggleState());
    ASSERT_NE (e.tooltipWindow, nullptr);
    EXPECT_EQ (e.tooltipWindow->getParentComponent(), &e);
    EXPECT_EQ (juce::Desktop::getInstance().getMousePosition(), before + juce::Point<int> (0, 1));

    auto& decay = rig.surface().knob (KnobId::decay)->slider;

    click (e.helpModeToggle);
    EXPECT_FALSE (e.helpModeToggle.getToggleState());
    EXPECT_EQ (e.tooltipWindow, nullptr);
    // The texts stay set on the controls; without the window none is shown.
    EXPECT_FALSE (decay.getTooltip().isEmpty());
}

TEST (HelpMode, TheToggleShowsItsGlowWhenOnOrPressed)
{
    EditorRig rig;
    auto& toggle = rig.editor->helpModeToggle;
    auto& style = rig.editor->helpModeLookAndFeel;

    auto picture = [&] (bool on, bool down)
    {
        juce::Image image (juce::Image::ARGB, toggle.getWidth(), toggle.getHeight(), true);
        juce::Graphics g (image);
        toggle.setToggleState (on, juce::dontSendNotification);
        style.drawToggleButton (g, toggle, false, down);
        return image;
    };

    // The glow reaches the corner region that the icon never covers.
    const auto off = picture (false, false), on = picture (true, false), pressed = picture (false, true);
    const auto corner = juce::Point<int> (toggle.getWidth() / 2, 3);
    EXPECT_EQ (off.getPixelAt (corner.x, corner.y).getAlpha(), 0);
    EXPECT_GT (on.getPixelAt (corner.x, corner.y).getAlpha(), 0);

    for (int y = 0; y < toggle.getHeight(); ++y)
        for (int x = 0; x < toggle.getWidth(); ++x)
            ASSERT_EQ (on.getPixelAt (x, y), pressed.getPixelAt (x, y));

    toggle.setToggleState (false, juce::dontSendNotification);
}

TEST (HelpMode, TheLogoIsDrawnAtThirtyPercentWhiteUntilTheMouseIsOverIt)
{
    EditorRig rig;
    auto& logo = rig.editor->logoButton;
    juce::Image image (juce::Image::ARGB, logo.getWidth(), logo.getHeight(), true);
    {
        juce::Graphics g (image);
        rig.editor->helpModeLookAndFeel.drawButtonBackground (g, logo, {}, false, false);
    }

    int strongest = 0, covered = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            strongest = juce::jmax (strongest, (int) pixel.getAlpha());
            covered += pixel.getAlpha() > 0 ? 1 : 0;
        }

    EXPECT_EQ (strongest, 0x4C);
    // The mark and the name cover a good part of the button.
    EXPECT_GT (covered, image.getWidth() * image.getHeight() / 8);
}

TEST (InfoOverlay, TheLogoOpensItAndCloseHidesIt)
{
    EditorRig rig;
    auto& e = *rig.editor;
    ASSERT_NE (e.infoOverlay, nullptr);
    EXPECT_FALSE (e.infoOverlay->isVisible());
    // In front of every child but the framework's resize corner, which stays on top.
    auto children = e.getChildren();
    children.removeIf ([] (juce::Component* c) { return dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr; });
    EXPECT_EQ (children.getLast(), e.infoOverlay.get());

    for (int round = 0; round < 2; ++round)
    {
        click (e.logoButton);
        EXPECT_TRUE (e.infoOverlay->isVisible());
        click (e.infoOverlay->closeButton);
        EXPECT_FALSE (e.infoOverlay->isVisible());
    }

    EXPECT_TRUE (e.infoOverlay->infoText().startsWith ("Version & build: 1.1.9 " + InfoOverlay::architectureWord() + " Undef\n"));
}

TEST (InfoOverlay, ShowsThePluginFormatOfItsHost)
{
    const std::pair<juce::AudioProcessor::WrapperType, const char*> hosts[] {
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
        { juce::AudioProcessor::wrapperType_AudioUnit, "AU" },
        { juce::AudioProcessor::wrapperType_LV2, "LV2" },
        { juce::AudioProcessor::wrapperType_Standalone, "StdAl" },
    };

    for (const auto& [type, word] : hosts)
    {
        EditorRig rig (-1, type);
        const auto firstLine = juce::StringArray::fromLines (rig.editor->infoOverlay->infoText())[0];
        EXPECT_EQ (firstLine, "Version & build: 1.1.9 " + InfoOverlay::architectureWord() + " " + word);
    }

   #if defined (__x86_64__)
    EXPECT_EQ (InfoOverlay::architectureWord(), "x64");
   #endif

    const char* words[] { "Undef", "VST", "VST3", "AU", "AUv3", "AAX", "StdAl", "Unity", "LV2" };

    for (int type = 0; type < 9; ++type)
        EXPECT_EQ (InfoOverlay::formatWord (type), words[type]);

    EXPECT_EQ (InfoOverlay::formatWord (9), "Unknown");
    EXPECT_EQ (InfoOverlay::formatWord (-1), "Unknown");
}

TEST (Layers, NeitherFullWindowLayerTakesThePointerItself)
{
    // The control surface and the tiles' layer both cover the whole window;
    // wherever they have no control, the pointer goes through them to what
    // lies beneath, so that one move from a control of one reaches a control
    // of the other.
    EditorRig rig;
    auto& e = *rig.editor;
    auto& surface = e.mainComponent;
    auto& selector = *e.algorithmSelector;
    e.setVisible (true);   // as a host shows it; an invisible window is hit nowhere
    int onControls = 0, bare = 0;

    for (int y = 1; y < e.getHeight(); y += 4)
    {
        for (int x = 1; x < e.getWidth(); x += 4)
        {
            auto* under = e.getComponentAt (x, y);
            ASSERT_NE (under, &surface) << x << ", " << y;
            ASSERT_NE (under, &selector) << x << ", " << y;

            const auto onControl = surface.isParentOf (under) || selector.isParentOf (under);
            onControls += onControl ? 1 : 0;
            bare += under == &e.hexBackground || under == &e ? 1 : 0;
        }
    }

    // Both kinds of spot were met.
    EXPECT_GT (onControls, 1000);
    EXPECT_GT (bare, 1000);

    // The tiles' layer stays in front of the surface.
    EXPECT_LT (e.getIndexOfChildComponent (&surface), e.getIndexOfChildComponent (&selector));
}

TEST (Icons, EveryIconHasAnOutline)
{
    for (const auto* svg : { EditorResources::helpmode_svg, EditorResources::logo_svg, EditorResources::plusPres_svg,
                             EditorResources::delePres_svg, EditorResources::nextPres_svg, EditorResources::prevPres_svg })
    {
        const auto path = createPathFromSVG (svg);
        ASSERT_NE (path, nullptr);
        EXPECT_FALSE (path->isEmpty());
        EXPECT_GT (path->getBounds().getWidth(), 10.0f);
    }

    EXPECT_TRUE (createPathFromSVG (nullptr)->isEmpty());
    EXPECT_TRUE (createPathFromSVG ("")->isEmpty());
    EXPECT_TRUE (createPathFromSVG ("not svg at all")->isEmpty());
}

TEST (Images, EveryImageHasItsSize)
{
    struct Case { const char* data; int size; int width, height; };
    const Case cases[] {
        { EditorResources::KnobShine_png, EditorResources::KnobShine_pngSize, 215, 215 },
        { EditorResources::corona_png, EditorResources::corona_pngSize, 237, 237 },
        { EditorResources::Threshold_png, EditorResources::Threshold_pngSize, 68, 422 },
        { EditorResources::LumoVerb_png, EditorResources::LumoVerb_pngSize, 1600, 319 },
        { EditorResources::smallLogo_png, EditorResources::smallLogo_pngSize, 286, 330 },
        { EditorResources::lumoverbPlateLogo_png, EditorResources::lumoverbPlateLogo_pngSize, 2027, 444 },
    };

    for (const auto& c : cases)
    {
        const auto image = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST (Fonts, BoldStylesGetTheBoldFaceAndEverythingElseTheRegularOne)
{
    EditorRig rig;
    auto& fonts = *rig.editor->customFontLookAndFeel;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &fonts);

    const auto bold = fonts.boldTypeface;
    const auto regular = fonts.regularTypeface;
    ASSERT_NE (bold, nullptr);
    ASSERT_NE (regular, nullptr);
    EXPECT_NE (bold.get(), regular.get());
    EXPECT_TRUE (bold->getName().containsIgnoreCase ("Spartan"));

    EXPECT_EQ (fonts.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold)).get(), bold.get());
    EXPECT_EQ (fonts.getTypefaceForFont (juce::Font (12.0f, juce::Font::bold | juce::Font::italic)).get(), bold.get());
    EXPECT_EQ (fonts.getTypefaceForFont (juce::Font (12.0f)).get(), regular.get());
    EXPECT_EQ (fonts.getTypefaceForFont (juce::Font ("Sans", "Semibolder", 12.0f)).get(), regular.get());

    // A window's fonts resolve to the bundled faces.
    EXPECT_EQ (juce::Font (12.0f, juce::Font::bold).getTypefacePtr()->getName(), bold->getName());
}

TEST (Fonts, TheDefaultLookAndFeelLastsAsLongAsAnyWindowIsOpen)
{
    auto first = std::make_unique<EditorRig>();
    auto second = std::make_unique<EditorRig>();
    auto* shared = &*second->editor->customFontLookAndFeel;
    EXPECT_EQ (&*first->editor->customFontLookAndFeel, shared);

    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);
    second.reset();
    EXPECT_NE (dynamic_cast<LumoVerbAudioProcessorEditor::CustomFontLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), shared);
}

TEST (EditorFactory, AProcessorWithoutAnEditorFactoryOpensTheGenericEditor)
{
    // The renderer and the benchmark make processors without the editor
    // library; the plug-ins' entry points set the factory.
    const auto folder = juce::File::createTempFile ("lumoverb-factory-presets");
    {
        LumoVerbAudioProcessor plate (Edition::plate(), folder);
        std::unique_ptr<juce::AudioProcessorEditor> generic (plate.createEditor());
        EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (generic.get()), nullptr);
    }
    folder.deleteRecursively();

    EditorRig rig;
    EXPECT_NE (rig.editor, nullptr);
    EXPECT_TRUE (rig.processor->hasEditor());
}
