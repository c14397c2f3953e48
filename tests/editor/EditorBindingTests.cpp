// The controls and their parameters, both ways; the tiles and preset loads.

#include "EditorFixture.h"

#include <functional>
#include <set>
#include <thread>
#include <vector>

using lumo::test::EditorRig;
using lumo::test::valueBoxOf;
using lumo::test::click;
using lumo::test::pumpMessages;

namespace
{
    // What a host sees of its parameters: values and gestures.
    struct HostListener : public juce::AudioProcessorListener
    {
        // Only parameter indices are recorded, in order, so tests can count values set and
        // gestures begun or ended for each parameter.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ended.push_back (index); }

        std::vector<int> changed, begun, ended;
    };

    // This builds a synthetic mouse event at `at`, aimed at component c itself, carrying the
    // left-button modifier when `down` is true. It is used to drive a control's mouse handlers
    // directly, without a real pointer.
    juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, bool down)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at,
                 down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false };
    }

    // This pairs a knob's visible label with the parameter ID it should be bound to.
    struct KnobCase { const char* label; const char* parameterId; };

    // Every knob and its parameter with the Hall selected.
    const KnobCase hallKnobs[] {
        { "Mix", "mix" }, { "Decay", "decay" }, { "Frequency", "dampingFreq_hall" }, { "PreDelay", "predelayMs" },
        { "Intensity", "dampingIntensity" }, { "Diffusion", "diffusion" }, { "Size", "size" },
        { "Rate", "modulationFrequency" }, { "Depth", "modulationWidth" }, { "Low Cut", "lowCut" },
        { "High Cut", "highCut" }, { "Tilt", "tilt" }, { "Speed", "duckingSpeed" },
    };

    // A slider is found by its knob's label text. The threshold slider is not among the placed
    // knobs, so it is matched by name. Any other label gives nullptr, which the callers assert
    // against.
    juce::Slider* sliderLabelled (MainComponent& surface, const juce::String& label)
    {
        for (const auto& placed : surface.knobsWithCells())
            if (placed.knob->label.getText() == label)
                return &placed.knob->slider;

        return label == "Threshold" ? &surface.duckingThresholdSlider : nullptr;
    }
}

TEST (EditorBindings, EveryControlFollowsItsParameterAndWritesIt)
{
    EditorRig rig;
    // The threshold slider is added to the Hall knobs so that it gets the same two-way checks.
    auto cases = std::vector<KnobCase> (std::begin (hallKnobs), std::end (hallKnobs));
    cases.push_back ({ "Threshold", "duckingAmount" });

    for (const auto& c : cases)
    {
        auto* slider = sliderLabelled (rig.surface(), c.label);
        ASSERT_NE (slider, nullptr) << c.label;
        auto& parameter = rig.parameter (c.parameterId);

        // A host moves the parameter: the control follows.
        for (const auto normalised : { 0.2f, 0.85f })
        {
            // The parameter is set from the host side at two normalised values. The slider's
            // value, converted back to 0..1, must match it.
            parameter.setValueNotifyingHost (normalised);
            EXPECT_NEAR (parameter.convertTo0to1 ((float) slider->getValue()), parameter.getValue(), 1e-3f) << c.label;
        }

        // The control moves: the parameter follows.
        const auto target = parameter.convertFrom0to1 (0.4f);
        slider->setValue (target, juce::sendNotificationSync);
        EXPECT_NEAR (parameter.getValue(), parameter.convertTo0to1 ((float) slider->getValue()), 1e-3f) << c.label;
        // The wider tolerance allows for the parameter snapping to its steps, so the value lands
        // near 0.4 rather than on it.
        EXPECT_NEAR (parameter.getValue(), 0.4f, 0.02f) << c.label;
    }
}

TEST (EditorBindings, EveryKnobIsTheOneItsRowDescribes)
{
    // The surface finds a knob by its row; each row makes one knob, on its own cell.
    EditorRig rig;
    std::set<lumo::LumoPoint> cells;

    for (size_t index = 0; index < knobTable().size(); ++index)
    {
        const auto& row = knobTable()[index];
        // Each table row's id equals its position in the table, so the surface can index knobs by
        // id.
        EXPECT_EQ ((size_t) row.id, index) << row.name;
        EXPECT_EQ (rig.surface().knob (row.id)->getName(), row.name);
        // Inserting into a set fails on a duplicate, which catches two rows claiming the same
        // cell.
        EXPECT_TRUE (cells.insert (row.cell).second) << row.name << " shares its cell";
    }

    // The surface places exactly one knob per table row.
    EXPECT_EQ (rig.surface().knobsWithCells().size(), knobTable().size());
}

TEST (EditorBindings, EveryKnobShowsTheUnitOfItsParameter)
{
    // The units come with the parameters; the knobs show what they are bound to.
    EditorRig rig;
    // Unitless parameters have an empty suffix. Every other suffix starts with a space, so a value
    // reads like "20 ms".
    const std::pair<const char*, const char*> units[] {
        { "Mix", " %" }, { "Decay", "" }, { "Frequency", " Hz" }, { "PreDelay", " ms" }, { "Intensity", " %" },
        { "Diffusion", " %" }, { "Size", " m" }, { "Rate", " Hz" }, { "Depth", " %" }, { "Low Cut", " Hz" },
        { "High Cut", " Hz" }, { "Tilt", "" }, { "Speed", " %" },
    };

    for (const auto& [label, unit] : units)
    {
        auto* slider = sliderLabelled (rig.surface(), label);
        ASSERT_NE (slider, nullptr) << label;
        EXPECT_EQ (slider->getTextValueSuffix(), juce::String (unit)) << label;
    }

    auto& preDelay = rig.surface().knob (KnobId::preDelay)->slider;
    preDelay.setValue (20.0, juce::sendNotificationSync);
    ASSERT_NE (valueBoxOf (preDelay), nullptr);
    // A whole-millisecond value is shown without decimals and is followed by the parameter's
    // suffix.
    EXPECT_EQ (valueBoxOf (preDelay)->getText(), "20 ms");
}

TEST (EditorBindings, AutomationFromTheAudioThreadReachesTheKnob)
{
    EditorRig rig;
    auto& parameter = rig.parameter ("tilt");

    // The value is set from a thread other than the message thread, as host automation would be.
    std::thread audio ([&] { parameter.setValueNotifyingHost (0.9f); });
    audio.join();
    // The knob follows only after the message loop has run, because the change has to reach the
    // message thread first.
    pumpMessages (20);

    EXPECT_NEAR (parameter.convertTo0to1 ((float) rig.surface().knob (KnobId::tilt)->slider.getValue()), 0.9f, 1e-3f);
}

TEST (EditorBindings, ADragAndATypedValueAreOneGestureEachForTheHost)
{
    EditorRig rig;
    HostListener host;
    rig.processor->addListener (&host);

    auto& decay = rig.surface().knob (KnobId::decay)->slider;
    const auto index = rig.parameter ("decay").getParameterIndex();
    const auto before = rig.parameter ("decay").getValue();
    const auto centre = decay.getLocalBounds().getCentre().toFloat();

    // The drag goes 60 pixels upward from the knob's centre, which should raise the decay.
    decay.mouseDown (mouseEvent (decay, centre, true));
    decay.mouseDrag (mouseEvent (decay, centre.translated (0.0f, -60.0f), true));
    decay.mouseUp (mouseEvent (decay, centre.translated (0.0f, -60.0f), false));

    EXPECT_GT (rig.parameter ("decay").getValue(), before);
    // The whole drag forms a single begin/end gesture pair on the decay parameter, while several
    // value changes may be sent within it.
    EXPECT_EQ (host.begun, std::vector<int> { index });
    EXPECT_EQ (host.ended, std::vector<int> { index });
    EXPECT_FALSE (host.changed.empty());

    // Typed into the value box under the knob.
    host = {};
    auto* box = valueBoxOf (rig.surface().knob (KnobId::mix)->slider);
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isEditable());
    // In the value box, the mix shows as a percentage, so typing "75" lands on the plain value
    // 0.75.
    box->setText ("75", juce::sendNotificationSync);

    const auto mixIndex = rig.parameter ("mix").getParameterIndex();
    EXPECT_NEAR (rig.parameter ("mix").getValue(), rig.parameter ("mix").convertTo0to1 (0.75f), 1e-3f);
    // The typed value also reaches the host wrapped in one gesture.
    EXPECT_EQ (host.begun, std::vector<int> { mixIndex });
    EXPECT_EQ (host.ended, std::vector<int> { mixIndex });

    rig.processor->removeListener (&host);
}

TEST (EditorBindings, TheThresholdSliderDragsFromWhereItStarts)
{
    EditorRig rig;
    auto& slider = rig.surface().duckingThresholdSlider;
    EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_FALSE (slider.getSliderSnapsToMousePosition());

    // A click far from the marker does not jump the value there.
    const auto before = slider.getValue();
    // The click lands 5 pixels above the bottom of the vertical slider, far from where the value's
    // marker sits.
    const juce::Point<float> low (10.0f, (float) slider.getHeight() - 5.0f);
    slider.mouseDown (mouseEvent (slider, low, true));
    slider.mouseUp (mouseEvent (slider, low, false));
    // Since the slider does not snap to the mouse, a click without a drag leaves the value exactly
    // as it was.
    EXPECT_DOUBLE_EQ (slider.getValue(), before);
}

TEST (EditorBindings, EveryControlHasAnAccessibleTitle)
{
    EditorRig rig;
    auto& s = rig.surface();

    for (const auto& c : hallKnobs)
    {
        auto* slider = sliderLabelled (s, c.label);
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->getTitle(), juce::String (c.label));
    }

    EXPECT_EQ (s.duckingThresholdSlider.getTitle(), "Threshold");
    EXPECT_EQ (s.duckingMeter->getTitle(), "Ducking meter");
    EXPECT_EQ (s.inputMeter.getTitle(), "Input level");
    EXPECT_EQ (rig.editor->helpModeToggle.getTitle(), "Help mode");
    EXPECT_FALSE (rig.editor->logoButton.getTitle().isEmpty());

    // The tile titles are listed in algorithm order, indices 0 to 3.
    const char* tiles[] { "Hall", "Room", "Plate", "Air" };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rig.tile (i).button.getTitle(), tiles[i]);

    // Plate renames the shape knob, and its title with it.
    click (rig.tile (2).button);
    // Selecting Plate relabels the diffusion knob, and its accessible title follows the label.
    EXPECT_EQ (s.knob (KnobId::diffusion)->slider.getTitle(), "Character");
}

TEST (EditorBindings, HelpTextsAreSetOnTheirControls)
{
    EditorRig rig;
    auto& s = rig.surface();

    struct Case { juce::SettableTooltipClient* client; HelpTopic topic; const char* what; };
    const Case cases[] {
        { &s.knob (KnobId::decay)->slider, HelpTopic::decayKnob, "decay knob" },
        { &s.knob (KnobId::mix)->slider, HelpTopic::mixKnob, "mix knob" },
        { &s.knob (KnobId::tilt)->slider, HelpTopic::tiltKnob, "tilt knob" },
        { &s.knob (KnobId::size)->slider, HelpTopic::sizeKnobRooms, "size knob" },
        { &s.duckingThresholdSlider, HelpTopic::duckingThresholdSlider, "threshold slider" },
        { s.duckingMeter.get(), HelpTopic::duckingMeter, "ducking meter" },
        { &s.toneLabel, HelpTopic::toneLabel, "tone heading" },
        { &s.duckingLabel, HelpTopic::duckingLabel, "ducking heading" },
        { &rig.editor->helpModeToggle, HelpTopic::helpModeButton, "help toggle" },
        { &rig.tile (3).button, HelpTopic::airPanel, "Air tile" },
    };

    for (const auto& c : cases)
    {
        // Each topic must have non-empty text, so a match below cannot pass merely because both
        // sides are empty.
        EXPECT_FALSE (TooltipTexts::helpText (c.topic).isEmpty()) << c.what;
        EXPECT_EQ (c.client->getTooltip(), TooltipTexts::helpText (c.topic)) << c.what;
    }
}

TEST (EditorTiles, SelectingATileSetsTheAlgorithmAndRebindsTheShapeAndDampingKnobs)
{
    EditorRig rig;
    auto& s = rig.surface();

    struct Case { int tile; const char* diffusionLabel; const char* suffix; const char* diffusionId; const char* dampingId; HelpTopic sizeHelp; };
    // The cases start on Plate and end on Hall, so each case switches away from the previous one.
    // Only Plate renames the shape knob, drops its suffix and uses the plate size help.
    const Case cases[] {
        { 2, "Character", "",   "character", "dampingFreq_plate",    HelpTopic::sizeKnobPlate },
        { 1, "Diffusion", " %", "diffusion", "dampingFreq_room_tl",  HelpTopic::sizeKnobRooms },
        { 3, "Diffusion", " %", "diffusion", "dampingFreq_ambience", HelpTopic::sizeKnobRooms },
        { 0, "Diffusion", " %", "diffusion", "dampingFreq_hall",     HelpTopic::sizeKnobRooms },
    };

    for (const auto& c : cases)
    {
        click (rig.tile (c.tile).button);

        // The tile index is written to the algorithm parameter as its raw value.
        EXPECT_EQ ((int) rig.raw ("algorithm"), c.tile);
        EXPECT_TRUE (rig.tile (c.tile).selected);

        // Exactly one tile is selected at any time.
        for (int other = 0; other < 4; ++other)
            if (other != c.tile)
            {
                EXPECT_FALSE (rig.tile (other).selected);
            }

        EXPECT_EQ (s.knob (KnobId::diffusion)->label.getText(), c.diffusionLabel);
        EXPECT_EQ (s.knob (KnobId::diffusion)->slider.getTextValueSuffix(), c.suffix);
        EXPECT_EQ (s.knob (KnobId::size)->slider.getTooltip(), s.helpText (c.sizeHelp));
        EXPECT_EQ (s.knob (KnobId::diffusion)->slider.getTooltip(), s.helpText (c.tile == 2 ? HelpTopic::characterKnob : HelpTopic::diffusionKnob));
        EXPECT_EQ ((int) s.currentAlgorithm, c.tile);

        // The knobs now move the new parameters.
        s.knob (KnobId::diffusion)->slider.setValue (s.knob (KnobId::diffusion)->slider.getMinimum(), juce::sendNotificationSync);
        // At the slider's minimum, the new algorithm's shape parameter reads 0 normalised. This
        // shows the knob is now bound to that parameter and not to the previous one.
        EXPECT_NEAR (rig.parameter (c.diffusionId).getValue(), 0.0f, 1e-6f) << c.diffusionId;
        s.knob (KnobId::dampingFrequency)->slider.setValue (s.knob (KnobId::dampingFrequency)->slider.getMaximum(), juce::sendNotificationSync);
        // At the maximum, the algorithm's own damping parameter reads 1 normalised.
        EXPECT_NEAR (rig.parameter (c.dampingId).getValue(), 1.0f, 1e-6f) << c.dampingId;

        // The colour wave starts from the tile's cell.
        EXPECT_TRUE (rig.manager().isTimerRunning());
        EXPECT_EQ ((int) rig.manager().targetAlgorithm, c.tile);
        // The wave is finished so that the next case starts from a settled state.
        lumo::test::finishColourWave (rig.manager());
    }
}

TEST (EditorTiles, TheDampingFrequencyKnobKeepsItsPositionAcrossAlgorithms)
{
    EditorRig rig;
    // The Hall damping is set at 30 % of its range, and that normalised position is what the knob
    // should keep.
    rig.parameter ("dampingFreq_hall").setValueNotifyingHost (0.3f);
    const auto position = rig.parameter ("dampingFreq_hall").getValue();

    for (const auto& [tile, id] : { std::pair { 1, "dampingFreq_room_tl" }, { 2, "dampingFreq_plate" }, { 3, "dampingFreq_ambience" }, { 0, "dampingFreq_hall" } })
    {
        click (rig.tile (tile).button);
        // Within the parameter's 10 Hz steps.
        EXPECT_NEAR (rig.parameter (id).getValue(), position, 0.003f) << id;
        auto& knob = rig.surface().knob (KnobId::dampingFrequency)->slider;
        // The knob shows the new parameter's value, not a value left over from the previous
        // parameter.
        EXPECT_NEAR (rig.parameter (id).convertTo0to1 ((float) knob.getValue()), rig.parameter (id).getValue(), 1e-4f) << id;
    }
}

TEST (EditorTiles, CarryingTheDampingKnobRoundTheAlgorithmsBringsBackTheSameValue)
{
    // The IDs are indexed by tile, so ids[tile] is the damping parameter of the algorithm that
    // tile selects.
    const char* const ids[] { "dampingFreq_hall", "dampingFreq_room_tl", "dampingFreq_plate", "dampingFreq_ambience" };

    struct Case { float hallHz; std::vector<int> tiles; };
    // Each case sets a Hall frequency and then walks the tiles in a given order, including the
    // range ends of 20 Hz and 22 kHz and repeated loops.
    const Case cases[] {
        { 8000.0f, { 1, 3, 0 } },
        { 8000.0f, { 1, 3, 0, 1, 3, 0, 2, 1, 0 } },
        { 4000.0f, { 2, 3, 1, 0, 3, 2, 0 } },
        { 1230.0f, { 3, 1, 2, 3, 1, 0 } },
        { 20.0f, { 1, 2, 3, 0 } },
        { 22000.0f, { 3, 2, 1, 0 } },
        { 15770.0f, { 1, 3, 1, 3, 1, 3, 0 } },
    };

    for (const auto& c : cases)
    {
        EditorRig rig (0);
        rig.setPlain ("dampingFreq_hall", c.hallHz);
        // The raw Hall value is kept so that the return to Hall can be compared exactly, not just
        // within a step.
        const auto hallValue = rig.raw ("dampingFreq_hall");
        const auto position = rig.parameter ("dampingFreq_hall").getValue();

        for (auto tile : c.tiles)
        {
            click (rig.tile (tile).button);
            const auto& id = ids[tile];

            // Every algorithm shows the knob where it was, within its 10 Hz steps ...
            EXPECT_NEAR (rig.parameter (id).getValue(), position, 0.003f) << id << " from " << c.hallHz;

            // ... and the Hall comes back to exactly its value.
            if (tile == 0)
            {
                // However many times the position is carried and rounded to other algorithms'
                // steps, returning to Hall restores the original raw value.
                EXPECT_EQ (rig.raw ("dampingFreq_hall"), hallValue) << "from " << c.hallHz;
            }
        }
    }

    // A move of the knob on the way starts a new carry from there.
    EditorRig rig (0);
    rig.setPlain ("dampingFreq_hall", 8000.0f);
    click (rig.tile (1).button);
    // A new value set on the Room parameter becomes the starting point for any carry that follows.
    rig.setPlain ("dampingFreq_room_tl", 3000.0f);
    const auto roomPosition = rig.parameter ("dampingFreq_room_tl").getValue();
    click (rig.tile (3).button);
    click (rig.tile (0).button);
    // Hall now takes the Room's new position, not its own earlier 8000 Hz.
    EXPECT_NEAR (rig.parameter ("dampingFreq_hall").getValue(), roomPosition, 0.003f);
    click (rig.tile (1).button);
    // Coming back to Room restores the value set there exactly.
    EXPECT_EQ (rig.raw ("dampingFreq_room_tl"), 3000.0f);
}

TEST (EditorTiles, ClickingTheSelectedTileAgainRunsTheWaveAndSetsTheAlgorithmAgain)
{
    EditorRig rig;
    HostListener host;
    rig.processor->addListener (&host);
    const auto algorithmIndex = rig.parameter ("algorithm").getParameterIndex();

    // Hall is already selected when the rig opens, so this click is a repeat.
    click (rig.tile (0).button);
    EXPECT_TRUE (rig.manager().isTimerRunning());
    EXPECT_TRUE (rig.tile (0).selected);
    // The repeated click still writes the algorithm, as one gesture.
    EXPECT_EQ (std::count (host.begun.begin(), host.begun.end(), algorithmIndex), 1);
    rig.processor->removeListener (&host);
}

TEST (EditorTiles, HoveringRaisesATileStepByStepAndLeavingLowersIt)
{
    EditorRig rig;
    auto& tile = rig.tile (1);
    ASSERT_FALSE (tile.selected);
    // An unselected tile rests at an offset of 0.14 and has no hover yet.
    EXPECT_FLOAT_EQ (tile.currentOffset, 0.14f);

    tile.mouseEnter (mouseEvent (tile.button, {}, false));
    // Entering the tile starts a 30 ms animation timer.
    EXPECT_EQ (tile.getTimerInterval(), 30);

    std::vector<float> offsets;

    // The timer is driven by hand for up to ten frames, stopping once the tile stops its own
    // timer.
    for (int frame = 0; frame < 10 && tile.isTimerRunning(); ++frame)
    {
        tile.timerCallback();
        offsets.push_back (tile.currentOffset);
    }

    ASSERT_GE (offsets.size(), 6u);
    // Each frame moves the offset by a sixth of 0.14 toward zero: 0.14 - 0.0233 after the first
    // frame, 0.14 - 0.0467 after the second.
    EXPECT_NEAR (offsets[0], 0.14f - 0.14f / 6.0f, 1e-5f);
    EXPECT_NEAR (offsets[1], 0.14f - 2.0f * 0.14f / 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ (tile.currentOffset, 0.0f);
    // The tile reaches 0 within six to eight frames and then stops its timer.
    EXPECT_LE (offsets.size(), 8u);

    tile.mouseExit (mouseEvent (tile.button, {}, false));

    for (int frame = 0; frame < 10 && tile.isTimerRunning(); ++frame)
        tile.timerCallback();

    // Leaving the tile runs the same animation back to the resting offset.
    EXPECT_FLOAT_EQ (tile.currentOffset, 0.14f);

    // The selected tile stays up when the mouse leaves.
    auto& hall = rig.tile (0);
    ASSERT_TRUE (hall.selected);
    hall.mouseExit (mouseEvent (hall.button, {}, false));
    // The selected tile does not start a timer on exit and stays fully raised at 0.
    EXPECT_FALSE (hall.isTimerRunning());
    EXPECT_FLOAT_EQ (hall.currentOffset, 0.0f);
}

TEST (EditorOpening, TheStoredAlgorithmSelectsItsTileGridAndKnobStyle)
{
    // The rig opens with Plate as the stored algorithm.
    EditorRig rig (2);
    auto& e = *rig.editor;

    EXPECT_TRUE (rig.tile (2).selected);
    EXPECT_FLOAT_EQ (rig.tile (2).currentOffset, 0.0f);
    EXPECT_FALSE (rig.tile (0).selected);
    EXPECT_EQ (e.hexBackground.colorGrid.grid, rig.manager().grids[2].grid);
    EXPECT_EQ (&rig.surface().getLookAndFeel(), &rig.manager().knobStyles[2]);
    EXPECT_EQ (&rig.surface().knob (KnobId::tilt)->slider.getLookAndFeel(), &rig.manager().knobStyles[2]);
    EXPECT_EQ (rig.surface().duckingMeter->barColour, juce::Colour (0xff69698a));
    EXPECT_EQ (rig.surface().knob (KnobId::diffusion)->label.getText(), "Character");
    // Opening applies the grid and styles at once, without starting a wave.
    EXPECT_FALSE (rig.manager().isTimerRunning());
    EXPECT_EQ ((int) rig.raw ("algorithm"), 2);
}

TEST (EditorPresets, ALoadedPresetBringsTilesWaveAndKnobsInLine)
{
    EditorRig rig;
    auto& presets = rig.processor->getPresetManager();

    // A preset of the Air with its own damping frequency.
    click (rig.tile (3).button);
    lumo::test::finishColourWave (rig.manager());
    rig.parameter ("dampingFreq_ambience").setValueNotifyingHost (0.8f);
    // The preset is saved with ambience selected and its damping at 0.8.
    ASSERT_TRUE (presets.saveUserPreset ("Airy"));

    click (rig.tile (1).button);
    lumo::test::finishColourWave (rig.manager());
    // After switching to Room, the ambience damping is moved away from the saved value so the load
    // can be told apart.
    rig.parameter ("dampingFreq_ambience").setValueNotifyingHost (0.1f);

    // Chosen in the preset bar's list, as a user does (from "None", since a
    // list sends nothing when its selected entry is chosen again).
    auto& bar = rig.editor->presetPanel;
    // The current preset is cleared, so the list does not already show "Airy" and choosing it
    // triggers a change.
    presets.currentPreset = juce::String();
    bar.loadPresetList();
    ASSERT_EQ (bar.presetList.getItemText (0), "Airy");
    bar.presetList.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (presets.currentPreset.toString(), "Airy");
    // Pending change messages are delivered now, which is how the editor learns that the preset
    // has loaded.
    bar.dispatchPendingMessages();

    EXPECT_TRUE (rig.tile (3).selected);
    EXPECT_FLOAT_EQ (rig.tile (3).currentOffset, 0.0f);

    for (int other : { 0, 1, 2 })
    {
        EXPECT_FALSE (rig.tile (other).selected);
        // Unselected tiles head back to their resting offset.
        EXPECT_FLOAT_EQ (rig.tile (other).targetOffset, rig.tile (other).restingOffset);
    }

    EXPECT_TRUE (rig.manager().isTimerRunning());
    EXPECT_EQ (rig.manager().targetAlgorithm, ReverbAlgorithm::ambience);
    // The wave starts from the Air tile's cell, (6,5).
    EXPECT_EQ (rig.manager().frontier, (std::set<lumo::LumoPoint> { { 6, 5 } }));
    EXPECT_EQ (rig.surface().currentAlgorithm, ReverbAlgorithm::ambience);

    // The preset's value, not the position carried over from the Room.
    EXPECT_NEAR (rig.parameter ("dampingFreq_ambience").getValue(), 0.8f, 0.003f);
    auto& knob = rig.surface().knob (KnobId::dampingFrequency)->slider;
    EXPECT_NEAR (rig.parameter ("dampingFreq_ambience").convertTo0to1 ((float) knob.getValue()), 0.8f, 0.003f);
}

TEST (EditorPresets, ChangeMessagesFromElsewhereAreIgnored)
{
    // Handled as a preset load, it would start a colour wave.
    EditorRig rig;
    ASSERT_FALSE (rig.manager().isTimerRunning());

    // This broadcaster is not the preset bar. If the editor acted on its message, the wave would
    // start.
    juce::ChangeBroadcaster stranger;
    stranger.addChangeListener (rig.editor.get());
    stranger.sendSynchronousChangeMessage();
    stranger.removeChangeListener (rig.editor.get());

    EXPECT_TRUE (rig.tile (0).selected);
    EXPECT_FALSE (rig.manager().isTimerRunning());

    // The same message from the preset bar does start it.
    rig.editor->presetPanel.sendSynchronousChangeMessage();
    EXPECT_TRUE (rig.manager().isTimerRunning());
}

TEST (EditorMeters, FollowTheProcessorsMeterValues)
{
    for (const auto stereo : { true, false })
    {
        EditorRig rig;
        auto& p = *rig.processor;
        // The same bus layout is applied to input and output, either stereo or mono.
        const auto set = stereo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (p.setBusesLayout (layout));

        // Ducking is set so that the ducking gain has something to show.
        rig.setPlain ("duckingAmount", 0.3f);
        p.prepareToPlay (48000.0, 512);

        // Loud on the right only, so that the left-only reading of mono shows.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // The fixed seed makes the noise the same on every run.
        juce::Random random (7);

        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                // The left channel is 90 times quieter than the right, roughly 39 dB lower.
                buffer.setSample (0, i, 0.01f * (random.nextFloat() - 0.5f));
                buffer.setSample (1, i, 0.9f * (random.nextFloat() - 0.5f));
            }

            // The view covers only the layout's channels. In mono it sees just the quiet left
            // channel, even though the buffer holds two.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), set.size(), 512);
            p.processBlock (view, midi);
        }

        auto& s = rig.surface();
        // The surface refreshes its meters every 41 ms, and one callback is run by hand.
        EXPECT_EQ (s.getTimerInterval(), 41);
        s.timerCallback();

        // In stereo, the meters show the louder of the two channels. In mono they show channel 0.
        const auto expectedInput = stereo ? juce::jmax (p.getInputLevelDb (0), p.getInputLevelDb (1)) : p.getInputLevelDb (0);
        const auto expectedWet = stereo ? juce::jmax (p.getWetLevelDb (0), p.getWetLevelDb (1)) : p.getWetLevelDb (0);
        EXPECT_FLOAT_EQ (s.inputMeter.level, expectedInput);
        EXPECT_FLOAT_EQ (s.duckingMeter->wetLevel, expectedWet);
        EXPECT_FLOAT_EQ (s.duckingMeter->duckingGain, p.getDuckingGainDb (0));
        EXPECT_GT (s.inputMeter.level, -60.0f);

        if (stereo)
        {
            // In stereo, the loud right channel must lift the reading well above the left
            // channel's level.
            EXPECT_GT (s.inputMeter.level, p.getInputLevelDb (0) + 10.0f);
        }

        p.releaseResources();
    }
}

TEST (EditorMeters, ShowSilenceUntilAudioHasRun)
{
    // Pixels of a meter that belong to its bar (the background is faint, the rim black).
    auto barPixels = [] (juce::Component& meter, std::function<bool (juce::Colour)> isBar)
    {
        // A snapshot of the meter is taken, and the pixels matching the predicate are counted.
        const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), false);
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (isBar (image.getPixelAt (x, y)))
                    ++count;

        return count;
    };

    // The check runs for both editions, each in its own rig.
    for (const auto& edition : { &Edition::full(), &Edition::plate() })
    {
        EditorRig rig (-1, juce::AudioProcessor::wrapperType_Undefined, *edition);
        auto& s = rig.surface();

        // The input bar is white at 0x99 over the dark trough; the wet bar is opaque, in the meter's bar colour.
        const auto inputBar = [] (juce::Colour c) { return c.getAlpha() > 0x80 && c.getBrightness() > 0.7f; };
        const auto wetBar = [&s] (juce::Colour c)
        {
            const auto bar = s.duckingMeter->barColour;
            return c.getAlpha() > 0xC0 && std::abs (c.getRed() - bar.getRed()) + std::abs (c.getGreen() - bar.getGreen())
                                              + std::abs (c.getBlue() - bar.getBlue()) < 30;
        };

        // No audio at all (a standalone without a device), then prepared but not run.
        for (int stage = 0; stage < 2; ++stage)
        {
            SCOPED_TRACE (std::string (edition->plateOnly ? "plate edition" : "full edition") + (stage == 0 ? ", no audio" : ", prepared"));
            s.timerCallback();

            // Without processed audio, both levels sit exactly at the floor, and no bar pixel is
            // drawn.
            EXPECT_EQ (s.inputMeter.level, s.meterFloorDb);
            EXPECT_EQ (s.duckingMeter->wetLevel, s.meterFloorDb);
            EXPECT_EQ (s.duckingMeter->duckingGain, 0.0f) << "and no ducking";
            EXPECT_EQ (barPixels (s.inputMeter, inputBar), 0);
            EXPECT_EQ (barPixels (*s.duckingMeter, wetBar), 0);

            // This prepares the processor for stage 1. On the second pass it simply prepares
            // again.
            rig.processor->prepareToPlay (48000.0, 512);
        }

        // Once audio runs, the level shows.
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 8; ++block)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (block * 512 + i)));

            rig.processor->processBlock (buffer, midi);
        }

        s.timerCallback();
        EXPECT_GT (s.inputMeter.level, -10.0f);
        EXPECT_GT (barPixels (s.inputMeter, inputBar), 0);
        rig.processor->releaseResources();
    }
}

TEST (EditorTiles, AnAlgorithmAutomatedByTheHostBringsTheWindowInLineWithoutWritingParameters)
{
    EditorRig rig;
    HostListener host;
    rig.processor->addListener (&host);
    auto& algorithm = rig.parameter ("algorithm");
    // The Plate damping is noted, so it can be shown later that nothing was written to it.
    const auto damping = rig.parameter ("dampingFreq_plate").getValue();

    // From the host's automation thread.
    std::thread automation ([&] { algorithm.setValueNotifyingHost (2.0f / 3.0f); });
    automation.join();
    // The message loop is pumped so the editor can react to the change on the message thread.
    pumpMessages (5);

    EXPECT_TRUE (rig.tile (2).selected);
    EXPECT_FALSE (rig.tile (0).selected);
    EXPECT_EQ (rig.manager().targetAlgorithm, ReverbAlgorithm::plate);
    EXPECT_EQ (rig.surface().knob (KnobId::diffusion)->label.getText(), "Character");
    EXPECT_EQ (rig.surface().currentAlgorithm, ReverbAlgorithm::plate);

    // The knobs move the Plate's parameters now.
    rig.surface().knob (KnobId::diffusion)->slider.setValue (rig.surface().knob (KnobId::diffusion)->slider.getMaximum(), juce::sendNotificationSync);
    EXPECT_NEAR (rig.parameter ("character").getValue(), 1.0f, 1e-6f);

    // Only the host's own change and the knob move reached the host: nothing
    // was written back for the algorithm or the damping.
    EXPECT_EQ (std::count (host.changed.begin(), host.changed.end(), algorithm.getParameterIndex()), 1);
    EXPECT_FLOAT_EQ (rig.parameter ("dampingFreq_plate").getValue(), damping);
    rig.processor->removeListener (&host);

    // The editor's own tile click is not taken for a change from elsewhere.
    click (rig.tile (1).button);
    EXPECT_EQ (rig.surface().currentAlgorithm, ReverbAlgorithm::room);
    EXPECT_TRUE (rig.tile (1).selected);
}

TEST (EditorTiles, EachWayToAnAlgorithmTellsTheHostWhatItChanges)
{
    // Opening the window and a click write `algorithm` and carry the damping
    // knob onto the algorithm's own damping parameter, each as one gesture; a
    // preset load writes `algorithm` alone; the host's own change nothing.
    struct Case { const char* way; std::function<void (EditorRig&)> act; std::vector<juce::String> gestures; };
    // Each case gives the parameters expected to receive a gesture, in order: opening and a click
    // touch the algorithm and the current algorithm's damping, a preset load touches only the
    // algorithm, and a host change touches neither.
    const Case cases[] {
        { "opening", [] (EditorRig& rig) { rig.openEditor(); }, { "algorithm", "dampingFreq_hall" } },
        { "tile", [] (EditorRig& rig) { click (rig.tile (3).button); }, { "algorithm", "dampingFreq_ambience" } },
        { "preset", [] (EditorRig& rig) { rig.setPlain ("algorithm", 1.0f); rig.editor->presetLoaded(); }, { "algorithm" } },
        { "host", [] (EditorRig& rig) { rig.setPlain ("algorithm", 2.0f); }, {} },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh rig with Hall selected and its own listener.
        EditorRig rig (0);
        HostListener host;
        rig.processor->addListener (&host);
        c.act (rig);
        rig.processor->removeListener (&host);

        std::vector<juce::String> begun;

        // Gesture indices are turned into parameter names so the comparison reads by name.
        for (auto index : host.begun)
            begun.push_back (rig.processor->getParameters()[index]->getName (64));

        std::vector<juce::String> expected;

        for (const auto& id : c.gestures)
            expected.push_back (rig.parameter (id).getName (64));

        EXPECT_EQ (begun, expected) << c.way;
        // Every gesture that began also ended, in the same order.
        EXPECT_EQ (host.ended, host.begun) << c.way;
    }
}
