/*
 * Draws a 40-column bar with a percentage on standard error, redrawn in place by a carriage return
 * each time update gets a new whole percent, and ended with a newline by finish (also called from
 * the destructor). Nothing appears before 1.5 s have passed since construction, so short work
 * leaves no trace.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <unistd.h>

namespace lumo::render
{
    /** A progress bar on standard error, shown only when standard error is a
        terminal and the work has already taken more than a second and a half. */
    class ProgressBar
    {
    public:
        explicit ProgressBar (juce::String labelToShow)
            : label (std::move (labelToShow)),
              enabled (isatty (fileno (stderr)) != 0),
              start (juce::Time::getMillisecondCounterHiRes())
        {
        }

        ~ProgressBar() { finish(); }

        void update (double fraction)
        {
            if (! enabled || juce::Time::getMillisecondCounterHiRes() - start < 1500.0)
                return;

            /* Truncates and clamps: 0.237 gives 23, and 1.4 gives 100; a percent equal to the last
               one drawn returns without writing. */
            const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

            if (percent == lastPercent)
                return;

            lastPercent = percent;
            constexpr int width = 40;
            /* Integer division: 23 % gives 23 * 40 / 100 = 9 hashes, then 31 spaces, so the line
               keeps its width. */
            const auto filled = percent * width / 100;
            std::fprintf (stderr, "\r%s [%s%s] %3d%%", label.toRawUTF8(),
                          juce::String::repeatedString ("#", filled).toRawUTF8(),
                          juce::String::repeatedString (" ", width - filled).toRawUTF8(), percent);
            std::fflush (stderr);
            shown = true;
        }

        void finish()
        {
            /* The newline is written only if a bar was drawn, and shown is cleared so a second
               finish writes nothing more. */
            if (shown)
                std::fprintf (stderr, "\n");

            shown = false;
        }

    private:
        juce::String label;
        bool enabled;
        double start;
        int lastPercent = -1;
        bool shown = false;
    };
}
