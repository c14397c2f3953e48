#include "SoundChecks.h"
#include "dsp/RandomSource.h"

#include <gtest/gtest.h>

#include <cstdio>

/* An endless decay ("∞") holds what it has but must not climb without bound
   while sound keeps coming in: fed pink noise at -12 dBFS, it levels off near
   what the longest finite decay gives, and a burst still rings on. */

namespace
{
    struct EndlessCase
    {
        int algorithm; // -1: the plate edition
        const char* name;
    };

    const EndlessCase endlessCases[] = { { 0, "Hall" }, { 2, "Plate" }, { -1, "Plate edition" } };
}

TEST (EndlessDecay, LevelsOffWhileFedAndStillHoldsABurst)
{
    for (const auto& c : endlessCases)
    {
        RandomSource::ScopedFixedSeed seed (5);
        const auto f = lumo::checks::measureEndlessDecay (c.algorithm, 1.5);

        std::printf ("%-14s decay 0.97: %6.1f dBFS   endless 1 min: %6.1f dBFS   1.5 min: %6.1f dBFS   burst after 1-3 s: %6.1f, after 28-30 s: %6.1f dBFS\n",
                     c.name, f.finiteDb, f.oneMinuteDb, f.laterDb, f.burstStartDb, f.burstLateDb);

        EXPECT_LE (f.oneMinuteDb, f.finiteDb + 3.0) << c.name;
        EXPECT_LE (f.laterDb, f.oneMinuteDb + 1.0) << c.name;
        EXPECT_GE (f.burstLateDb, f.burstStartDb - 6.0) << c.name;
        EXPECT_GT (f.burstStartDb, -60.0) << c.name << ": the burst must be heard at all";
    }
}
