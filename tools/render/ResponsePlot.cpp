/*
 * Renders an impulse response into one picture and saves it as PNG. drawResponsePlot gives each
 * channel a row, with a spectrogram on the left and an energy decay curve on the right, then draws
 * a border and a shared time axis under both. Both panels map time the same way, with column x
 * standing for x / width of the duration, so they line up. The helpers in the unnamed namespace
 * only draw into the Graphics and the rectangle they are given. writePng encodes in memory first
 * and only then touches the disk.
 */
#include "ResponsePlot.h"
#include "AudioFiles.h"
#include "DecayAnalysis.h"
#include "PartFile.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace lumo::render
{
    namespace
    {
        constexpr int width = 1400;
        constexpr int rowHeight = 380;
        constexpr int titleHeight = 50;
        constexpr int margin = 70;
        constexpr float floorDb = -100.0f;
        // Used by drawSpectrogram to pick the colour scale's bottom: a cell at the loudest level
        // gets the brightest stop, and any cell 90 dB or more below it gets the darkest.
        constexpr float rangeDb = 90.0f; // colours span this much below the loudest cell

        const juce::Colour background (0xff14161c);
        const juce::Colour axisColour (0xffc8ccd4);
        const juce::Colour gridColour (0x30ffffff);

        /** Dark blue through purple and orange to pale yellow. */
        juce::Colour heat (float level01)
        {
            const juce::Colour stops[] = { juce::Colour (0xff0b0d2a), juce::Colour (0xff3b0f70), juce::Colour (0xff8c2981),
                                           juce::Colour (0xffde4968), juce::Colour (0xfffe9f6d), juce::Colour (0xfffcfdbf) };
            // Scales the clamped level to 0..5 across the five gaps between the six stops, and
            // clamps i to 4 so that a level of exactly 1 lands at the end of the last gap. For
            // example, 0.5 gives x = 2.5, so the colour is halfway between the third and fourth
            // stops.
            const auto x = juce::jlimit (0.0f, 1.0f, level01) * 5.0f;
            const auto i = std::min (4, (int) x);
            return stops[i].interpolatedWith (stops[i + 1], x - (float) i);
        }

        juce::String secondsLabel (double s)
        {
            // Two decimals below one second (0.25 s) and one decimal from there on (1.5 s).
            return s < 1.0 ? juce::String (s, 2) + " s" : juce::String (s, 1) + " s";
        }

        void drawSpectrogram (juce::Graphics& g, juce::Rectangle<int> area, const float* samples, int numSamples, double rate, double duration)
        {
            // A 2048-point frame, and the FFT buffer is twice that long, as the frequency-only
            // transform requires.
            constexpr int order = 11, fftSize = 1 << order;
            juce::dsp::FFT fft (order);
            juce::dsp::WindowingFunction<float> window (fftSize, juce::dsp::WindowingFunction<float>::hann, false);
            std::vector<float> frame (2 * fftSize);

            const auto lowHz = 20.0, highHz = rate * 0.5;
            const auto columns = area.getWidth();
            const auto rows = area.getHeight();
            juce::Image picture (juce::Image::RGB, columns, rows, true);

            // Levels first, so that the colours can run from the loudest cell down 90 dB.
            std::vector<float> levels ((size_t) (columns * rows), floorDb);
            float loudest = floorDb;

            for (int x = 0; x < columns; ++x)
            {
                // The sample at the middle of column x. The frame reaches half a frame either side
                // of it, and samples before the start or past the end are read as zero.
                const auto centre = (int) ((double) x / columns * duration * rate);
                std::fill (frame.begin(), frame.end(), 0.0f);

                for (int i = 0; i < fftSize; ++i)
                {
                    const auto n = centre - fftSize / 2 + i;
                    frame[(size_t) i] = (n >= 0 && n < numSamples) ? samples[n] : 0.0f;
                }

                window.multiplyWithWindowingTable (frame.data(), fftSize);
                fft.performFrequencyOnlyForwardTransform (frame.data());

                for (int y = 0; y < rows; ++y)
                {
                    // Row 0 is the top and maps to highHz, and rows go down logarithmically
                    // towards 20 Hz. At 48 kHz, a row whose frequency is 1000 Hz reads bin
                    // round(1000 / 48000 * 2048) = 43. The bin is kept within 1..1023, so DC and
                    // the Nyquist bin are never shown.
                    const auto hz = lowHz * std::pow (highHz / lowHz, 1.0 - (double) y / rows);
                    const auto bin = juce::jlimit (1, fftSize / 2 - 1, (int) std::round (hz / rate * fftSize));
                    // A Hann window halves a sine's peak, and a one-sided transform gives N/2
                    // times its amplitude, so dividing by N/4 makes a sine's bin read about its
                    // own amplitude.
                    const auto magnitude = frame[(size_t) bin] / (fftSize * 0.25f);
                    // A silent bin gives -200 dB here. Since loudest starts at -100 dB, a silent
                    // response still gets a colour scale running from -100 down to -190 dB.
                    const auto db = juce::Decibels::gainToDecibels (magnitude, -200.0f);
                    levels[(size_t) (y * columns + x)] = db;
                    loudest = std::max (loudest, db);
                }
            }

            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < columns; ++x)
                    picture.setPixelAt (x, y, heat ((levels[(size_t) (y * columns + x)] - (loudest - rangeDb)) / rangeDb));

            g.drawImageAt (picture, area.getX(), area.getY());

            g.setFont (13.0f);

            for (double hz : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
            {
                if (hz >= highHz)
                    continue;

                // Uses the same logarithmic mapping as the rows, so each grid line passes through
                // the row that shows its frequency. Frequencies at or above Nyquist are skipped,
                // for example 20 kHz at a 32 kHz rate.
                const auto y = area.getY() + (int) ((1.0 - std::log (hz / lowHz) / std::log (highHz / lowHz)) * rows);
                g.setColour (gridColour);
                g.drawHorizontalLine (y, (float) area.getX(), (float) area.getRight());
                g.setColour (axisColour);
                g.drawText (hz >= 1000.0 ? juce::String (hz / 1000.0, 0) + "k" : juce::String ((int) hz),
                            area.getX() - 44, y - 8, 38, 16, juce::Justification::centredRight);
            }
        }

        void drawDecayCurve (juce::Graphics& g, juce::Rectangle<int> area, const std::vector<float>& samples, double rate, double duration)
        {
            // The curve is indexed by sample, in dB, and it is read through the same
            // time-to-column mapping as the spectrogram.
            const auto curve = analysis::energyDecayCurveDb (samples);
            const auto t30 = analysis::measureDecayTime (samples, rate);

            g.setFont (13.0f);

            // Six grid lines from 0 to -100 dB in 20 dB steps, with 0 dB at the top edge and -100
            // dB at the bottom.
            for (int db = 0; db >= -100; db -= 20)
            {
                const auto y = area.getY() + (int) ((float) -db / 100.0f * (float) area.getHeight());
                g.setColour (gridColour);
                g.drawHorizontalLine (y, (float) area.getX(), (float) area.getRight());
                g.setColour (axisColour);
                g.drawText (juce::String (db) + " dB", area.getX() - 60, y - 8, 54, 16, juce::Justification::centredRight);
            }

            juce::Path path;
            const auto points = area.getWidth();

            for (int x = 0; x < points; ++x)
            {
                const auto index = (size_t) ((double) x / points * duration * rate);

                // The duration can exceed the response, because it is at least 0.05 s, so the line
                // stops where the curve ends and does not read past it.
                if (index >= curve.size())
                    break;

                // Clamped so that the line stays inside the panel.
                const auto db = juce::jlimit (-100.0, 0.0, curve[index]);
                const auto y = (float) area.getY() + (float) (-db / 100.0) * (float) area.getHeight();

                if (x == 0)
                    path.startNewSubPath ((float) (area.getX() + x), y);
                else
                    path.lineTo ((float) (area.getX() + x), y);
            }

            g.setColour (juce::Colour (0xff6fd3ff));
            g.strokePath (path, juce::PathStrokeType (2.0f));

            g.setColour (axisColour);
            // A T30 that is not positive is printed as not measurable.
            g.drawText (t30 > 0.0 ? "T30 " + juce::String (t30, 2) + " s" : juce::String ("T30 not measurable"),
                        area.reduced (10).removeFromTop (20), juce::Justification::topRight);
        }

        void drawTimeAxis (juce::Graphics& g, juce::Rectangle<int> area, double duration)
        {
            g.setColour (axisColour);
            g.setFont (13.0f);
            // Chooses a tick spacing from the length: a 3 s response gets 0.5 s steps, which is 7
            // ticks from 0 to 3 s.
            const auto step = duration > 8.0 ? 2.0 : duration > 4.0 ? 1.0 : duration > 1.0 ? 0.5 : 0.1;

            // The small tolerance keeps the final tick at the end of the duration, which adding
            // the step over and over could push just past it.
            for (double t = 0.0; t <= duration + 1.0e-9; t += step)
            {
                const auto x = area.getX() + (int) (t / duration * area.getWidth());
                g.drawVerticalLine (x, (float) area.getBottom(), (float) area.getBottom() + 5.0f);
                g.drawText (secondsLabel (t), x - 30, area.getBottom() + 6, 60, 16, juce::Justification::centred);
            }
        }
    }

    juce::Image drawResponsePlot (const juce::AudioBuffer<float>& ir, double rate, const juce::String& title)
    {
        const auto channels = ir.getNumChannels();
        // Only as tall as the channels need: a stereo response gets 50 + 2 * 380 + 20 = 830
        // pixels.
        juce::Image image (juce::Image::RGB, width, titleHeight + channels * rowHeight + 20, true);
        juce::Graphics g (image);
        g.fillAll (background);

        g.setColour (juce::Colours::white);
        g.setFont (22.0f);
        g.drawText (title, 20, 10, width - 40, 30, juce::Justification::centredLeft);

        // The floor of 0.05 s keeps an empty response from dividing by zero in the time mappings.
        const auto duration = std::max (0.05, ir.getNumSamples() / rate);
        // Two panels and three margins fill the width: (1400 - 210) / 2 = 595 pixels for each
        // panel.
        const auto columnWidth = (width - 3 * margin) / 2;

        for (int c = 0; c < channels; ++c)
        {
            const auto top = titleHeight + c * rowHeight;
            const juce::Rectangle<int> spectrum (margin, top + 24, columnWidth, rowHeight - 70);
            const juce::Rectangle<int> decay (2 * margin + columnWidth, top + 24, columnWidth, rowHeight - 70);
            const auto name = channels == 1 ? juce::String ("mono") : (c == 0 ? juce::String ("left") : juce::String ("right"));

            g.setColour (axisColour);
            g.setFont (15.0f);
            g.drawText ("Spectrogram, " + name + " (Hz)", spectrum.getX(), top, spectrum.getWidth(), 20, juce::Justification::centredLeft);
            g.drawText ("Energy decay curve, " + name, decay.getX(), top, decay.getWidth(), 20, juce::Justification::centredLeft);

            drawSpectrogram (g, spectrum, ir.getReadPointer (c), ir.getNumSamples(), rate, duration);

            // The decay analysis takes a vector, so this channel is copied out of the buffer.
            std::vector<float> samples (ir.getReadPointer (c), ir.getReadPointer (c) + ir.getNumSamples());
            drawDecayCurve (g, decay, samples, rate, duration);

            // The frames and time axes are drawn last, so they sit on top of the pictures.
            for (auto area : { spectrum, decay })
            {
                g.setColour (axisColour);
                g.drawRect (area);
                drawTimeAxis (g, area, duration);
            }
        }

        return image;
    }

    juce::Result writePng (const juce::Image& image, const juce::File& file)
    {
        juce::MemoryOutputStream data;
        juce::PNGImageFormat png;

        // The picture is encoded into memory before any file is opened, so a failed encode leaves
        // the disk as it was.
        if (! png.writeImageToStream (image, data))
            return juce::Result::fail ("cannot encode the picture");

        if (! file.getParentDirectory().isDirectory())
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        // The data goes into the PartFile's own file first. The target is replaced only after the
        // whole picture has been appended, and each failure returns a message that names the
        // target path.
        PartFile temporary (file);

        if (! temporary.createdOk() || ! temporary.getFile().appendData (data.getData(), data.getDataSize()))
            return juce::Result::fail ("cannot write " + file.getFullPathName());

        if (! temporary.replaceTarget())
            return juce::Result::fail ("cannot replace " + file.getFullPathName());

        return juce::Result::ok();
    }
}
