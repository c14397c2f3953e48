// lumoverb_host_validation: loads the built VST3 and LV2 bundles of both
// editions through JUCE's hosting classes and checks them as a host uses them:
// identity, parameters and their texts, bus layouts, tail and latency, state
// round trips, the editor, and audio processing under the sample rates, block
// sizes and automation that hosts produce.
//
// Prints a report and exits non-zero when any check fails.

#include "Lv2PortCheck.h"
#include "Vst3ParameterInfoCheck.h"
#include "WindowManagerAtoms.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cfloat>
#include <dlfcn.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The framework's own step of its message loop (JUCE's Linux messaging); the
// public loop with a time limit needs modal loops, which the library leaves off.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
// Delivers the messages that arrive within about `milliseconds`, as a host's
// message loop would while a window opens.
void pumpMessages (int milliseconds)
{
    // The deadline is taken once; the do-while body runs at least one pass even for 0 ms.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    do
    {
        // Empties the queue: with returnIfNoPendingMessages set, the call returns false as soon as
        // no message is waiting.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        // A short sleep between passes lets timers and window-system events arrive before the next
        // emptying, instead of spinning on an empty queue.
        juce::Thread::sleep (5);
    }
    while (juce::Time::getMillisecondCounter() < end);
}

//==============================================================================
// Report

struct Report
{
    // passed, failed and skipped are printed in the summary, and failed alone decides the exit
    // code; warnings are counted for the summary only.
    int passed = 0, failed = 0, skipped = 0, warnings = 0;
    // Each entry carries the context of the target being checked, so the summary at the end can
    // name which edition and format failed.
    juce::StringArray failures;
    // Set by validate to the target's title before its checks run.
    juce::String context;

    void section (const juce::String& title)
    {
        std::cout << "\n== " << title << " ==" << std::endl;
    }

    void pass (const juce::String& what)
    {
        ++passed;
        std::cout << "  PASS  " << what << std::endl;
    }

    void fail (const juce::String& what)
    {
        ++failed;
        failures.add (context + ": " + what);
        std::cout << "  FAIL  " << what << std::endl;
    }

    // Returns the outcome so that a check can guard what follows it, as in `if (! report.check
    // (...)) return;`.
    bool check (bool ok, const juce::String& what)
    {
        if (ok)
            pass (what);
        else
            fail (what);

        return ok;
    }

    // For checks the format cannot answer; a skip never changes the exit code.
    void skip (const juce::String& what)
    {
        ++skipped;
        std::cout << "  SKIP  " << what << std::endl;
    }

    // For results worth reporting that do not fail the run, such as the storm's loud but bounded
    // peak.
    void warn (const juce::String& what)
    {
        ++warnings;
        std::cout << "  WARN  " << what << std::endl;
    }

    // Static, and counts nothing: figures and explanations that go with the checks around them.
    static void info (const juce::String& what)
    {
        std::cout << "        " << what << std::endl;
    }
};

// One report for the whole run, shared by every check and every target; main prints its failures
// and totals once all targets are done.
Report report;

juce::String quoted (const juce::String& s) { return "\"" + s + "\""; }

// Linear amplitude to dBFS. For example, 15.848932 gives 24.0 dBFS and 1000 gives 60.0; zero and
// negative values print as -inf instead of reaching log10.
juce::String dbText (double linear)
{
    if (linear <= 0.0)
        return "-inf dBFS";

    return juce::String (20.0 * std::log10 (linear), 1) + " dBFS";
}

//==============================================================================
// What the products promise

struct ParameterExpectation
{
    // Our parameter ID; VST3 hosts show it as the name, LV2 hosts at the end of the property URI.
    const char* id;
    // Compared verbatim for VST3 only; LV2 checks compare defaultValue instead, except for the
    // algorithm's label.
    const char* defaultText;   // the plug-in's own text at the default value
    // Plain value; for LV2 it is multiplied by lv2Scale before it is compared with the number a
    // host sees.
    double defaultValue;       // unnormalised
};

// The full edition, in the order a host lists its parameters.
const std::vector<ParameterExpectation> fullEditionParameters {
    { "algorithm",            "Hall",     0.0 },
    { "mix",                  "33.3",     0.333 },
    { "predelayMs",           "20",       20.0 },
    { "decay",                "3.0 sec",  0.5 },
    { "highCut",              "10000",    10000.0 },
    { "lowCut",               "20",       20.0 },
    { "tilt",                 "none",     0.5 },
    { "duckingAmount",        "100.0",    1.0 },
    { "duckingSpeed",         "50.0",     0.5 },
    { "modulationFrequency",  "2.00",     0.5 },
    { "modulationWidth",      "33.0",     0.33 },
    { "size",                 "30",       0.5 },
    { "diffusion",            "50.0",     0.5 },
    { "dampingFreq_hall",     "4000",     4000.0 },
    { "dampingFreq_room_er",  "11000",    11000.0 },
    { "dampingFreq_room_tl",  "5000",     5000.0 },
    { "dampingFreq_ambience", "10000",    10000.0 },
    { "dampingFreq_plate",    "3000",     3000.0 },
    { "character",            "balanced", 0.5 },
    { "dampingIntensity",     "50.0",     0.5 },
};

// The plate edition keeps fifteen of them in the same relative order. Its
// decay and size texts always use the Plate's ranges.
std::vector<ParameterExpectation> plateEditionParameters()
{
    // Only these two texts differ from the full edition's defaults; their values stay the same.
    const std::map<juce::String, const char*> plateTexts { { "decay", "2.5 sec" }, { "size", "2.0" } };
    // Five of the full edition's twenty parameters are dropped, which leaves the fifteen the
    // comment above promises.
    const juce::StringArray absent { "algorithm", "dampingFreq_hall", "dampingFreq_room_er",
                                     "dampingFreq_room_tl", "dampingFreq_ambience" };
    std::vector<ParameterExpectation> result;

    // `p` is a copy, so overriding its text leaves fullEditionParameters untouched.
    for (auto p : fullEditionParameters)
    {
        if (absent.contains (p.id))
            continue;

        if (auto it = plateTexts.find (p.id); it != plateTexts.end())
            p.defaultText = it->second;

        result.push_back (p);
    }

    return result;
}


// The tail length a VST3 host must be told, at every sample rate checked.
constexpr double tailLengthSeconds = 40.0;
// Fails a check in checkProcessing and the mono run; in the storm it only triggers a warning.
constexpr float peakLimit = 15.848932f;            // +24 dBFS
// A sample counts as silent only when strictly below this; see Renderer::tail.
constexpr float silenceThreshold = 3.1622777e-8f;  // -150 dBFS
// The longest stretch of silence input that Renderer::tail feeds before it gives up.
constexpr double maxTailSeconds = 60.0;
constexpr double settledSeconds = 1.0;             // this long below -150 dBFS counts as died away
// Only the automation storm is held to this looser limit.
constexpr float stormBound = 1000.0f;              // +60 dBFS: beyond this the output is not bounded

//==============================================================================
// Targets

enum class Format { vst3, lv2 };

// One bundle of one edition in one format; parseArguments makes up to four of them.
struct Target
{
    juce::String edition;      // "LumoVerb" or "LumoVerb Plate"
    Format format;
    juce::File bundle;
    // Used for LV2 targets only; left empty for VST3.
    juce::String lv2Uri;
    // In the order a host should list them: the full list or the plate edition's fifteen.
    std::vector<ParameterExpectation> parameters;
    // Also decides which algorithms the tail and decay checks visit, and whether the editor check
    // expects the full edition's window.
    int numAlgorithms;         // the values of `algorithm`; 1 where there is none

    juce::String formatName() const { return format == Format::vst3 ? "VST3" : "LV2"; }
    juce::String title() const      { return edition + " (" + formatName() + ")"; }
};

// What the command line sets; parseArguments fills it.
struct Options
{
    // Multiplies every audio duration of the processing checks; parseArguments clamps it to
    // 0.01..10.
    double scale = 1.0;
    // Overridden by --seed. validate starts a new juce::Random from it for each target, so every
    // target sees the same random sequence.
    juce::int64 seed = 20240611;
    std::vector<Target> targets;
};

//==============================================================================
// Loading

class Loader
{
public:
    // Finds the plug-in types of a target and instantiates the first one. VST3 scans the bundle
    // directly; LV2 scans the bundle's parent folder once and then looks the plug-in up by URI. On
    // failure `error` explains why and the result is null.
    std::unique_ptr<juce::AudioPluginInstance> load (const Target& target, double sampleRate, int blockSize, juce::String& error)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        // The base class reference lets one createInstanceFromDescription call serve both formats.
        juce::AudioPluginFormat& format = target.format == Format::vst3 ? static_cast<juce::AudioPluginFormat&> (vst3)
                                                                         : static_cast<juce::AudioPluginFormat&> (lv2);

        if (target.format == Format::vst3)
        {
            // Fills `types` with what the bundle declares; an empty list is reported below.
            vst3.findAllTypesForFile (types, target.bundle.getFullPathName());
        }
        else
        {
            // Only the folder that holds the built bundle is searched (the
            // default locations are empty: HOME points at a scratch folder).
            const auto folder = target.bundle.getParentDirectory().getFullPathName();

            // The checks load the same target many times; each folder is scanned only on its first
            // load.
            if (! searchedLv2Folders.contains (folder))
            {
                lv2.searchPathsForPlugins (juce::FileSearchPath (folder), false, false);
                searchedLv2Folders.add (folder);
            }

            lv2.findAllTypesForFile (types, target.lv2Uri);
        }

        if (types.isEmpty())
        {
            error = "no plug-in found in " + (target.format == Format::vst3 ? target.bundle.getFullPathName() : target.lv2Uri);
            return nullptr;
        }

        // Kept for checkIdentity, which compares the description's name with the expected edition;
        // only the first type found is used.
        lastDescription = *types[0];
        // Fills `error` and returns null when the instance cannot be made.
        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    juce::PluginDescription lastDescription;

private:
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    juce::StringArray searchedLv2Folders;
};

// Points at main's loader only while the framework is initialised; loadOrFail needs it set.
Loader* loader = nullptr;

// Loads a target and records a failed check when that is not possible; callers return early on
// null, so a target that cannot load does not stop the run.
std::unique_ptr<juce::AudioPluginInstance> loadOrFail (const Target& target, double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;
    auto instance = loader->load (target, sampleRate, blockSize, error);

    if (instance == nullptr)
        report.fail ("load: " + error);

    return instance;
}

//==============================================================================
// Parameters

struct ParameterList
{
    // The plug-in's own parameters, in the host's order.
    std::vector<juce::AudioProcessorParameter*> ours;
    juce::AudioProcessorParameter* wrapperBypass = nullptr;
    // The bypass parameter's position in the host's full list, or -1 when the host reports none.
    int wrapperBypassIndex = -1;
};

// JUCE's VST3 and LV2 wrappers add a bypass parameter of their own (VST3: a
// parameter flagged as bypass; LV2: the port designated lv2:enabled). The host
// reports it as the instance's bypass parameter; it is not one of ours.
ParameterList listParameters (juce::AudioPluginInstance& instance)
{
    // Compares pointers with the instance's bypass parameter; when it is null no entry matches and
    // every parameter counts as ours.
    ParameterList list;
    list.wrapperBypass = instance.getBypassParameter();

    const auto& all = instance.getParameters();

    for (int i = 0; i < all.size(); ++i)
    {
        if (all[i] == list.wrapperBypass)
            list.wrapperBypassIndex = i;
        else
            list.ours.push_back (all[i]);
    }

    return list;
}

// Declared ahead because ourId calls it before its definition below.
juce::String parameterId (juce::AudioProcessorParameter& p);

// Our ID of a hosted parameter: VST3 shows it as the name; LV2 ends the
// property URI with it (its label is a human one).
juce::String ourId (juce::AudioProcessorParameter& p)
{
    // For LV2, everything after the last colon of the host ID: for example "des:<plug-in URI>:mix"
    // gives "mix", even when the URI has colons of its own.
    const auto hostId = parameterId (p);

    if (hostId.startsWith ("des:"))
        return hostId.fromLastOccurrenceOf (":", false, false);

    // VST3 IDs carry no "des:" prefix, so the name, which is our ID there, is used.
    return p.getName (1024);
}

// The label an LV2 host shows for each of our parameters.
juce::String expectedLv2Label (const juce::String& id)
{
    // The human labels an LV2 host must show, keyed by our ID.
    static const std::map<juce::String, juce::String> labels {
        { "algorithm", "Algorithm" }, { "mix", "Mix" }, { "predelayMs", "Pre-Delay" }, { "decay", "Decay" },
        { "highCut", "High Cut" }, { "lowCut", "Low Cut" }, { "tilt", "Tilt" }, { "duckingAmount", "Ducking Amount" },
        { "duckingSpeed", "Ducking Speed" }, { "modulationFrequency", "Modulation Rate" }, { "modulationWidth", "Modulation Depth" },
        { "size", "Size" }, { "diffusion", "Diffusion" }, { "dampingFreq_hall", "Hall Damping" },
        { "dampingFreq_room_er", "Room Early Damping" }, { "dampingFreq_room_tl", "Room Tail Damping" },
        { "dampingFreq_ambience", "Air Damping" }, { "dampingFreq_plate", "Plate Damping" }, { "character", "Character" },
        { "dampingIntensity", "Damping Intensity" },
    };

    // An unknown ID comes back as itself, which then fails the name comparison for LV2.
    const auto found = labels.find (id);
    return found != labels.end() ? found->second : id;
}

// An LV2 host sees the modulation rate in hertz, four times the stored value.
double lv2Scale (const juce::String& id)
{
    // For example, modulationFrequency's default 0.5 must read 2.0 on LV2, the same number as the
    // VST3 text "2.00".
    return id == "modulationFrequency" ? 4.0 : 1.0;
}

// VST3 keeps the plug-in's order. LV2 lists parameters as an unordered set
// (patch:writable), which the host reads back sorted by URI; there the list
// is put into our order by ID before it is compared.
std::vector<juce::AudioProcessorParameter*> inOurOrder (const Target& target, std::vector<juce::AudioProcessorParameter*> params)
{
    // VST3 lists are returned unchanged; only LV2 is reordered.
    if (target.format != Format::lv2)
        return params;

    // The position of a parameter's ID in the expected list; IDs not in it rank after all expected
    // ones.
    auto rank = [&] (juce::AudioProcessorParameter* p)
    {
        for (size_t i = 0; i < target.parameters.size(); ++i)
            if (ourId (*p) == target.parameters[i].id)
                return (int) i;

        return (int) target.parameters.size();
    };

    // The stable sort keeps the host's order among parameters of equal rank, so any unknown
    // parameters stay together at the end in the order they came.
    std::stable_sort (params.begin(), params.end(), [&] (auto* a, auto* b) { return rank (a) < rank (b); });
    return params;
}

// The ID the host itself gives a parameter; empty for a parameter that is not a hosted one.
juce::String parameterId (juce::AudioProcessorParameter& p)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
        return hosted->getParameterID();

    return {};
}

juce::String expectedHostId (const Target& target, const juce::String& id)
{
    // JUCE's LV2 host names a parameter by its property URI, "des:" in front.
    if (target.format == Format::lv2)
        return "des:" + target.lv2Uri + ":" + id;

    // JUCE's VST3 wrapper numbers each parameter by the hash of its ID, with
    // the top bit cleared.
    const auto hash = (juce::uint32) id.hashCode() & 0x7fffffffu;
    // The hash is printed as an unsigned decimal number, which is how the host ID is compared.
    return juce::String (hash);
}

// A number at the start of a text, as a host's fallback formatting or our
// own parsers read it; nullopt when there is none.
std::optional<double> leadingNumber (const juce::String& text)
{
    // Leading whitespace is dropped first; strtod itself would skip it too, but the comparison of
    // `end` with `start` below relies on the same pointer.
    const auto trimmed = text.trimStart();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtod stops at the first character that cannot continue a number: "33.3" reads 33.3, "2.00
    // Hz" reads 2.0, and "none" reads nothing.
    const auto value = std::strtod (start, &end);

    // No character consumed means no number at the start of the text.
    if (end == start)
        return std::nullopt;

    return value;
}

//==============================================================================
// Audio

struct SignalStats
{
    // The largest absolute finite sample seen.
    float peak = 0.0f;
    // `samples` counts sample frames, once per block whatever the channel count, so describe turns
    // it into seconds by dividing by the sample rate; nonFinite and denormal count individual
    // samples on every channel.
    juce::int64 samples = 0, nonFinite = 0, denormal = 0;

    void add (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* data = buffer.getReadPointer (c);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto x = data[i];

                // Non-finite samples are counted and kept out of the peak, which stays a finite
                // figure.
                if (! std::isfinite (x))
                {
                    ++nonFinite;
                    continue;
                }

                const auto a = std::abs (x);

                // Nonzero but below the smallest normal float: a subnormal value.
                if (a > 0.0f && a < FLT_MIN)
                    ++denormal;

                peak = std::max (peak, a);
            }
        }

        samples += numSamples;
    }

    // Combines two spans of audio: the peak is the larger one, the counts add up.
    void merge (const SignalStats& other)
    {
        peak = std::max (peak, other.peak);
        samples += other.samples;
        nonFinite += other.nonFinite;
        denormal += other.denormal;
    }

    // Ignores the peak; level limits are checked separately.
    bool clean() const { return nonFinite == 0 && denormal == 0; }

    // Duration, peak and counts for a check's message.
    juce::String describe (double sampleRate) const
    {
        return juce::String ((double) samples / sampleRate, 2) + " s, peak " + dbText (peak)
             + ", non-finite " + juce::String (nonFinite) + ", denormal " + juce::String (denormal);
    }
};

// What Renderer feeds the plug-in's inputs.
enum class Input { noise, silence };

class Renderer
{
public:
    // Holds references only: the instance and the generator must outlive the renderer.
    Renderer (juce::AudioPluginInstance& p, juce::Random& r) : plugin (p), rng (r) {}

    // Tells the plug-in the rate and largest block before preparing it, as hosts do, and sizes the
    // buffer for the wider of its input and output sides, never fewer than one channel.
    void prepare (double newSampleRate, int newMaxBlock)
    {
        sampleRate = newSampleRate;
        maxBlock = newMaxBlock;
        plugin.setRateAndBufferSizeDetails (sampleRate, maxBlock);
        plugin.prepareToPlay (sampleRate, maxBlock);
        channels = juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        buffer.setSize (channels, maxBlock);
    }

    // Renders one block; returns its statistics.
    SignalStats block (int numSamples, Input input, float gain = 1.0f)
    {
        // The buffer is sized for maxBlock, so callers must not ask for more; run and tail clamp
        // their sizes to it.
        jassert (numSamples <= maxBlock);
        // avoidReallocating keeps the memory sized by prepare; the channel count stays the same.
        buffer.setSize (channels, numSamples, false, false, true);
        // Cleared every block so that silence input and channels with no input start at zero.
        buffer.clear();

        if (input == Input::noise)
        {
            // Only the input channels get noise; any extra output channels start silent.
            for (int c = 0; c < plugin.getTotalNumInputChannels(); ++c)
            {
                auto* data = buffer.getWritePointer (c);

                for (int i = 0; i < numSamples; ++i)
                    data[i] = gain * (rng.nextFloat() * 2.0f - 1.0f);
            }
        }

        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);

        SignalStats stats;
        // Only the output channels are measured, over the samples of this block.
        stats.add (buffer, plugin.getTotalNumOutputChannels(), numSamples);
        return stats;
    }

    // Renders `numSamples` in blocks whose sizes `nextSize` chooses.
    SignalStats run (juce::int64 numSamples, Input input, const std::function<int()>& nextSize)
    {
        SignalStats stats;

        for (juce::int64 done = 0; done < numSamples;)
        {
            // Each requested size is clamped to 1..maxBlock and then to what is left: with
            // maxBlock 300, a request of 8000 becomes 300, and with 17 samples to go any request
            // becomes at most 17.
            const auto n = (int) juce::jmin ((juce::int64) juce::jlimit (1, maxBlock, nextSize()), numSamples - done);
            stats.merge (block (n, input));
            done += n;
        }

        return stats;
    }

    // Seconds to samples at the prepared rate, never fewer than one: 0.25 s at 44100 Hz gives
    // 11025.
    juce::int64 seconds (double s) const { return juce::jmax ((juce::int64) 1, (juce::int64) std::llround (s * sampleRate)); }

    struct Tail
    {
        // True when the output stayed below -150 dBFS for a full second before the 60 s limit.
        bool settled = false;
        // With the last loud sample at index 47999 at 48 kHz, this reads 1.0 s.
        double belowThresholdAfter = 0.0;  // seconds of silence input until the last sample at or above -150 dBFS
        // Stays -1 unless a full second of exact zeros followed the last nonzero sample.
        double exactZeroAfter = -1.0;       // until the last non-zero sample, when the output reached exact zero
        // Statistics of the silent blocks fed, merged into the check's totals by the callers.
        SignalStats stats;
    };

    // Feeds silence until the output has stayed below -150 dBFS for a second,
    // for at most 60 s of audio.
    Tail tail (int blockSize)
    {
        // -1 stands for no such sample yet, so a plug-in already silent counts from sample zero.
        Tail t;
        juce::int64 done = 0, lastLoud = -1, lastNonZero = -1;
        const auto limit = seconds (maxTailSeconds);
        const auto settleLength = seconds (settledSeconds);

        while (done < limit)
        {
            // The smallest of the requested block size, the prepared maximum and what is left of
            // the 60 s.
            const auto n = (int) juce::jmin ((juce::int64) juce::jmin (blockSize, maxBlock), limit - done);
            t.stats.merge (block (n, Input::silence));

            for (int c = 0; c < plugin.getTotalNumOutputChannels(); ++c)
            {
                // After block() returns, the buffer still holds that block's output, which this
                // loop scans.
                const auto* data = buffer.getReadPointer (c);

                for (int i = 0; i < n; ++i)
                {
                    const auto a = std::abs (data[i]);

                    // Written as a negated comparison so that a NaN also counts as loud.
                    if (! (a < silenceThreshold))
                        lastLoud = juce::jmax (lastLoud, done + i);

                    if (a != 0.0f)
                        lastNonZero = juce::jmax (lastNonZero, done + i);
                }
            }

            done += n;

            // Settled once a full second has passed since the last loud sample. At 48 kHz, with
            // the last loud sample at index 100000, it settles when `done` reaches 148001 or more,
            // checked at the end of each block.
            if (done - (lastLoud + 1) >= settleLength)
            {
                t.settled = true;
                break;
            }
        }

        t.belowThresholdAfter = (double) (lastLoud + 1) / sampleRate;

        // Whether the output fell to exact zero is only known when a full second of zeros follows;
        // otherwise exactZeroAfter keeps its -1.
        if (done - (lastNonZero + 1) >= settleLength)
            t.exactZeroAfter = (double) (lastNonZero + 1) / sampleRate;

        return t;
    }

    // Public so that callers can read the prepared rate and size; prepare sets both.
    double sampleRate = 44100.0;
    int maxBlock = 512;

private:
    juce::AudioPluginInstance& plugin;
    juce::Random& rng;
    juce::AudioBuffer<float> buffer;
    // Set by prepare from the plug-in's channel counts; block sizes its buffer with it.
    int channels = 2;
};

//==============================================================================
// State blobs
//
// Our state is JUCE's XML-in-a-memory-block: magic 0x21324356, a 32-bit
// length, the XML text and a zero byte. Hosts wrap it: JUCE's VST3 host keeps
// the component state (our blob, plus the wrapper's own data after it) in
// base64 inside an XML document of its own; JUCE's LV2 host keeps the plug-in's
// state property (our blob in JUCE base64) in a Turtle document.

constexpr juce::uint32 stateMagic = 0x21324356;

// `size` covers the 8-byte header, the XML text and its trailing zero.
struct BlobLocation { size_t offset = 0, size = 0; };

// Scans every byte offset for the magic number read as little-endian and returns the first place
// whose declared length fits inside the chunk. At offset 16, a length of 500 needs a chunk of at
// least 16 + 8 + 500 + 1 = 525 bytes; a match that does not fit is passed over and the scan goes
// on.
std::optional<BlobLocation> findOurBlob (const juce::MemoryBlock& chunk)
{
    const auto* bytes = static_cast<const char*> (chunk.getData());

    for (size_t i = 0; i + 8 <= chunk.getSize(); ++i)
    {
        if (juce::ByteOrder::littleEndianInt (bytes + i) != stateMagic)
            continue;

        const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + i + 4);

        if (i + 8 + length + 1 <= chunk.getSize())
            return BlobLocation { i, 8 + length + 1 };
    }

    return std::nullopt;
}

// Calls `edit` with the plug-in chunk inside a host state; writes the chunk
// back when `edit` returns true. Returns false when the chunk is not found.
bool withPluginChunk (Format format, juce::MemoryBlock& hostState, const std::function<bool (juce::MemoryBlock&)>& edit)
{
    if (format == Format::vst3)
    {
        // JUCE's VST3 host state is itself an XML document in JUCE's binary form; a state that
        // does not parse as one is not ours to edit.
        auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (outer == nullptr)
            return false;

        // The plug-in chunk is the base64 text of the IComponent element.
        auto* component = outer->getChildByName ("IComponent");
        juce::MemoryBlock chunk;

        if (component == nullptr || ! chunk.fromBase64Encoding (component->getAllSubText()))
            return false;

        // Writing back replaces the element's text with the edited chunk and rebuilds the whole
        // host state around it.
        if (edit (chunk))
        {
            component->deleteAllTextElements();
            component->addTextElement (chunk.toBase64Encoding());
            hostState.reset();
            juce::AudioProcessor::copyXmlToBinary (*outer, hostState);
        }

        return true;
    }

    // For LV2 the host state is the Turtle text; the chunk is the first quoted string after the
    // first "StateString".
    auto text = hostState.toString();
    const auto key = text.indexOf ("StateString");

    if (key < 0)
        return false;

    const auto open = text.indexOfChar (key, '"');
    // Both quotes must be found; a quote missing on either side means no chunk.
    const auto close = open >= 0 ? text.indexOfChar (open + 1, '"') : -1;

    if (close < 0)
        return false;

    juce::MemoryBlock chunk;

    // fromBase64Encoding is JUCE's own base64 form, the one the LV2 state property uses.
    if (! chunk.fromBase64Encoding (text.substring (open + 1, close)))
        return false;

    if (edit (chunk))
    {
        // Only the text between the quotes is replaced; everything before and after, quotes
        // included, is kept as it was.
        text = text.substring (0, open + 1) + chunk.toBase64Encoding() + text.substring (close);
        hostState.reset();
        hostState.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    return true;
}

// The host state is taken by value and the edit returns false, so nothing is written back
// anywhere. The result is null when no chunk is found, no blob is in it, or the blob does not
// parse.
std::unique_ptr<juce::XmlElement> ourStateXml (Format format, juce::MemoryBlock hostState)
{
    std::unique_ptr<juce::XmlElement> xml;

    withPluginChunk (format, hostState, [&] (juce::MemoryBlock& chunk)
    {
        if (auto where = findOurBlob (chunk))
            xml = juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (chunk.getData()) + where->offset, (int) where->size);

        return false;
    });

    return xml;
}

// Parses our blob inside the host state, lets `edit` change its XML, and splices the re-encoded
// blob back between the bytes before and after it, so wrapper data that follows our blob stays in
// place. Returns true only when a chunk was found and its blob was parsed and rewritten.
bool editOurState (Format format, juce::MemoryBlock& hostState, const std::function<void (juce::XmlElement&)>& edit)
{
    bool edited = false;

    const auto found = withPluginChunk (format, hostState, [&] (juce::MemoryBlock& chunk)
    {
        const auto where = findOurBlob (chunk);

        // Returning false here leaves the host state untouched and `edited` false.
        if (! where)
            return false;

        auto xml = juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (chunk.getData()) + where->offset, (int) where->size);

        if (xml == nullptr)
            return false;

        edit (*xml);

        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);

        juce::MemoryBlock rebuilt;
        // The rebuilt chunk is prefix, new blob, suffix; the new blob's length may differ from the
        // old one's.
        rebuilt.append (chunk.getData(), where->offset);
        rebuilt.append (blob.getData(), blob.getSize());
        rebuilt.append (static_cast<const char*> (chunk.getData()) + where->offset + where->size,
                        chunk.getSize() - where->offset - where->size);
        chunk = rebuilt;
        edited = true;
        return true;
    });

    return found && edited;
}

//==============================================================================
// The checks

void processOneBlock (juce::AudioPluginInstance& plugin, int numSamples = 64)
{
    // A silent block sized for the wider side of the plug-in; checks call it after changing values
    // so that the plug-in takes them up before they read its state or texts.
    juce::AudioBuffer<float> buffer (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), numSamples);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
}

// Relies on the loader's lastDescription coming from the load that made `plugin`; validate calls
// this right after that load.
void checkIdentity (const Target& target, juce::AudioPluginInstance& plugin)
{
    report.check (plugin.getName() == target.edition, "name " + quoted (plugin.getName()) + " (expected " + quoted (target.edition) + ")");
    report.check (loader->lastDescription.name == target.edition,
                  "description names it " + quoted (loader->lastDescription.name));
    report.check (! plugin.acceptsMidi() && ! plugin.producesMidi(), "takes and makes no MIDI");
}

// Matches our parameters one by one against the expected list: name or LV2 label, host ID, fresh
// value at its default, and the default's text, or for LV2 the number a host formats. Each
// mismatch fails on its own; four summary checks follow.
void checkParameters (const Target& target, juce::AudioPluginInstance& plugin)
{
    auto list = listParameters (plugin);
    // For LV2 the host order is by URI, so the list is sorted into ours before comparing by index.
    list.ours = inOurOrder (target, list.ours);

    if (target.format == Format::lv2)
        Report::info ("LV2 has no parameter order (an unordered set of properties); the list is compared in our order, matched by ID");

    const auto& expected = target.parameters;

    if (list.wrapperBypass != nullptr)
        Report::info ("excluded the wrapper's own bypass parameter " + quoted (list.wrapperBypass->getName (64))
                      + " at host index " + juce::String (list.wrapperBypassIndex) + " of "
                      + juce::String (plugin.getParameters().size()));
    else
        Report::info ("the host reports no bypass parameter of the wrapper");

    // A different count would pair the wrong parameters in the index-wise comparison below, so the
    // rest is skipped.
    if (! report.check (list.ours.size() == expected.size(),
                        "parameter count " + juce::String ((int) list.ours.size()) + " (expected " + juce::String ((int) expected.size()) + ")"))
        return;

    int badNames = 0, badIds = 0, badDefaults = 0, badTexts = 0;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto& p = *list.ours[i];
        const auto& e = expected[i];

        const auto expectedName = target.format == Format::lv2 ? expectedLv2Label (e.id) : juce::String (e.id);

        if (p.getName (1024) != expectedName)
        {
            ++badNames;
            report.fail ("parameter " + juce::String ((int) i) + " is named " + quoted (p.getName (1024)) + ", expected " + quoted (expectedName));
        }

        const auto hostId = parameterId (p);

        if (hostId != expectedHostId (target, e.id))
        {
            ++badIds;
            report.fail ("parameter " + quoted (e.id) + " has host ID " + quoted (hostId) + ", expected " + quoted (expectedHostId (target, e.id)));
        }

        // A fresh instance must hold every default, to within 1e-5 on the normalised scale.
        if (std::abs (p.getValue() - p.getDefaultValue()) > 1.0e-5f)
        {
            ++badDefaults;
            report.fail ("parameter " + quoted (e.id) + " starts at " + juce::String (p.getValue()) + ", its default is " + juce::String (p.getDefaultValue()));
        }

        // The default's text is asked for even when the current value differs from it.
        const auto text = p.getText (p.getDefaultValue(), 1024);

        if (target.format == Format::vst3)
        {
            if (text != e.defaultText)
            {
                ++badTexts;
                report.fail ("default text of " + quoted (e.id) + " is " + quoted (text) + ", expected " + quoted (e.defaultText));
            }
        }
        else if (juce::String (e.id) == "algorithm")
        {
            // An enumeration: the host shows its scale point's label.
            if (text != e.defaultText)
            {
                ++badTexts;
                report.fail ("default label of \"algorithm\" is " + quoted (text) + ", expected " + quoted (e.defaultText));
            }
        }
        else
        {
            // LV2 carries values, not texts: the host formats the number.
            const auto value = leadingNumber (text);

            const auto expectedValue = e.defaultValue * lv2Scale (e.id);

            // The tolerance is relative with a floor of one: highCut's 10000 allows 10, mix's
            // 0.333 allows 0.001.
            if (! value || std::abs (*value - expectedValue) > 1.0e-3 * juce::jmax (1.0, std::abs (expectedValue)))
            {
                ++badTexts;
                report.fail ("default value of " + quoted (e.id) + " reads " + quoted (text) + ", expected " + juce::String (expectedValue));
            }
        }
    }

    // The message names the first and last expected IDs so that a report shows which list was
    // checked.
    report.check (badNames == 0, juce::String (target.format == Format::vst3 ? "order and names" : "human labels") + " of all " + juce::String ((int) expected.size()) + " parameters (" + juce::String (expected.front().id) + " ... " + juce::String (expected.back().id) + ")");
    report.check (badIds == 0, "parameter IDs as the host sees them (" + (target.format == Format::vst3 ? juce::String ("hashes of our IDs") : juce::String ("des:<plug-in URI>:<ID>")) + ")");
    report.check (badDefaults == 0, "a fresh instance has every parameter at its default");

    if (target.format == Format::vst3)
    {
        report.check (badTexts == 0, "default value texts");
    }
    else
    {
        report.check (badTexts == 0, "default values (LV2 passes numbers; \"algorithm\" by its label)");
        report.skip ("LV2: value texts other than the algorithm's labels; the format carries no text conversion, hosts format the numbers themselves");
    }
}

// For LV2, checks the algorithm's labels and that choosing each label selects that algorithm; for
// VST3, checks that every parameter's text reads back to the same text, and that the decay text
// follows the algorithm.
void checkTextRoundTrip (const Target& target, juce::AudioPluginInstance& plugin, juce::Random& rng)
{
    if (target.format != Format::vst3)
    {
        // The only texts that come from the plug-in are the algorithm's labels.
        const auto list = listParameters (plugin);

        for (auto* p : list.ours)
        {
            if (ourId (*p) != "algorithm")
                continue;

            const juce::StringArray expected { "Hall", "Room", "Plate", "Air" };
            juce::StringArray shown;

            // The four algorithms sit at normalised 0, 1/3, 2/3 and 1.
            for (int i = 0; i < 4; ++i)
                shown.add (p->getText ((float) i / 3.0f, 64));

            // JUCE 7.0.5's LV2 wrapper writes the scale points' values
            // normalised (0, 0.333, 0.667, 1) on the parameter's 0..3 range;
            // the build mends the bundle's Turtle files.
            report.check (shown == expected, "\"algorithm\" values 0..3 show as " + shown.joinIntoString (", ")
                                                 + " (expected " + expected.joinIntoString (", ") + ")");

            // Set to the value of the scale point of each label (the host finds
            // it through lilv), the plug-in runs that algorithm.
            plugin.prepareToPlay (48000.0, 512);
            juce::StringArray selected;

            for (int i = 0; i < 4; ++i)
            {
                // The value the label reads as is set and a block processed, so that the saved
                // state shows the algorithm the plug-in took up; "?" marks a state without it.
                p->setValue (p->getValueForText (expected[i]));
                processOneBlock (plugin);

                juce::MemoryBlock state;
                plugin.getStateInformation (state);
                const auto xml = ourStateXml (target.format, state);
                auto* param = xml != nullptr ? xml->getChildByAttribute ("id", "algorithm") : nullptr;
                selected.add (param != nullptr ? juce::String (juce::roundToInt (param->getDoubleAttribute ("value"))) : juce::String ("?"));
            }

            // Puts the algorithm back at Hall and releases the plug-in before the next checks.
            p->setValue (0.0f);
            processOneBlock (plugin);
            plugin.releaseResources();

            report.check (selected == juce::StringArray { "0", "1", "2", "3" },
                          "the scale points of Hall, Room, Plate, Air select the algorithms 0..3: the plug-in saves " + selected.joinIntoString (", "));
        }

        return;
    }

    // From here on VST3 only, which carries the plug-in's own texts.
    const auto list = listParameters (plugin);
    int checkedTexts = 0;
    // Failures are counted against this starting point, so the summary check fails when any value
    // of any parameter failed.
    const auto failuresBefore = report.failed;

    for (auto* p : list.ours)
    {
        const auto id = p->getName (1024);
        // Ends, quarters, near-ends and the default, plus twelve random values: twenty per
        // parameter.
        std::vector<float> values { 0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, p->getDefaultValue() };

        for (int i = 0; i < 12; ++i)
            values.push_back (rng.nextFloat());

        for (auto v : values)
        {
            const auto text = p->getText (v, 1024);
            const auto back = p->getValueForText (text);
            const auto again = p->getText (back, 1024);

            // A read-back outside 0..1 is reported on its own and is not counted among the checked
            // texts.
            if (! std::isfinite (back) || back < 0.0f || back > 1.0f)
            {
                report.fail (quoted (id) + ": text " + quoted (text) + " reads back as " + juce::String (back) + ", outside 0..1");
                continue;
            }

            ++checkedTexts;

            // Texts, not values, are compared: a text rounds its value, so only the text must
            // survive a second trip.
            if (again != text)
                report.fail (quoted (id) + ": value " + juce::String (v) + " reads " + quoted (text) + ", which reads back as "
                             + juce::String (back) + " = " + quoted (again));
        }
    }

    // Also fails when no text was checked at all.
    report.check (report.failed == failuresBefore && checkedTexts > 0,
                  "text round trip (value -> text -> value -> text) of every parameter: " + juce::String (checkedTexts) + " texts");

    // The decay text follows the selected algorithm.
    if (target.numAlgorithms > 1)
    {
        // Picked by ID out of the plug-in's list; the check runs only when both are found.
        juce::AudioProcessorParameter* algorithm = nullptr;
        juce::AudioProcessorParameter* decay = nullptr;

        for (auto* p : list.ours)
        {
            if (ourId (*p) == "algorithm") algorithm = p;
            if (ourId (*p) == "decay")     decay = p;
        }

        if (algorithm != nullptr && decay != nullptr)
        {
            const juce::StringArray names { "Hall", "Room", "Plate", "Air" };
            const juce::StringArray expected { "3.0 sec", "1.00 sec", "2.5 sec", "0.30 sec" };
            juce::StringArray shown;

            plugin.prepareToPlay (44100.0, 512);

            for (int a = 0; a < 4; ++a)
            {
                // Each algorithm is set and a block processed before the decay's text at
                // normalised 0.5 is read.
                algorithm->setValue ((float) a / 3.0f);
                processOneBlock (plugin);
                shown.add (decay->getText (0.5f, 64));
            }

            algorithm->setValue (0.0f);
            processOneBlock (plugin);
            plugin.releaseResources();

            report.check (shown == expected, "decay text at 0.5 follows the algorithm: " + shown.joinIntoString (", ")
                                                 + " (expected " + expected.joinIntoString (", ") + ")");
        }
    }
}

// Tries each case on a copy of the current layout with only bus 0 changed, then restores the
// layout the plug-in had.
void checkLayouts (const Target& target, juce::AudioPluginInstance& plugin)
{
    using Set = juce::AudioChannelSet;

    const auto current = plugin.getBusesLayout();

    // With any other bus count the bus-0 cases below would not make sense.
    if (current.inputBuses.size() != 1 || current.outputBuses.size() != 1)
    {
        report.fail ("expected one input and one output bus, found " + juce::String (current.inputBuses.size())
                     + " and " + juce::String (current.outputBuses.size()));
        return;
    }

    report.check (current.getMainInputChannelSet() == Set::stereo() && current.getMainOutputChannelSet() == Set::stereo(),
                  "default layout is stereo in, stereo out");

    struct Case { const char* name; Set in, out; bool expected; };
    const Case cases[] {
        { "mono in, mono out",       Set::mono(),             Set::mono(),             true },
        { "stereo in, stereo out",   Set::stereo(),           Set::stereo(),           true },
        { "mono in, stereo out",     Set::mono(),             Set::stereo(),           false },
        { "stereo in, mono out",     Set::stereo(),           Set::mono(),             false },
        { "quadraphonic",            Set::quadraphonic(),     Set::quadraphonic(),     false },
        { "5.1 in, 5.1 out",         Set::create5point1(),    Set::create5point1(),    false },
        { "stereo in, 5.1 out",      Set::stereo(),           Set::create5point1(),    false },
    };

    for (const auto& c : cases)
    {
        auto layout = current;
        layout.inputBuses.getReference (0) = c.in;
        layout.outputBuses.getReference (0) = c.out;

        // Only a case expected to be accepted and not stereo in is skipped for LV2; a refusal can
        // still be checked.
        if (target.format == Format::lv2 && c.expected && c.in != Set::stereo())
        {
            report.skip (juce::String ("LV2: ") + c.name + "; an LV2 plug-in has a fixed set of ports (two in, two out), so a host cannot ask for another channel count");
            continue;
        }

        const auto accepted = plugin.checkBusesLayoutSupported (layout);
        report.check (accepted == c.expected, juce::String (c.name) + (c.expected ? " accepted" : " refused"));
    }

    // The layout checks must leave the instance as it was for the checks that share it.
    plugin.setBusesLayout (current);
}

// Latency at two rates for both formats; the tail length only for VST3.
void checkTailAndLatency (const Target& target, juce::AudioPluginInstance& plugin)
{
    for (const auto sampleRate : { 44100.0, 96000.0 })
    {
        plugin.setRateAndBufferSizeDetails (sampleRate, 512);
        plugin.prepareToPlay (sampleRate, 512);
        // A block is processed before asking, so the figures come from a running plug-in.
        processOneBlock (plugin);

        report.check (plugin.getLatencySamples() == 0,
                      "no latency at " + juce::String (sampleRate, 0) + " Hz (reports " + juce::String (plugin.getLatencySamples()) + " samples)");

        if (target.format == Format::vst3)
            report.check (std::abs (plugin.getTailLengthSeconds() - tailLengthSeconds) < 1.0e-3,
                          "tail " + juce::String (plugin.getTailLengthSeconds(), 3) + " s at " + juce::String (sampleRate, 0) + " Hz (expected 40 s)");

        plugin.releaseResources();
    }

    if (target.format == Format::lv2)
        report.skip ("LV2: tail length; LV2 has no tail-length query that JUCE 7.0.5's host reads (it always reports 0)");
}

// Sets every parameter of one instance to a random value, stores a preset name through its blob,
// reloads that state, saves again and loads the result into a second fresh instance, then compares
// values, texts and the saved blobs.
void checkState (const Target& target, juce::Random& rng)
{
    auto first = loadOrFail (target, 48000.0, 512);
    auto second = loadOrFail (target, 48000.0, 512);

    if (first == nullptr || second == nullptr)
        return;

    first->prepareToPlay (48000.0, 512);
    second->prepareToPlay (48000.0, 512);

    const auto firstParams = inOurOrder (target, listParameters (*first).ours);
    const auto secondParams = inOurOrder (target, listParameters (*second).ours);

    if (firstParams.size() != target.parameters.size() || secondParams.size() != target.parameters.size())
    {
        report.fail ("state round trip: unexpected parameter count");
        return;
    }

    // setValue takes normalised values, so random floats in 0..1 stay inside every range.
    for (auto* p : firstParams)
        p->setValue (rng.nextFloat());

    processOneBlock (*first);

    // A name with bytes outside ASCII, so the round trip also carries UTF-8 text.
    const auto presetName = juce::String::fromUTF8 ("Validation \xe2\x80\x93 Late Hall");
    juce::MemoryBlock state;
    first->getStateInformation (state);

    if (auto xml = ourStateXml (target.format, state))
        report.check (xml->hasTagName ("Parameters") && xml->getStringAttribute ("version") == "1.1.9",
                      "the host's state holds our blob: <" + xml->getTagName() + "> version " + quoted (xml->getStringAttribute ("version")));
    else
        report.fail ("our state blob is not found inside the host's state");

    // Without the name in the state the rest of the round trip would not test it, so a failure
    // here ends the check.
    if (! report.check (editOurState (target.format, state, [&] (juce::XmlElement& xml) { xml.setAttribute ("presetName", presetName); }),
                        "set \"presetName\" through a state blob"))
        return;

    // The instance loads the edited state and saves again, so `saved` is the plug-in's own rewrite
    // of it.
    first->setStateInformation (state.getData(), (int) state.getSize());
    processOneBlock (*first);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    processOneBlock (*second);

    int mismatches = 0;
    const auto savedState = ourStateXml (target.format, saved);

    // Values are compared by position; both lists were put in our order and checked for the
    // expected count above.
    for (size_t i = 0; i < firstParams.size(); ++i)
    {
        const auto a = firstParams[i]->getValue(), b = secondParams[i]->getValue();
        const auto ta = firstParams[i]->getText (a, 1024), tb = secondParams[i]->getText (b, 1024);
        const auto id = juce::String (target.parameters[i].id);

        if (target.format == Format::vst3)
        {
            // VST3 must agree exactly: the normalised value within 1e-5 and the identical text.
            if (std::abs (a - b) > 1.0e-5f || ta != tb)
            {
                ++mismatches;
                report.fail ("state round trip: " + quoted (id) + " is " + juce::String (b) + " (" + tb
                             + ") in the fresh instance, " + juce::String (a) + " (" + ta + ") in the saved one");
            }

            continue;
        }

        // An LV2 host keeps its own copy of the values it sent, which the
        // plug-in then snaps to its intervals; the saved state holds what the
        // plug-in took. The fresh instance must show those values.
        auto* param = savedState != nullptr ? savedState->getChildByAttribute ("id", id) : nullptr;

        if (param == nullptr)
        {
            ++mismatches;
            report.fail ("state round trip: " + quoted (id) + " is missing from the saved state");
            continue;
        }

        // An LV2 host sees the value in its own scale (the modulation rate in hertz).
        const auto expected = param->getDoubleAttribute ("value") * (target.format == Format::lv2 ? lv2Scale (id) : 1.0);
        // The algorithm's text is a label, so its normalised value times three gives the number;
        // other parameters are read from the start of their text.
        const auto shown = id == "algorithm" ? std::optional<double> (b * 3.0) : leadingNumber (tb);

        // Same relative tolerance as in checkParameters: 1e-3, with a floor of one.
        if (! shown || std::abs (*shown - expected) > 1.0e-3 * juce::jmax (1.0, std::abs (expected)))
        {
            ++mismatches;
            report.fail ("state round trip: " + quoted (id) + " shows " + tb + " in the fresh instance, the saved state holds " + juce::String (expected));
        }
    }

    report.check (mismatches == 0, "state round trip into a fresh instance restores all " + juce::String ((int) firstParams.size()) + " parameters");

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    const auto xml = ourStateXml (target.format, restored);
    // "<no state>" can never equal the preset name, so a missing blob fails the check.
    const auto restoredName = xml != nullptr ? xml->getStringAttribute ("presetName") : juce::String ("<no state>");
    report.check (restoredName == presetName, "state round trip restores \"presetName\" (" + quoted (restoredName) + ")");

    // Values inside the blobs, parameter by parameter.
    if (const auto savedXml = ourStateXml (target.format, saved); savedXml != nullptr && xml != nullptr)
    {
        // Counts saved values that are missing from, or differ in, the second instance's blob.
        int differing = 0;

        for (auto* child : savedXml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            auto* other = xml->getChildByAttribute ("id", id);

            // The tolerance is relative, 1e-4 with a floor of one, since the blobs hold plain
            // values of very different scales.
            if (other == nullptr || std::abs (other->getDoubleAttribute ("value") - child->getDoubleAttribute ("value")) > 1.0e-4 * juce::jmax (1.0, std::abs (child->getDoubleAttribute ("value"))))
                ++differing;
        }

        // The child count must also match, so a blob holding extra or fewer values fails even when
        // all shared values agree.
        report.check (differing == 0 && savedXml->getNumChildElements() == (int) target.parameters.size(),
                      "the fresh instance saves the same " + juce::String (savedXml->getNumChildElements()) + " values");
    }
}

// A host that restores a session after preparing the plug-in (Ardour does so
// for VST3): a session saved with mix at 0 must reopen dry only, and one saved
// with every parameter at the bottom of its range must sound like it.
void checkStateRestoredAfterPreparation (const Target& target, juce::Random& rng)
{
    // Loads a second instance, prepares it, and only then restores a state with mix at 0; a second
    // of noise must then come out equal to the input.
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    auto source = loadOrFail (target, sampleRate, blockSize);
    auto plugin = loadOrFail (target, sampleRate, blockSize);

    if (source == nullptr || plugin == nullptr)
        return;

    juce::MemoryBlock state;
    source->getStateInformation (state);

    // The default state of another fresh instance, with only mix changed to 0.
    if (! report.check (editOurState (target.format, state, [] (juce::XmlElement& xml)
                                      {
                                          for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
                                              if (param->getStringAttribute ("id") == "mix")
                                                  param->setAttribute ("value", 0.0);
                                      }),
                        "a state with mix at 0 made"))
        return;

    // Preparation comes before the state, the order this check is about.
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    const auto channels = juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, blockSize), input (channels, blockSize);
    juce::MidiBuffer midi;
    float largestDifference = 0.0f, inputPeak = 0.0f;
    // 0.1 s is 4800 samples: the first ten blocks, up to the one starting at 4608, are skipped,
    // and comparison begins with the block starting at 5120.
    const auto settle = (int) (0.1 * sampleRate); // the mixer glides for 50 ms

    // One second: 94 blocks of 512, the last one running past 48000.
    for (int done = 0; done < (int) sampleRate; done += blockSize)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (c, i, 0.25f * (rng.nextFloat() * 2.0f - 1.0f));

        // processBlock works in place, so the input is kept apart for the comparison.
        buffer.makeCopyOf (input, true);
        plugin->processBlock (buffer, midi);

        if (done < settle)
            continue;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                largestDifference = juce::jmax (largestDifference, std::abs (buffer.getSample (c, i) - input.getSample (c, i)));
                inputPeak = juce::jmax (inputPeak, std::abs (input.getSample (c, i)));
            }
    }

    plugin->releaseResources();

    // Also fails when no input was compared, since inputPeak then stays zero.
    report.check (inputPeak > 0.0f && largestDifference < 1.0e-4f,
                  "a state with mix at 0 restored after the preparation plays dry only: largest difference from the input "
                      + juce::String (largestDifference, 6));
}

/** Decay time from the energy decay curve of all channels, fitted between -5
    and -35 dB and extrapolated to 60 dB (T30); 0 if the curve stops short. */
double decayTimeT30 (const juce::AudioBuffer<float>& response, double sampleRate)
{
    // Backward integration: energy[i] is the sum of the squared samples of all channels from i to
    // the end; the extra entry is a zero that starts the sum.
    const auto length = response.getNumSamples();
    std::vector<double> energy ((size_t) length + 1, 0.0);

    for (int i = length; i-- > 0;)
    {
        double e = 0.0;

        for (int c = 0; c < response.getNumChannels(); ++c)
            e += (double) response.getSample (c, i) * response.getSample (c, i);

        energy[(size_t) i] = energy[(size_t) i + 1] + e;
    }

    // A silent response has no curve; 0 is returned.
    if (energy[0] <= 0.0)
        return 0.0;

    double sx = 0, sy = 0, sxx = 0, sxy = 0, n = 0;

    for (int i = 0; i < length; ++i)
    {
        // Level below the total energy in dB; the floor keeps log10 away from zero.
        const auto level = 10.0 * std::log10 (std::max (energy[(size_t) i], 1.0e-300) / energy[0]);

        // The first 5 dB of the decay are left out of the fit.
        if (level > -5.0)
            continue;

        // At the first point below -35 dB the least-squares slope of level over time is taken: a
        // slope of -20 dB/s gives 60 / 20 = 3 s. Fewer than two points or a slope that is not
        // falling give 0.
        if (level < -35.0)
        {
            const auto slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
            return n > 1 && slope < 0.0 ? -60.0 / slope : 0.0;
        }

        const auto t = (double) i / sampleRate;
        sx += t; sy += level; sxx += t * t; sxy += t * level; n += 1;
    }

    // The curve never fell below -35 dB within the response.
    return 0.0;
}

/** The first sound after the host's preparation gets the whole tail: an
    impulse as the very first sample decays like one a second later. */
void checkFirstTailAfterPreparation (const Target& target)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    const juce::StringArray names { "Hall", "Room", "Plate", "Air" };
    // The plate edition has no algorithm parameter and runs as the Plate, index 2.
    const std::vector<int> algorithms = target.numAlgorithms == 1 ? std::vector<int> { 2 } : std::vector<int> { 0, 1, 2, 3 };

    for (const auto algorithm : algorithms)
    {
        // Response lengths: 2.5 s for the Room, 1.5 s for the Air, 5 s for the Hall and the Plate.
        const auto seconds = algorithm == 1 ? 2.5 : (algorithm == 3 ? 1.5 : 5.0);

        // A fresh instance every time: algorithm and mix at 1 are set before preparation,
        // `silenceFirst` seconds of silent blocks follow, then an impulse of 1.0 at the first
        // sample on every input channel, and the recorded response goes to decayTimeT30.
        const auto measure = [&] (double silenceFirst)
        {
            auto plugin = loadOrFail (target, sampleRate, blockSize);

            if (plugin == nullptr)
                return 0.0;

            for (auto* parameter : plugin->getParameters())
            {
                // The algorithm is set by ID, so the plate edition, which lacks it, keeps its own.
                if (ourId (*parameter) == "algorithm")
                    parameter->setValue ((float) algorithm / 3.0f);

                if (ourId (*parameter) == "mix")
                    parameter->setValue (1.0f);
            }

            plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
            plugin->prepareToPlay (sampleRate, blockSize);

            const auto channels = juce::jmax (1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
            const auto length = (int) (seconds * sampleRate);
            juce::AudioBuffer<float> response (channels, length), buffer (channels, blockSize);
            juce::MidiBuffer midi;

            // Whole blocks only: one second at 48 kHz is 94 blocks, 48128 samples.
            for (int done = 0; done < (int) (silenceFirst * sampleRate); done += blockSize)
            {
                buffer.clear();
                plugin->processBlock (buffer, midi);
            }

            for (int start = 0; start < length; start += blockSize)
            {
                // The last block is shorter when the length is not a multiple of 512, and the
                // buffer is resized to match.
                const auto n = juce::jmin (blockSize, length - start);
                buffer.setSize (channels, n, false, false, true);
                buffer.clear();

                if (start == 0)
                    for (int c = 0; c < plugin->getTotalNumInputChannels(); ++c)
                        buffer.setSample (c, 0, 1.0f);

                plugin->processBlock (buffer, midi);

                for (int c = 0; c < channels; ++c)
                    response.copyFrom (c, start, buffer, c, 0, n);
            }

            plugin->releaseResources();
            return decayTimeT30 (response, sampleRate);
        };

        // A result of 0 from the first measurement still fails the comparison, since the second
        // must be above 0.1 s and within 10 per cent.
        const auto atOnce = measure (0.0);
        const auto later = measure (1.0);

        // Each measurement prepares the plug-in anew, and every preparation
        // draws new diffusion delays (system-seeded), which moves a short T30
        // by a few per cent (the Air's 0.30 s against 0.32 s was seen); a first
        // tail that is cut short differs by far more.
        report.check (later > 0.1 && std::abs (atOnce - later) <= 0.1 * later,
                      names[algorithm] + ": an impulse as the first sample after the preparation decays with T30 "
                          + juce::String (atOnce, 2) + " s, one a second later " + juce::String (later, 2) + " s");
    }
}

// Both a non-empty DISPLAY and a primary display that the framework can see.
bool displayAvailable()
{
    const auto* display = std::getenv ("DISPLAY");

    if (display == nullptr || *display == 0)
        return false;

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Declared ahead because checkEditor uses it; its definition heads the processing checks.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id);

// Sizes a host asks the editor for, with the size each edition's window may
// take for each (its limits and its fixed aspect ratio).
struct EditorSizeCase
{
    const char* what;
    int requestedWidth, requestedHeight;
    int expectedWidth, expectedHeight;
};

// Requests and the sizes expected back; each is accepted within two pixels either way. The maximum
// request of 1500 wide must come back 1498 wide at the height limit.
const EditorSizeCase fullEditorSizes[] {
    { "minimum", 694, 331, 694, 331 },
    { "maximum", 1500, 715, 1498, 715 },
    { "default", 920, 439, 920, 439 },
};

const EditorSizeCase plateEditorSizes[] {
    { "minimum", 694, 316, 694, 316 },
    { "maximum", 1500, 684, 1498, 684 },
    { "default", 920, 420, 920, 420 },
};

// Needs a display; opens the editor inside a window of its own as a host would, checks its first
// size, resizes it to each case, runs a parameter storm from another thread while it shows, and
// takes it down in the host's order.
void checkEditor (const Target& target)
{
    if (! displayAvailable())
    {
        report.skip ("editor: no display (DISPLAY is unset or cannot be opened); run under xvfb-run to check it");
        return;
    }

    auto plugin = loadOrFail (target);

    if (plugin == nullptr)
        return;

    report.check (plugin->hasEditor(), "has an editor");

    plugin->prepareToPlay (44100.0, 512);

    // The unique_ptr owns the editor, so it is deleted at reset below, before the window goes.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

    if (! report.check (editor != nullptr, "editor created"))
        return;

    const auto size = juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());
    // numAlgorithms tells the editions apart: only the full one has more than one.
    const bool fullEdition = target.numAlgorithms > 1;

    if (fullEdition)
        report.check (editor->getWidth() == 920 && editor->getHeight() == 439, "the hexagon window opens at 920 x 439 (" + size + ")");
    else
        report.check (editor->getWidth() == 920 && editor->getHeight() == 420, "the plate window opens at 920 x 420 (" + size + ")");

    // As a host does it: the editor goes into a window of the host's, and is
    // deleted (which detaches the plug-in's view) before that window closes.
    {
        // A plain component standing in for the host's window, put on the desktop with a title
        // bar.
        juce::Component window;
        window.setOpaque (true);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.addAndMakeVisible (editor.get());
        window.setVisible (true);
        // Lets the window open and the editor draw before audio runs.
        pumpMessages (300);
        processOneBlock (*plugin);

        {
            // The host resizes the window to the limits and back.
            const auto& sizes = fullEdition ? fullEditorSizes : plateEditorSizes;

            for (const auto& c : sizes)
            {
                // The window follows whatever size the editor took, as a host sizing its window to
                // the editor does.
                editor->setSize (c.requestedWidth, c.requestedHeight);
                window.setSize (editor->getWidth(), editor->getHeight());
                pumpMessages (150);
                const auto w = editor->getWidth(), h = editor->getHeight();
                report.check (std::abs (w - c.expectedWidth) <= 2 && std::abs (h - c.expectedHeight) <= 2,
                              juce::String ("resized to its ") + c.what + " size: " + juce::String (w) + " x " + juce::String (h));
            }

            // A parameter storm from an audio thread while the window shows
            // it: every parameter random every block, the algorithm now and then.
            auto params = listParameters (*plugin).ours;
            auto* algorithm = findParameter (*plugin, "algorithm");
            std::atomic<bool> stop { false };
            std::atomic<int> blocks { 0 };

            // Plays the audio thread: every parameter but the algorithm random each block, the
            // algorithm on every sixteenth block, 256 samples per block.
            std::thread audio ([&]
            {
                juce::Random random (99);

                while (! stop.load())
                {
                    for (auto* p : params)
                        if (p != algorithm)
                            p->setValue (random.nextFloat());

                    if (algorithm != nullptr && blocks.load() % 16 == 0)
                        algorithm->setValue ((float) random.nextInt (4) / 3.0f);

                    processOneBlock (*plugin, 256);
                    ++blocks;
                }
            });

            // The message thread keeps delivering messages for 1.5 s while the audio thread runs;
            // only after the join is the count read.
            pumpMessages (1500);
            stop = true;
            audio.join();
            pumpMessages (100);
            // The count proves the audio thread kept running rather than stalling.
            report.check (blocks.load() > 50, "survived a parameter storm from the audio thread while open ("
                                               + juce::String (blocks.load()) + " blocks)");
        }

        // The editor leaves the window and is deleted while the window is still on the desktop;
        // only then is the window hidden and removed.
        window.removeChildComponent (editor.get());
        editor.reset();
        pumpMessages (100);
        window.setVisible (false);
        window.removeFromDesktop();
    }

    pumpMessages (50);
    report.pass ("editor shown on the desktop and destroyed");
    plugin->releaseResources();
}

//==============================================================================
// Processing

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    // Looks a parameter up by our ID among the plug-in's own; null when the edition lacks it, as
    // the plate edition lacks the algorithm.
    for (auto* p : listParameters (plugin).ours)
        if (ourId (*p) == id)
            return p;

    return nullptr;
}

// At each of six sample rates: noise at fixed and random block sizes, a re-preparation mid-stream,
// then every algorithm with full-scale noise and a tail. Then a restart after release and, for
// VST3, a mono run.
void checkProcessing (const Target& target, const Options& options, juce::Random& rng)
{
    // Loaded for the largest block size checked, 8192.
    auto plugin = loadOrFail (target, 44100.0, 8192);

    if (plugin == nullptr)
        return;

    Renderer renderer (*plugin, rng);
    auto* algorithm = findParameter (*plugin, "algorithm");
    SignalStats overall;

    const double sampleRates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int blockSizes[] { 1, 17, 64, 512, 4096, 8192 };
    // Both durations scale with --scale.
    const auto sweepSeconds = 0.25 * options.scale;
    const auto noiseSeconds = 1.0 * options.scale;

    Report::info ("per sample rate: " + juce::String (sweepSeconds, 2) + " s of noise per fixed block size (at least four blocks), "
                  + juce::String (2.0 * sweepSeconds, 2) + " s with random sizes up to 8192, then re-prepared mid-stream for blocks up to 300; "
                  + "per algorithm " + juce::String (noiseSeconds, 2) + " s of full-scale noise and silence until the tail dies away");

    double longestTail = 0.0;
    float loudestPeak = 0.0f;

    for (size_t r = 0; r < std::size (sampleRates); ++r)
    {
        const auto sampleRate = sampleRates[r];

        // Hosts re-prepare both ways: some release first, some do not.
        if (r > 0 && r % 2 == 0)
            plugin->releaseResources();

        renderer.prepare (sampleRate, 8192);
        SignalStats atRate;

        for (const auto size : blockSizes)
        {
            // At least four blocks of each size: 8192 needs 32768 samples, more than 0.25 s at
            // most rates.
            const auto length = juce::jmax (renderer.seconds (sweepSeconds), (juce::int64) size * 4);
            atRate.merge (renderer.run (length, Input::noise, [size] { return size; }));
        }

        atRate.merge (renderer.run (renderer.seconds (2.0 * sweepSeconds), Input::noise, [&rng] { return 1 + rng.nextInt (8192); }));

        // New settings in the middle of the stream.
        renderer.prepare (sampleRate, 300);
        atRate.merge (renderer.run (renderer.seconds (sweepSeconds), Input::noise, [&rng] { return 1 + rng.nextInt (300); }));

        report.check (atRate.clean(), juce::String (sampleRate, 0) + " Hz, block sizes 1 to 8192 and random: " + atRate.describe (sampleRate));
        overall.merge (atRate);

        for (int a = 0; a < target.numAlgorithms; ++a)
        {
            const juce::StringArray names { "Hall", "Room", "Plate", "Air" };
            // Without an algorithm parameter the only sound is the Plate's.
            const auto name = algorithm != nullptr ? names[a] : juce::String ("Plate");

            if (algorithm != nullptr)
            {
                algorithm->setValue ((float) a / 3.0f);
                // A silent block after each switch lets the plug-in take up the algorithm before
                // the noise.
                renderer.block (64, Input::silence);
            }

            const auto noise = renderer.run (renderer.seconds (noiseSeconds), Input::noise, [&rng] { return 1 + rng.nextInt (300); });
            // The tail follows the noise directly, so it measures how the reverb of that noise
            // dies away.
            const auto tail = renderer.tail (256);

            SignalStats both = noise;
            both.merge (tail.stats);
            overall.merge (both);

            const auto label = juce::String (sampleRate, 0) + " Hz " + name + ": ";
            const auto exactZero = tail.exactZeroAfter >= 0.0 ? juce::String (tail.exactZeroAfter, 3) + " s" : juce::String ("not within the wait");

            // Only the noise's peak is held to +24 dBFS; the tail's silent input cannot exceed it.
            report.check (noise.peak < peakLimit, label + "peak with full-scale noise " + dbText (noise.peak) + " (limit +24 dBFS)");
            report.check (both.clean(), label + "no non-finite or denormal samples (" + juce::String (both.nonFinite) + ", " + juce::String (both.denormal) + ")");
            report.check (tail.settled, label + "silence out after " + juce::String (tail.belowThresholdAfter, 3)
                                            + " s of silence in (below -150 dBFS; exactly 0 after " + exactZero + ")");

            longestTail = juce::jmax (longestTail, tail.belowThresholdAfter);
            loudestPeak = juce::jmax (loudestPeak, noise.peak);
        }

        // Back to Hall before the next sample rate.
        if (algorithm != nullptr)
            algorithm->setValue (0.0f);
    }

    // Release and start again.
    plugin->releaseResources();
    // After the release, a preparation at 44100 Hz with blocks of 512 starts the plug-in again.
    renderer.prepare (44100.0, 512);
    const auto restarted = renderer.run (renderer.seconds (sweepSeconds), Input::noise, [] { return 512; });
    // The output must be nonzero as well as clean, so a plug-in that stays silent after the
    // restart fails.
    report.check (restarted.clean() && restarted.peak > 0.0f, "releaseResources and restart: " + restarted.describe (44100.0));
    plugin->releaseResources();

    // Frames of every rate are added together, so the total is shown as seconds at 48 kHz.
    Report::info ("processing figures: loudest peak " + dbText (loudestPeak) + ", longest tail " + juce::String (longestTail, 3)
                  + " s, " + juce::String ((double) overall.samples / 48000.0, 1) + " s of audio in all (at 48 kHz equivalent)");

    // Mono, where the format can do it.
    if (target.format == Format::vst3)
    {
        // Only VST3 lets a host ask for another channel count; LV2's ports are fixed.
        auto mono = loadOrFail (target, 48000.0, 512);

        if (mono == nullptr)
            return;

        auto layout = mono->getBusesLayout();
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();

        // Both the layout call and the resulting channel counts must agree before the mono audio
        // is run.
        if (! report.check (mono->setBusesLayout (layout) && mono->getTotalNumInputChannels() == 1 && mono->getTotalNumOutputChannels() == 1,
                            "mono layout set"))
            return;

        Renderer monoRenderer (*mono, rng);
        monoRenderer.prepare (48000.0, 512);
        auto stats = monoRenderer.run (monoRenderer.seconds (noiseSeconds), Input::noise, [&rng] { return 1 + rng.nextInt (512); });
        const auto tail = monoRenderer.tail (512);
        stats.merge (tail.stats);

        report.check (stats.clean() && stats.peak < peakLimit && tail.settled,
                      "mono 48000 Hz: " + stats.describe (48000.0) + ", silence after " + juce::String (tail.belowThresholdAfter, 3) + " s");
        mono->releaseResources();
    }
}

// For 120 s of audio times the scale: random blocks of 1 to 1024 samples, every parameter random
// every block, the algorithm every eighth block, and an input level that changes about every half
// second. Then defaults and a tail.
void checkAutomationStorm (const Target& target, const Options& options, juce::Random& rng)
{
    auto plugin = loadOrFail (target, 48000.0, 1024);

    if (plugin == nullptr)
        return;

    const auto sampleRate = 48000.0;
    const auto seconds = 120.0 * options.scale;
    Renderer renderer (*plugin, rng);
    renderer.prepare (sampleRate, 1024);

    auto params = listParameters (*plugin).ours;
    auto* algorithm = findParameter (*plugin, "algorithm");

    Report::info ("automation storm: " + juce::String (seconds, 1) + " s of audio at 48 kHz, random blocks of 1 to 1024 samples, every parameter random every block"
                  + juce::String (algorithm != nullptr ? ", algorithm switched every 8 blocks" : "")
                  + ", input full-scale noise at a random level or silence, changing every 0.5 s");

    SignalStats stats;
    const auto total = renderer.seconds (seconds);
    // At 48 kHz a segment is 24000 samples.
    const auto segment = renderer.seconds (0.5);
    juce::int64 done = 0;
    int blocks = 0, switches = 0;
    float gain = 1.0f;
    float loudestBlock = 0.0f;
    std::vector<float> loudestSettings;

    while (done < total)
    {
        // A new gain whenever the next 1024 samples, the largest block, would cross a segment
        // boundary: with done at 23500, 23500 / 24000 is 0 and 24524 / 24000 is 1. Near a boundary
        // more than one block can draw. One draw in four gives silence.
        if (done / segment != (done + 1024) / segment || done == 0)
            gain = rng.nextInt (4) == 0 ? 0.0f : rng.nextFloat();

        for (auto* p : params)
            if (p != algorithm)
                p->setValue (rng.nextFloat());

        // Every eighth block, counted from the first, switches to a random algorithm; switches
        // counts them.
        if (algorithm != nullptr && blocks % 8 == 0)
        {
            algorithm->setValue ((float) rng.nextInt (4) / 3.0f);
            ++switches;
        }

        const auto n = (int) juce::jmin ((juce::int64) (1 + rng.nextInt (1024)), total - done);
        const auto blockStats = renderer.block (n, gain > 0.0f ? Input::noise : Input::silence, gain);

        // The values of the loudest block so far are kept, for the warning below.
        if (blockStats.peak > loudestBlock)
        {
            loudestBlock = blockStats.peak;
            loudestSettings.clear();

            for (auto* p : params)
                loudestSettings.push_back (p->getValue());
        }

        stats.merge (blockStats);
        done += n;
        ++blocks;
    }

    // Settle with the defaults and check that it comes back to silence.
    for (auto* p : params)
        p->setValue (p->getDefaultValue());

    // One silent block lets the plug-in take up the defaults before the tail is measured.
    renderer.block (64, Input::silence);
    const auto tail = renderer.tail (512);
    stats.merge (tail.stats);

    report.check (stats.nonFinite == 0 && stats.denormal == 0,
                  "automation storm: " + juce::String (blocks) + " blocks, " + juce::String (switches) + " algorithm switches, "
                  + juce::String (stats.nonFinite) + " non-finite and " + juce::String (stats.denormal) + " denormal samples");
    // The storm must stay bounded; only the looser +60 dBFS limit fails here.
    report.check (stats.peak < stormBound, "automation storm output bounded: peak " + dbText (stats.peak) + " (limit +60 dBFS)");

    // Above +24 dBFS the storm warns, naming each parameter's text at the loudest block.
    if (stats.peak >= peakLimit)
    {
        juce::StringArray settings;

        for (size_t i = 0; i < params.size() && i < loudestSettings.size(); ++i)
            settings.add (ourId (*params[i]) + "=" + params[i]->getText (loudestSettings[i], 64));

        report.warn ("extreme but legal settings reach " + dbText (stats.peak) + " (above +24 dBFS); loudest block's settings: " + settings.joinIntoString (", "));
    }
    else
    {
        Report::info ("storm peak " + dbText (stats.peak) + ", within +24 dBFS");
    }

    report.check (tail.settled, "after the storm, silence out " + juce::String (tail.belowThresholdAfter, 3) + " s after the input stops");
    plugin->releaseResources();
}

//==============================================================================

// A host that sends every parameter a NaN (an automation lane or a modulator
// gone wrong): the plug-in keeps every value, as its saved
// state shows, and its output stays finite.
void checkNonFiniteHostValues (const Target& target)
{
    // Sets mix to 0.61 and saves the state, sends every parameter a NaN of both signs, plays 200
    // blocks of a sine, and compares the state saved afterwards value by value.
    auto plugin = loadOrFail (target);

    if (plugin == nullptr)
        return;

    // All buses on, so processOneBlock and the sine run have channels to work with.
    plugin->enableAllBuses();
    plugin->prepareToPlay (48000.0, 256);

    auto* mix = findParameter (*plugin, "mix");

    if (! report.check (mix != nullptr, "non-finite host values: the plug-in has \"mix\""))
        return;

    // A value away from the default, sent the way a host sends it.
    mix->setValueNotifyingHost (0.61f);
    processOneBlock (*plugin, 256);

    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    // The reference the values after the NaNs are compared against.
    const auto expected = ourStateXml (target.format, before);

    const auto params = listParameters (*plugin).ours;

    // (The framework's hosts limit infinities to the range themselves, so
    // only NaN reaches the plug-in as it was sent.)
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() })
    {
        // Every parameter of ours gets each NaN in turn, followed by a block.
        for (auto* p : params)
            p->setValueNotifyingHost (bad);

        processOneBlock (*plugin, 256);
    }

    juce::AudioBuffer<float> buffer (2, 256);
    bool finite = true;
    juce::MidiBuffer midi;

    // 200 blocks of a 0.2 amplitude sine on two channels.
    for (int block = 0; block < 200; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.2f * std::sin (0.03f * (float) (block * 256 + i)));

        plugin->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
    }

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    const auto actual = ourStateXml (target.format, after);

    int changed = 0;
    juce::String which;

    // Values are compared as the exact strings of the blobs, so even a tiny change counts.
    if (expected != nullptr && actual != nullptr)
        for (const auto* e : expected->getChildWithTagNameIterator ("PARAM"))
            if (const auto* a = actual->getChildByAttribute ("id", e->getStringAttribute ("id"));
                a == nullptr || a->getStringAttribute ("value") != e->getStringAttribute ("value"))
            {
                ++changed;
                which << " " << e->getStringAttribute ("id") << "=" << (a != nullptr ? a->getStringAttribute ("value") : juce::String ("missing"));
            }

    // Also fails when either blob is missing, since then nothing could be compared.
    report.check (expected != nullptr && actual != nullptr && changed == 0,
                  "NaN values from the host leave every parameter as it was (changed:" + (which.isEmpty() ? juce::String (" none") : which) + ")");
    report.check (finite, "the output stays finite after NaN values from the host");
    plugin->releaseResources();
}

// The parameter information a VST3 host reads: the algorithm is a list of
// three steps, so hosts step between the algorithms instead of ramping through
// them; every other parameter is continuous.
void checkVst3ParameterFlags (const Target& target)
{
    if (target.format != Format::vst3)
        return;

    // The flags the bundle's edit controller reports for each parameter; an empty list fails and
    // ends the check.
    const auto flags = vst3check::readParameterFlags (target.bundle);

    if (! report.check (! flags.empty(), "the VST3 edit controller lists its parameters"))
        return;

    for (const auto& p : flags)
    {
        // The wrapper's bypass parameter is not ours and is passed over.
        if (p.isBypass)
            continue;

        // A step count of 3 gives four choices, one per algorithm.
        if (p.title == "algorithm")
            report.check (p.isList && p.stepCount == 3 && p.canAutomate, "algorithm is an automatable list of 4 choices (stepCount "
                                                                          + juce::String (p.stepCount) + (p.isList ? ", list)" : ", not a list)"));
        else
            report.check (! p.isList && p.stepCount == 0 && p.canAutomate, juce::String (p.title) + " is continuous and automatable");
    }
}

// What a host like Ardour learns from the LV2 output port, through the raw LV2
// interfaces: every value after instantiation, a restore and a patch:Get;
// values that are not finite numbers and damaged states refused.
void checkLv2PortMessages (const Target& target)
{
    // Defaults are passed in the scale an LV2 host sees, modulation rate in hertz.
    if (target.format != Format::lv2)
        return;

    std::map<std::string, double> defaults;

    for (const auto& p : target.parameters)
        defaults[p.id] = p.defaultValue * lv2Scale (p.id);

    for (const auto& finding : lv2check::checkPortMessages (target.bundle, target.lv2Uri, defaults))
        report.check (finding.ok, finding.what);
}

// Runs every check on one target: the checks that share a first instance run while it lives, and
// it is released before the checks that load instances of their own. The processing checks come
// last and are timed.
void validate (const Target& target, const Options& options)
{
    report.context = target.title();
    report.section (target.title() + ": " + (target.format == Format::vst3 ? target.bundle.getFullPathName() : target.lv2Uri + " in " + target.bundle.getFullPathName()));

    // Without the bundle nothing else can be loaded.
    if (! report.check (target.bundle.isDirectory(), "bundle exists"))
        return;

    // A new generator from the same seed for every target, so every target sees the same random
    // values.
    juce::Random rng (options.seed);
    auto plugin = loadOrFail (target);

    // A load failure is already recorded by loadOrFail; the check marks the target as not loaded
    // and ends its checks.
    if (! report.check (plugin != nullptr, "loads"))
        return;

    checkIdentity (target, *plugin);
    checkParameters (target, *plugin);
    checkTextRoundTrip (target, *plugin, rng);
    checkLayouts (target, *plugin);
    checkTailAndLatency (target, *plugin);
    // Released before the next check loads its own instances.
    plugin.reset();

    checkState (target, rng);
    checkStateRestoredAfterPreparation (target, rng);
    checkFirstTailAfterPreparation (target);
    checkEditor (target);
    checkLv2PortMessages (target);
    checkNonFiniteHostValues (target);
    checkVst3ParameterFlags (target);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checkProcessing (target, options, rng);
    checkAutomationStorm (target, options, rng);
    Report::info ("processing took " + juce::String ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 1) + " s of wall time");
}

void usage()
{
    std::cerr << "usage: lumoverb_host_validation --full-vst3 DIR --full-lv2 DIR --full-lv2-uri URI\n"
                 "                                --plate-vst3 DIR --plate-lv2 DIR --plate-lv2-uri URI\n"
                 "                                [--scale FACTOR] [--seed N] [--only full|plate] [--format vst3|lv2]\n";
}

// Reads the options as "--name value" pairs after the program name. Any odd word, an option
// without its value or a missing one of the six bundle arguments gives nullopt.
std::optional<Options> parseArguments (const juce::StringArray& args)
{
    std::map<juce::String, juce::String> values;

    // The loop stops before a trailing option that has no value; the parity check below then
    // refuses it.
    for (int i = 1; i + 1 < args.size(); i += 2)
    {
        if (! args[i].startsWith ("--"))
            return std::nullopt;

        // A repeated option keeps its last value.
        values[args[i].substring (2)] = args[i + 1];
    }

    // An even count of words after the program name means one word has no partner.
    if ((args.size() - 1) % 2 != 0)
        return std::nullopt;

    for (const auto* required : { "full-vst3", "full-lv2", "full-lv2-uri", "plate-vst3", "plate-lv2", "plate-lv2-uri" })
        if (values.count (required) == 0)
            return std::nullopt;

    Options options;

    // Clamped to 0.01..10, so an unreadable factor that reads as 0 becomes 0.01.
    if (values.count ("scale"))
        options.scale = juce::jlimit (0.01, 10.0, values["scale"].getDoubleValue());

    if (values.count ("seed"))
        options.seed = values["seed"].getLargeIntValue();

    // Empty means both editions; any other value than "full" or "plate" leaves no targets, and the
    // run then reports no failures.
    const auto only = values.count ("only") ? values["only"] : juce::String();
    const auto formatFilter = values.count ("format") ? values["format"] : juce::String();

    // Adds the VST3 and LV2 targets of one edition, each kept only when the --format filter is
    // empty or names it.
    auto add = [&] (const juce::String& edition, const juce::String& key, std::vector<ParameterExpectation> params, int numAlgorithms)
    {
        if (only.isNotEmpty() && only != key)
            return;

        if (formatFilter.isEmpty() || formatFilter == "vst3")
            options.targets.push_back ({ edition, Format::vst3, juce::File (values[key + "-vst3"]), {}, params, numAlgorithms });

        if (formatFilter.isEmpty() || formatFilter == "lv2")
            options.targets.push_back ({ edition, Format::lv2, juce::File (values[key + "-lv2"]), values[key + "-lv2-uri"], params, numAlgorithms });
    };

    add ("LumoVerb", "full", fullEditionParameters, 4);
    // The plate edition has a single algorithm, the Plate.
    add ("LumoVerb Plate", "plate", plateEditionParameters(), 1);
    return options;
}
} // namespace

// Parses the options, moves the user's home and data folders to a scratch folder, validates each
// target with the framework initialised, prints the summary and returns 0 when no check failed.
int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 0; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto options = parseArguments (args);

    if (! options)
    {
        usage();
        // 2 for a wrong command line, apart from 1 for failed checks.
        return 2;
    }

    // The plug-ins keep presets below the user's data folder, and JUCE's LV2
    // host also searches the user's ~/.lv2: a scratch home keeps both the
    // user's files and any installed copy of the plug-ins out of the way.
    const auto scratchHome = juce::File::createTempFile ("lumoverb-validation-home");
    scratchHome.createDirectory();
    // Set before any JUCE code runs, so that every path derived from them points into the scratch
    // folder.
    setenv ("HOME", scratchHome.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", scratchHome.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    // An empty LV2_PATH leaves only the folder that Loader searches.
    setenv ("LV2_PATH", "", 1);

    // Before any JUCE, ours or a plug-in's, looks the atoms up.
    if (const auto* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
        internWindowManagerAtoms();

    // Kept outside the framework's scope so it is still there once the framework is shut down.
    int exitCode = 0;

    {
        // The framework lives for this scope only; the loader and every plug-in instance are gone
        // before it shuts down.
        juce::ScopedJuceInitialiser_GUI juce;
        Loader theLoader;
        // loadOrFail uses this pointer; it is cleared before the loader is destroyed at the end of
        // the scope.
        loader = &theLoader;

        std::cout << "LumoVerb host validation (JUCE " << juce::SystemStats::getJUCEVersion() << ")\n"
                  << "audio duration scale " << options->scale << ", random seed " << options->seed << std::endl;

        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (const auto& target : options->targets)
            validate (target, *options);

        loader = nullptr;

        std::cout << "\n== Summary ==\n";

        // Each failure, prefixed with the target it happened in.
        for (const auto& f : report.failures)
            std::cout << "  FAIL  " << f << "\n";

        std::cout << "wall time " << juce::String ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 1) << " s, "
                  << report.warnings << " warnings\n"
                  << report.passed << " passed, " << report.failed << " failed, " << report.skipped << " skipped" << std::endl;

        // Warnings and skips never change the exit code.
        exitCode = report.failed == 0 ? 0 : 1;
    }

    // Removed after the framework has shut down, together with any presets the plug-ins wrote.
    scratchHome.deleteRecursively();
    return exitCode;
}
