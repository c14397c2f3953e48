/*
 * Measures reverberation decay and level from sample vectors. energyDecayCurveDb turns an impulse
 * response into a backward-integrated energy curve in dB, decayTimeSeconds fits a line to part of
 * that curve, and measureDecayTime chains the two. Each level function returns -300 dB as the
 * floor for silence or empty input.
 */
#include "DecayAnalysis.h"

#include <algorithm>
#include <cmath>

namespace lumo::analysis
{
    std::vector<double> energyDecayCurveDb (const std::vector<float>& ir)
    {
        // -300 dB stands for no energy; it is what an empty or all-zero response leaves in every
        // slot.
        std::vector<double> curve (ir.size(), -300.0);
        double remaining = 0.0;

        // Summing from the end gives each index the energy still to come: samples 1 and 0.5 give
        // sums of 1.25 and 0.25.
        for (size_t i = ir.size(); i-- > 0;)
        {
            remaining += (double) ir[i] * (double) ir[i];
            curve[i] = remaining;
        }

        const auto total = curve.empty() ? 0.0 : curve.front();

        // Divided by the total, so the first point is 0 dB; 0.25 / 1.25 becomes about -7 dB.
        for (auto& e : curve)
            e = (total > 0.0 && e > 0.0) ? 10.0 * std::log10 (e / total) : -300.0;

        return curve;
    }

    double decayTimeSeconds (const std::vector<double>& curve, double sampleRate, double startDb, double endDb)
    {
        // Fit a line over the part of the curve between the two levels.
        double n = 0.0, sumX = 0.0, sumY = 0.0, sumXX = 0.0, sumXY = 0.0;
        bool reachedEnd = false;

        for (size_t i = 0; i < curve.size(); ++i)
        {
            const auto y = curve[i];

            // Points still above startDb are skipped, so the early drop is left out of the fit.
            if (y > startDb)
                continue;

            // The first point below endDb ends the fit; a curve that never gets there returns -1.
            if (y < endDb)
            {
                reachedEnd = true;
                break;
            }

            const auto x = (double) i / sampleRate;
            n += 1.0;
            sumX += x;
            sumY += y;
            sumXX += x * x;
            sumXY += x * y;
        }

        if (! reachedEnd || n < 2.0)
            return -1.0;

        const auto slope = (n * sumXY - sumX * sumY) / (n * sumXX - sumX * sumX); // dB per second

        // The slope is extended to a 60 dB fall: -30 dB per second gives 2 s. A flat or rising fit
        // returns -1.
        return slope < 0.0 ? -60.0 / slope : -1.0;
    }

    double measureDecayTime (const std::vector<float>& ir, double sampleRate)
    {
        const auto curve = energyDecayCurveDb (ir);
        const auto t30 = decayTimeSeconds (curve, sampleRate, -5.0, -35.0);
        // T20 is tried only when T30 returned a non-positive time.
        return t30 > 0.0 ? t30 : decayTimeSeconds (curve, sampleRate, -5.0, -25.0);
    }

    double peakDb (const std::vector<float>& samples)
    {
        float peak = 0.0f;

        for (auto s : samples)
            peak = std::max (peak, std::abs (s));

        return peak > 0.0f ? 20.0 * std::log10 ((double) peak) : -300.0;
    }

    double rmsDb (const std::vector<float>& samples)
    {
        double sum = 0.0;

        for (auto s : samples)
            sum += (double) s * (double) s;

        const auto rms = samples.empty() ? 0.0 : std::sqrt (sum / (double) samples.size());
        return rms > 0.0 ? 20.0 * std::log10 (rms) : -300.0;
    }
}
