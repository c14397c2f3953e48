#include "AlgorithmTestSupport.h"

#include <cstdio>

/* A parameter move must not click. A steady 200 Hz sine at -12 dBFS RMS runs
   through the wet path; one parameter jumps between two host blocks; the
   output, high-passed at 5 kHz (fourth order), is measured in 2 ms frames over
   the 60 ms after the jump. A steady setting leaves those frames near -120
   dBFS; a stepped coefficient or gain shows as a burst of high frequencies. */

using namespace algotest;

namespace
{
    constexpr double clickLimitDb = -80.0;
    constexpr double switchLimitDb = -70.0;

    struct Jump
    {
        const char* id;
        float from, to;          // normalised values
        bool normalised = true;
    };

    struct ClickCase
    {
        const Edition& edition;
        int algorithm;           // ignored by the plate edition
        double rate;
        int block;
        Jump jump;
    };

    float normalisedOf (LumoVerbAudioProcessor& proc, const char* id, float plain)
    {
        return proc.getValueTreeState().getParameter (id)->convertTo0to1 (plain);
    }

    /** The loudest 2 ms frame above 5 kHz in the 60 ms after the jump, in dBFS. */
    double loudestFrameAfterJump (const ClickCase& c, bool jump)
    {
        std::map<juce::String, float> values { { "mix", 1.0f } };

        if (&c.edition == &Edition::full())
            values["algorithm"] = (float) c.algorithm;

        auto proc = makeProcessor (2, values, c.block, c.rate, c.edition);
        auto* parameter = proc->getValueTreeState().getParameter (c.jump.id);
        EXPECT_NE (parameter, nullptr) << c.jump.id;

        if (parameter == nullptr)
            return 0.0;

        const auto from = c.jump.normalised ? c.jump.from : normalisedOf (*proc, c.jump.id, c.jump.from);
        const auto to = c.jump.normalised ? c.jump.to : normalisedOf (*proc, c.jump.id, c.jump.to);
        parameter->setValueNotifyingHost (from);

        // Fourth-order Butterworth high-pass at 5 kHz.
        using Coefficients = juce::dsp::IIR::Coefficients<double>;
        juce::dsp::IIR::Filter<double> highPass[2];
        highPass[0].coefficients = Coefficients::makeHighPass (c.rate, 5000.0, 0.5411961);
        highPass[1].coefficients = Coefficients::makeHighPass (c.rate, 5000.0, 1.3065630);

        const auto amplitude = juce::Decibels::decibelsToGain (-12.0) * std::sqrt (2.0);
        const auto jumpBlock = (int) std::ceil (1.5 * c.rate / c.block);
        const auto jumpAt = (juce::int64) jumpBlock * c.block;
        const auto frame = (juce::int64) std::round (0.002 * c.rate);
        const auto frames = 30;

        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        double loudest = 0.0, frameSum = 0.0;
        juce::int64 index = 0;

        for (int b = 0; b < jumpBlock + (int) std::ceil (0.07 * c.rate / c.block); ++b)
        {
            if (b == jumpBlock && jump)
                parameter->setValueNotifyingHost (to);

            for (int i = 0; i < c.block; ++i)
            {
                const auto v = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 200.0 * (double) (index + i) / c.rate));
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            proc->processBlock (buffer, midi);

            for (int i = 0; i < c.block; ++i, ++index)
            {
                const auto y = highPass[1].processSample (highPass[0].processSample ((double) buffer.getSample (0, i)));

                if (index >= jumpAt && index < jumpAt + frames * frame)
                {
                    frameSum += y * y;

                    if ((index - jumpAt + 1) % frame == 0)
                    {

                        loudest = std::max (loudest, frameSum / (double) frame);
                        frameSum = 0.0;
                    }
                }
            }
        }

        return 10.0 * std::log10 (std::max (loudest, 1.0e-30));
    }

    std::string describe (const ClickCase& c)
    {
        return std::string (&c.edition == &Edition::plate() ? "plate edition" : nameOf (c.algorithm)) + ", " + c.jump.id + " "
             + std::to_string (c.jump.from) + " -> " + std::to_string (c.jump.to) + ", " + std::to_string ((int) c.rate) + " Hz, blocks of "
             + std::to_string (c.block);
    }

    std::vector<ClickCase> clickCases()
    {
        const auto& full = Edition::full();
        std::vector<ClickCase> cases;

        // Every parameter of the full edition on the Hall, 48 kHz, blocks of 512.
        const Jump hallJumps[] = {
            { "duckingAmount", 1.0f, 0.2f }, { "duckingSpeed", 0.9f, 0.1f },
            { "highCut", 10000.0f, 0.2f, false }, { "highCut", 10000.0f, 0.9f, false },
            { "lowCut", 20.0f, 0.6f, false }, { "tilt", 0.5f, 0.1f }, { "tilt", 0.5f, 0.9f },
            { "decay", 0.5f, 0.9f }, { "decay", 0.5f, 0.1f }, { "decay", 0.5f, 1.0f },
            { "dampingFreq_hall", 0.5f, 0.2f }, { "dampingFreq_hall", 0.5f, 0.9f },
            { "dampingIntensity", 0.5f, 0.9f }, { "dampingIntensity", 0.5f, 0.1f },
            { "mix", 0.333f, 0.1f }, { "size", 0.5f, 0.9f }, { "diffusion", 0.5f, 0.1f },
            { "modulationWidth", 0.5f, 1.0f }, { "modulationFrequency", 0.2f, 0.8f },
        };

        for (const auto& j : hallJumps)
        {
            // Values given as plain ones are plain at both ends.
            auto jump = j;

            if (! j.normalised)
            {
                jump.normalised = false;
                jump.to = j.to; // a fraction of the range: converted below
            }

            cases.push_back ({ full, hall, 48000.0, 512, jump });
        }

        // The damping and decay of every other algorithm, and its own damping knobs.
        const std::pair<int, const char*> damping[] = { { room, "dampingFreq_room_er" }, { room, "dampingFreq_room_tl" },
                                                        { plate, "dampingFreq_plate" }, { ambience, "dampingFreq_ambience" } };

        for (const auto& [algorithm, id] : damping)
        {
            cases.push_back ({ full, algorithm, 48000.0, 512, { id, 0.5f, 0.15f } });
            cases.push_back ({ full, algorithm, 48000.0, 512, { "decay", 0.5f, 0.95f } });
            cases.push_back ({ full, algorithm, 48000.0, 512, { "tilt", 0.5f, 0.1f } });
        }

        // The plate edition, with its character.
        for (const auto* id : { "character", "decay", "dampingFreq_plate", "highCut", "duckingAmount" })
            cases.push_back ({ Edition::plate(), plate, 48000.0, 512, { id, 0.5f, 0.1f } });

        // Other rates and host blocks.
        for (const auto rate : { 44100.0, 96000.0 })
            for (const auto* id : { "highCut", "tilt", "decay", "duckingAmount" })
                cases.push_back ({ full, hall, rate, 512, { id, 0.7f, 0.15f } });

        for (const auto* id : { "highCut", "lowCut", "tilt", "decay", "dampingFreq_hall", "duckingAmount" })
            cases.push_back ({ full, hall, 48000.0, 32, { id, 0.4f, 0.9f } });

        return cases;
    }
}

TEST (ParameterClicks, NoParameterMoveClicks)
{
    for (auto c : clickCases())
    {
        // A jump whose target is a fraction of the range, from a plain value.
        if (! c.jump.normalised)
        {
            LumoVerbAudioProcessor probe (c.edition);
            const auto from = normalisedOf (probe, c.jump.id, c.jump.from);
            c.jump = { c.jump.id, from, c.jump.to };
        }

        RandomSource::ScopedFixedSeed seed (3);
        const auto still = loudestFrameAfterJump (c, false);
        const auto moved = loudestFrameAfterJump (c, true);
        std::printf ("click: %-70s %7.1f dBFS (steady %7.1f)\n", describe (c).c_str(), moved, still);

        EXPECT_LT (moved, clickLimitDb) << describe (c) << " (steady " << still << " dBFS)";
    }
}

TEST (ParameterClicks, AnAlgorithmSwitchFadesTheOldTailOut)
{
    for (const auto to : { room, plate, ambience })
    {
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const auto block : { 32, 512 })
            {
                ClickCase c { Edition::full(), hall, rate, block, { "algorithm", 0.0f, (float) to / 3.0f } };
                RandomSource::ScopedFixedSeed seed (3);
                const auto moved = loudestFrameAfterJump (c, true);
                std::printf ("click: Hall -> %-10s %6.0f Hz, blocks of %3d: %7.1f dBFS\n", nameOf (to), rate, block, moved);
                EXPECT_LT (moved, switchLimitDb) << "Hall to " << nameOf (to) << " at " << rate << " Hz, blocks of " << block;
            }
        }
    }
}
