#pragma once

#include <vector>

namespace lumo::analysis
{
    /** Energy decay curve by Schroeder's backward integration, in dB relative
        to the total energy (0 dB at the start, falling towards the end). */
    std::vector<double> energyDecayCurveDb (const std::vector<float>& impulseResponse);

    /** A decay time read off an energy decay curve: the straight line through
        the curve between `startDb` and `endDb` below its start (least squares),
        extended to 60 dB. T30 uses -5 to -35 dB, T20 -5 to -25 dB. Returns a
        negative value when the curve never falls that far. */
    double decayTimeSeconds (const std::vector<double>& curveDb, double sampleRate, double startDb = -5.0, double endDb = -35.0);

    /** T30 of an impulse response, falling back to T20 when the response is
        too short or too noisy to fall by 35 dB. Negative when neither works. */
    double measureDecayTime (const std::vector<float>& impulseResponse, double sampleRate);

    double peakDb (const std::vector<float>& samples);
    double rmsDb (const std::vector<float>& samples);
}
