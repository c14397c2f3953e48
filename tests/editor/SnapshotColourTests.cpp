// Colours in a picture of the window, where they are exact.

#include "EditorFixture.h"

using lumo::test::EditorRig;

namespace
{
    juce::Colour pixel (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    // Blended colours may differ from Colour's own blending by a rounding step.
    ::testing::AssertionResult closeTo (juce::Colour actual, juce::Colour expected)
    {
        const auto d = std::abs (actual.getRed() - expected.getRed()) + std::abs (actual.getGreen() - expected.getGreen())
                     + std::abs (actual.getBlue() - expected.getBlue());

        if (d <= 6)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);
    }
}

TEST (EditorSnapshot, CellsTilesAndTheDuckingMeterShowTheirPaletteColours)
{
    for (int algorithm = 0; algorithm < 4; ++algorithm)
    {
        EditorRig rig ((algorithm + 1) % 4);
        auto& manager = rig.manager();
        rig.editor->algorithmSelector->tiles()[(size_t) algorithm]->button.triggerClick();
        lumo::test::pumpMessages();
        lumo::test::finishColourWave (manager);

        for (auto* tile : rig.editor->algorithmSelector->tiles())
            for (int frame = 0; frame < 20 && tile->isTimerRunning(); ++frame)
                tile->timerCallback();

        // A steady wet level and no ducking, as the meter timer would set them.
        auto& surface = rig.surface();
        surface.stopTimer();
        surface.duckingMeter->wetLevel = -20.0f;
        surface.duckingMeter->duckingGain = 0.0f;

        const auto image = rig.editor->createComponentSnapshot (rig.editor->getLocalBounds());
        auto& colours = manager.algorithmColors[(size_t) algorithm];

        // Cell (9, 4), under the meters, holds no control: its palette colour, untouched by the gradient.
        EXPECT_EQ (pixel (image, 905, 385), colours.ducking) << "algorithm " << algorithm;
        // Cell (1, 5) at the bottom left, a "background" cell beside the help toggle.
        EXPECT_EQ (pixel (image, 80, 425), colours.background) << "algorithm " << algorithm;

        // The selected tile, raised: its fill starts in the "ducking" colour at the upper left.
        const auto tile = rig.editor->algorithmSelector->tiles()[(size_t) algorithm]->getBounds();
        EXPECT_EQ (pixel (image, tile.getX() + 10, tile.getY() + 35), colours.ducking) << "algorithm " << algorithm;
        // A tile at rest is the dormant white over the cell behind it.
        const auto other = rig.editor->algorithmSelector->tiles()[(size_t) ((algorithm + 2) % 4)]->getBounds();
        const auto behind = manager.grids[(size_t) algorithm].at ({ 3 + (algorithm + 2) % 4, 5 });
        EXPECT_TRUE (closeTo (pixel (image, other.getX() + 20, other.getY() + 42), behind.overlaidWith (juce::Colour (0x4CFFFFFF))))
            << "algorithm " << algorithm;

        // The ducking meter's wet bar after the wave: the algorithm's "shape" colour.
        const auto meter = surface.duckingMeter->getBounds();
        EXPECT_EQ (pixel (image, meter.getCentreX(), meter.getBottom() - 5), colours.shape) << "algorithm " << algorithm;
        // Above the wet bar the meter's background over the cell's colour.
        EXPECT_TRUE (closeTo (pixel (image, meter.getCentreX(), meter.getY() + 15),
                              manager.grids[(size_t) algorithm].at ({ 9, 3 }).overlaidWith (juce::Colour (0x4CFFFFFF))));
    }
}
