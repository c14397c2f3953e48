/*
 * Maps each HelpTopic to its English help text. An immediately invoked lambda picks a UTF-8
 * literal by topic, and the single conversion at the end turns it into a juce::String.
 */
#include "TooltipTexts.h"

juce::String TooltipTexts::helpText (HelpTopic topic)
{
    // The lambda lets every case return straight away while the string conversion stays in one
    // place.
    const auto text = [topic]() -> const char*
    {
        // There is no default label, so each new HelpTopic needs its own case here. A default
        // would silence the compiler's check for a forgotten topic.
        switch (topic)
        {
            case HelpTopic::helpModeButton:
                return u8"Help mode enabled. Hover over elements for information on their use.";
            // The four panel texts describe the algorithm choices rather than a single control.
            case HelpTopic::hallPanel:
                return u8"Emulates large spaces. Features complex early reflections that are clearly distinguishable and a darker tone.";
            case HelpTopic::roomPanel:
                return u8"Emulates small to medium-sized spaces. The separation between early reflections and reverb tail is less pronounced. Brighter tone.";
            case HelpTopic::platePanel:
                return u8"Digital interpretation of that famous plate reverb. Produces reverb tails with almost immediate diffusion and that smooth metallic sheen we all know and love.";
            case HelpTopic::airPanel:
                return u8"Gives you that sense of space without noticeably sounding like a reverb. Makes almost anything sound better, especially sounds that are a little dry to begin with.";
            case HelpTopic::mixKnob:
                return u8"Determines the balance of the dry, unaffected level to the wet reverb level. Set this to 100 % when using LumoVerb as a send effect.";
            case HelpTopic::decayKnob:
                return u8"Sets the length of the reverb tail. Specifically, it determines the time that it takes for the reverb level to decay to a level of minus 60 dB. Note that the Hall and Plate modes are capable of infinite decay times.";
            case HelpTopic::preDelayKnob:
                return u8"The amount of time until the reverb sets in. Higher values will help convey a larger sense of space.";
            case HelpTopic::toneLabel:
                return u8"The tone controls allow for optimal positioning of the reverb in the mix or allow for use in a creative manner. The default values will yield a natural and balanced sound.";
            case HelpTopic::tiltKnob:
                // This text and several others hold curly quotes, which are multi-byte in UTF-8.
                return u8"Applies a “tilt” to the whole frequency band, boosting one side of the frequency range while attenuating the other. A convenient and easy way to shape the reverb character.";
            case HelpTopic::highCutKnob:
                return u8"A simple high cut filter to remove high frequencies. For a potentially more interesting and natural way of doing something similar, consider using the “Damping” feature.";
            case HelpTopic::lowCutKnob:
                return u8"A simple low cut filter to remove low frequencies.";
            case HelpTopic::shapeLabel:
                return u8"The “Shape” section lets you model the space (or, in the case of Plate mode, the thin metal sheet) that produces the reverb. Note that the knobs will have different functions when in Plate mode.";
            // Size has two topics because the knob's meaning changes in Plate mode, as the
            // shapeLabel text tells the user.
            case HelpTopic::sizeKnobRooms:
                return u8"Determines how long it takes for a sound wave to be reflected, i.e., the size of the virtual room. Lower settings will lead to a faster reverb buildup, as each reflection will further diffuse the sound as according to the diffusion setting.";
            case HelpTopic::sizeKnobPlate:
                return u8"Sets size of the reverb plate. Smaller plates will have more of a metallic sheen to them. This gets more subtle at larger plate settings, which lend themselves better to longer decay settings. At large setting, there can even be a minimal buildup phase, as the sound takes slightly longer to propogate through the plate.";
            case HelpTopic::diffusionKnob:
                return u8"Sets how much each reflection of a sound wave is diffused. This is akin to sound waves bouncing of of various surfaces in a space. A high diffusion simulates many different surfaces and angles, which will quickly lead to a dense reverb trail. Low settings make it possible to hear individual reflections as the reverb builds up.";
            case HelpTopic::characterKnob:
                return u8"Determines how much of the vintage plate impulse response is injected into the algorithm. Going full send will yield a faithful reproduction of the timeless plate reverbs heard on pretty much all classic hits from the 60s onwards. Setting the knob to the left hand side will produce a cleaner, more neutral sound with less of the metallic sheen which may be more suitable for modern pop productions.";
            case HelpTopic::dampingLabel:
                return u8"In physical spaces and reverb plates alike, high frequencies tend to decay quicker than lower frequencies. This characteristic contributes to a natural sounding reverb.";
            case HelpTopic::dampingFrequencyKnob:
                return u8"Sets the damping frequency above which the frequencies are attenuated. Frequencies below this are left untouched.";
            case HelpTopic::dampingIntensityKnob:
                return u8"Sets the intensity above which the high frequencies are dampened. Low settings will lead to a gradual decay, while high settings lead to high frequencies being almost immediately stifled - almost like they would be with a high cut filter.";
            case HelpTopic::modLabel:
                // The dash in this text is a non-ASCII character as well.
                return u8"Modulation determines how the reverb evolves over time. In a natural setting, this would occur due to how movement of the air affects the sound waves that travel through it. Moderate modulation settings emulate this. More extreme settings create a chorus-like effect, which can make for some interesting sounds as well – albeit them being  slightly less natural.";
            case HelpTopic::modulationFrequencyKnob:
                return u8"Sets the speed at which modulation occurs. Higher speeds lead to a warbly effect.";
            case HelpTopic::modulationWidthKnob:
                return u8"Controls the depth, i.e., the intensity, of the modulation.";
            case HelpTopic::duckingLabel:
                return u8"When a ducking threshold is set, the level of the reverb setting is reduced as soon as the input signal exceeds said threshold. This can lead to a clearer sound, without having to sacrifice those lush reverb tails.";
            case HelpTopic::duckingThresholdSlider:
                return u8"Move the knob to set the threshold. Use the input signal level meter as a reference. Note that if the threshold is not lower than the signal, nothing will happen.";
            case HelpTopic::duckingMeter:
                return u8"The ducking meter, where the bottom bar represents the level of the wet reverb signal. Active ducking (i.e., when the input signal rises above the ducking threshold) will make another bar appear at the top, which represents the gain reduction from ducking in dB.";
            case HelpTopic::duckingSpeedKnob:
                return u8"Controls how fast the gain of the reverb signal is reduced as well as how fast it rises back to its normal level. Make shure to not set this to fast or slow, or else the ducking may become too apparent.";
            // The preset controls get short phrases rather than full paragraphs.
            case HelpTopic::presetList:
                return u8"List of user and factory presets";
            case HelpTopic::savePreset:
                return u8"Save current settings in a new preset";
            case HelpTopic::deletePreset:
                return u8"Delete current preset. Factory presets cannot be deleted.";
            case HelpTopic::previousPreset:
                return u8"Select previous preset";
            case HelpTopic::nextPreset:
                return u8"Select next preset";
        }

        // Reached only for a value outside the enumerators, such as a cast integer; it yields an
        // empty string.
        return "";
    }();

    // The bytes are decoded as UTF-8, so the quotes and dashes become single characters in the
    // resulting string.
    return juce::String::fromUTF8 (text);
}
