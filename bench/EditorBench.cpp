// Editor benchmark: what the window costs the message thread, in figures.
//
//   lumoverb_editor_bench [--quick]          (needs a display: xvfb-run -a ...)
//
// Prints the CPU time of one full repaint of the window (software renderer) at
// 920 x 439 and at 1500 x 715, of one repaint of the background during a
// colour wave, and the CPU share of the message thread with the window open
// on the desktop while audio runs: idle (meters only) over 10 s, and during
// colour waves.

#include "gui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/host/WindowManagerAtoms.h"
#include "ThreadCpuTime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <thread>
#include <vector>

// The framework's own step of its message loop (JUCE's Linux messaging); the
// public loop with a time limit needs modal loops, which the library leaves off.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

    // The message loop as a host runs it: it sleeps until a message comes
    // (the timers post theirs), so the figures are the editor's own cost.
    void pumpMessages (double seconds)
    {
        const auto end = nowSeconds() + seconds;

        while (nowSeconds() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    // Median CPU milliseconds of the calling thread for one call of `paint`,
    // of `runs` calls: CPU time, so that other programs on the machine do not
    // inflate it as they would the wall time.
    template <typename Paint>
    double medianMs (int runs, Paint&& paint)
    {
        std::vector<double> times;

        for (int i = 0; i < runs; ++i)
        {
            const auto start = threadCpuSeconds();
            paint();
            times.push_back ((threadCpuSeconds() - start) * 1000.0);
        }

        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Real-time audio through the processor, at 48 kHz in blocks of 512, with
    // a noise input so that the meters move.
    class AudioThread
    {
    public:
        explicit AudioThread (LumoVerbAudioProcessor& p) : processor (p)
        {
            processor.prepareToPlay (48000.0, 512);
            thread = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            stop = true;
            thread.join();
            processor.releaseResources();
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            juce::Random random (1);
            const auto blockSeconds = 512.0 / 48000.0;
            auto next = nowSeconds();

            while (! stop)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.3f * (random.nextFloat() - 0.5f));

                processor.processBlock (buffer, midi);
                next += blockSeconds;
                const auto wait = next - nowSeconds();

                if (wait > 0)
                    std::this_thread::sleep_for (std::chrono::duration<double> (wait));
            }
        }

        LumoVerbAudioProcessor& processor;
        std::atomic<bool> stop { false };
        std::thread thread;
    };
} // namespace

int main (int argc, char* argv[])
{
    const bool quick = argc > 1 && juce::String (argv[1]) == "--quick";

    if (const auto* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
        internWindowManagerAtoms();

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto scratch = juce::File::createTempFile ("lumoverb-editor-bench");

    {
        LumoVerbAudioProcessor processor (Edition::full(), scratch);
        processor.setEditorFactory (&createLumoVerbEditor);
        std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
        auto& editor = dynamic_cast<LumoVerbAudioProcessorEditor&> (*made);

        std::printf ("Editor repaint, CPU time (software renderer, median of %d):\n", quick ? 10 : 50);

        for (const auto& [w, h] : { std::pair { 920, 439 }, { 1500, 715 } })
        {
            editor.setSize (w, h);
            juce::Image image (juce::Image::ARGB, w, h, true);
            const auto full = medianMs (quick ? 10 : 50, [&] { juce::Graphics g (image); editor.paintEntireComponent (g, true); });
            const auto background = medianMs (quick ? 10 : 50, [&] { juce::Graphics g (image); editor.hexBackground.paintEntireComponent (g, true); });
            std::printf ("  %4d x %3d: whole window %6.2f ms   background alone (a colour-wave step) %6.2f ms\n", w, h, full, background);
        }

        editor.setSize (920, 439);

        if (std::getenv ("DISPLAY") == nullptr)
        {
            std::printf ("No display: the message-thread CPU figures need one (xvfb-run -a %s).\n", argv[0]);
        }
        else
        {
            juce::Component window;
            window.setOpaque (true);
            window.setSize (editor.getWidth(), editor.getHeight());
            window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            window.addAndMakeVisible (editor);
            window.setVisible (true);

            AudioThread audio (processor);
            pumpMessages (0.5);

            const auto idleSeconds = quick ? 3.0 : 10.0;
            auto cpu = threadCpuSeconds();
            auto wall = nowSeconds();
            pumpMessages (idleSeconds);
            const auto idleShare = (threadCpuSeconds() - cpu) / (nowSeconds() - wall);

            // Colour waves back to back: each runs about 0.5 s.
            const auto waveSeconds = quick ? 2.0 : 6.0;
            cpu = threadCpuSeconds();
            wall = nowSeconds();
            int waves = 0;

            while (nowSeconds() - wall < waveSeconds)
            {
                editor.algorithmSelector->tiles()[(size_t) (waves++ % 4)]->button.triggerClick();

                do
                    pumpMessages (0.02);
                while (editor.hexGridColorManager.isTimerRunning());
            }

            const auto waveShare = (threadCpuSeconds() - cpu) / (nowSeconds() - wall);

            std::printf ("Message thread with the window open at 920 x 439 and audio running (48 kHz, blocks of 512):\n"
                         "  idle, meters only, over %.0f s: %5.2f %% of one core\n"
                         "  during colour waves (%d waves in %.0f s): %5.2f %% of one core\n",
                         idleSeconds, 100.0 * idleShare, waves, waveSeconds, 100.0 * waveShare);

            window.removeChildComponent (&editor);
            window.removeFromDesktop();
        }

        made.reset();
    }

    scratch.deleteRecursively();
    return 0;
}
