#include "AlgorithmTestSupport.h"
#include "AllocationCounting.h"

#include <gtest/gtest.h>

using lumotest::AllocationCounter;
using namespace algotest;

TEST (AlgorithmAllocations, CountingSeesAnAllocation)
{
    AllocationCounter counter;
    auto* p = new std::vector<int> (100);
    delete p;
    EXPECT_GE (counter.count(), 2);
}

TEST (AlgorithmAllocations, ProcessResetAndUpdatesAllocateNothing)
{
    // Every parameter an algorithm reacts to, with a second value to move to.
    // The Plate's size rebuilds its response and may allocate: it is left out.
    const std::pair<const char*, float> changes[] = {
        { "decay", 0.8f }, { "diffusion", 0.2f }, { "size", 0.9f }, { "modulationFrequency", 6.0f }, { "modulationWidth", 1.0f },
        { "dampingIntensity", 0.9f }, { "dampingFreq_hall", 900.0f }, { "dampingFreq_room_er", 900.0f }, { "dampingFreq_room_tl", 900.0f },
        { "dampingFreq_ambience", 900.0f }, { "dampingFreq_plate", 900.0f }, { "character", 0.9f },
    };

    // The Plate runs its rings at half the rate from 44.1 kHz up, at the host rate below.
    const std::pair<int, double> cases[] = { { hall, 48000.0 }, { room, 48000.0 }, { plate, 48000.0 }, { plate, 22050.0 },
                                             { ambience, 48000.0 } };

    for (const auto& [algorithm, rate] : cases)
    {
        auto proc = settledProcessor (2, wetOnly (algorithm), 512, rate);
        auto& handler = proc->getParameterHandler();
        auto& active = proc->getEngine().getAlgorithm ((size_t) algorithm);

        std::vector<std::string> ids;

        for (const auto& [id, value] : changes)
        {
            if (algorithm == plate && std::string (id) == "size")
                continue;

            setParameter (*proc, id, value);
            ids.emplace_back (id);
        }

        auto input = noise (2, 32, 0.5f, 21);
        std::array<float*, 2> channels { input[0].data(), input[1].data() };
        juce::dsp::AudioBlock<float> block (channels.data(), 2, 32);

        AllocationCounter counter;

        for (const auto& id : ids)
            handler.forwardCurrentValue (id);

        // Long enough for both rings to fade out, apply the new delays (with new
        // diffusor jitter) and fade back in.
        for (int n = 0; n < (int) (0.6 * rate / 32); ++n)
            active.process (block);

        active.reset();
        active.process (block);

        EXPECT_EQ (counter.count(), 0) << nameOf (algorithm) << " at " << rate;
    }
}
