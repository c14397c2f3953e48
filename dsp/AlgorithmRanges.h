#pragma once

/** One algorithm's bounds and centre values, as the DSP takes them: spans in
    the units noted (the plug-in keeps one per algorithm in AlgorithmFacts). */
struct AlgorithmRanges
{
    /** A bottom/top pair. */
    struct Span
    {
        float bottom = 0.0f, top = 0.0f;
        float at (float p) const noexcept { return p * (top - bottom) + bottom; }
    };

    Span earlyDelay, tailDelay;            // ms, from `size`
    Span earlyDiffusion, tailDiffusion;    // ms, from 1 - `diffusion`
    Span earlyFeedback;                    // gain, from `decay`
    Span decayTime;                        // s
    Span size;                             // the size shown to the user
    float decayTimeDefault = 0.0f;         // s, at the decay knob's centre
    float tiltDefault = 0.5f;              // at the tilt knob's centre
    float dampingIntensityDefault = 0.0f;
    float modulationIntensityDefault = 0.0f;
    float maximumModulationIntensity = 0.0f;
    float characterDefault = 0.35f;        // the Plate's character curve at the knob's centre

    /** Where the default decay time lies in its span, 0 to 1: the decay knob's centre. */
    float decayDefaultPosition() const noexcept
    {
        return (decayTimeDefault - decayTime.bottom) / (decayTime.top - decayTime.bottom);
    }
};
