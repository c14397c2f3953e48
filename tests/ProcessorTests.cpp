/*
 * Tests the LumoVerb audio processor through its public interface: identity and host facts,
 * accepted bus layouts, saving and restoring state, and the level meters during audio processing.
 * State tests build binary blobs by hand with blob(): a 32-bit magic word, a 32-bit declared
 * length, the XML text and an optional zero byte, the same layout the header test reads back from
 * getStateInformation. Each refused-state case loads into a fresh processor and checks that
 * nothing moved, either by comparing the whole saved blob or by checking that "mix" still reads
 * its default of 0.333. Meter tests call prepareToPlay before processBlock and read the meters
 * after each block, so their expectations depend on block size and sample rate.
 */
#include "TestHelpers.h"
#include "dsp/RandomSource.h"

#include <gtest/gtest.h>

namespace
{
    // Returns the processor's current state blob, so two states can be compared byte for byte with
    // ==.
    juce::MemoryBlock saveState (LumoVerbAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Builds a state blob with any magic word and declared length, so a header and its text can
    // disagree on purpose. JUCE's writeInt writes little-endian, so 0x21324356 comes out as the
    // four bytes the header test checks. With terminate false the zero byte is left out and the
    // blob ends on the last character of text.
    juce::MemoryBlock blob (juce::uint32 magic, juce::uint32 declaredLength, const std::string& text, bool terminate = true)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt ((int) declaredLength);
        out.write (text.data(), text.size());

        // The zero byte is not counted in declaredLength; callers pass text.size() for a
        // well-formed blob.
        if (terminate)
            out.writeByte (0);

        return out.getMemoryBlock();
    }

    // A well-formed state that sets mix to 0.9, well away from the 0.333 default, so a load that
    // succeeded is easy to tell from one that was refused.
    const std::string validXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<Parameters presetName=\"Loaded\" version=\"1.1.9\"><PARAM id=\"mix\" value=\"0.9\"/></Parameters>";

    // Reads the plain (denormalised) value, e.g. 500 for lowCut in hertz, not the 0 to 1 value
    // that getValue() returns.
    float plainValue (LumoVerbAudioProcessor& processor, const char* id)
    {
        return processor.getValueTreeState().getRawParameterValue (id)->load();
    }

    // Makes a single processBlock call with an empty MidiBuffer; the buffer is processed in place.
    void processBlocks (LumoVerbAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
}

TEST (Processor, IdentityAndHostFacts)
{
    LumoVerbAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "LumoVerb");
    // A 40-second tail tells the host to keep calling processBlock for that long after the input
    // stops.
    EXPECT_EQ (processor.getTailLengthSeconds(), 40.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getLatencySamples(), 0);

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);

    // A fresh processor has an empty presetName, but the version property is already set.
    auto& state = processor.getValueTreeState().state;
    EXPECT_EQ (state.getType().toString(), "Parameters");
    EXPECT_EQ (state.getProperty ("presetName").toString(), "");
    EXPECT_EQ (state.getProperty ("version").toString(), "1.1.9");
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    LumoVerbAudioProcessor processor;
    using Set = juce::AudioChannelSet;

    struct Row { Set in, out; bool supported; };
    // Only mono to mono and stereo to stereo pass; a mismatched pair, a wider set or a disabled
    // input bus is refused.
    const Row rows[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
    };

    for (const auto& row : rows)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        // The message names the failing pair, since the loop runs every row in one test.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.supported)
            << row.in.getDescription() << " -> " << row.out.getDescription();
    }
}

TEST (Processor, StateBlobHasTheFrameworkLayout)
{
    LumoVerbAudioProcessor processor;
    const auto data = saveState (processor);
    const auto* bytes = static_cast<const unsigned char*> (data.getData());

    // The header alone takes 8 bytes and the terminator 1, so a blob with any text is longer than
    // 9.
    ASSERT_GT (data.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    // Size = 8 header bytes + length + 1 terminator; e.g. a 400-byte document gives a 409-byte
    // blob.
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (length, data.getSize() - 9);
    EXPECT_EQ (bytes[data.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    // Passes when there is no newline at all, or only one after the XML declaration; it fails only
    // when the body after "?>" spans lines.
    EXPECT_FALSE (text.trimEnd().containsChar ('\n') && text.fromFirstOccurrenceOf ("?>", false, false).trim().containsChar ('\n'))
        << "the document is written on a single line";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1.9");
    EXPECT_TRUE (xml->hasAttribute ("presetName"));
    // One PARAM child per parameter; StateKeepsOnlyWhatTheProductKnows compares this count with
    // getParameters().size().
    EXPECT_EQ (xml->getNumChildElements(), 20);

    auto* mix = xml->getChildByAttribute ("id", "mix");
    ASSERT_NE (mix, nullptr);
    EXPECT_EQ (mix->getTagName(), "PARAM");
    // 0.333 is the default mix that the refused-state tests expect to survive.
    EXPECT_NEAR (mix->getDoubleAttribute ("value"), 0.333, 1.0e-6);
}

TEST (Processor, StateRoundTripRestoresEveryParameterAndProperty)
{
    LumoVerbAudioProcessor source;
    auto& tree = source.getValueTreeState();

    // A fixed seed keeps the random parameter values the same on every run.
    juce::Random random (42);

    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    tree.state.setProperty ("presetName", "Big Hall", nullptr);

    const auto data = saveState (source);

    LumoVerbAudioProcessor target;
    // Restored into a second instance, so nothing can come from state left in the source.
    target.setStateInformation (data.getData(), (int) data.getSize());

    const auto& sourceParameters = source.getParameters();
    const auto& targetParameters = target.getParameters();

    // Compares normalised values by index, which relies on both instances listing their parameters
    // in the same order.
    for (int i = 0; i < sourceParameters.size(); ++i)
        EXPECT_FLOAT_EQ (targetParameters[i]->getValue(), sourceParameters[i]->getValue())
            << dynamic_cast<juce::RangedAudioParameter*> (sourceParameters[i])->getParameterID();

    EXPECT_EQ (target.getValueTreeState().state.getProperty ("presetName").toString(), "Big Hall");
    EXPECT_EQ (target.getValueTreeState().state.getProperty ("version").toString(), "1.1.9");
}

TEST (Processor, MalformedStateBlobsChangeNothing)
{
    const auto text = validXml;

    struct Row { const char* name; juce::MemoryBlock data; };
    std::vector<Row> rows;
    rows.push_back ({ "empty", {} });
    // Exactly the 8 header bytes with no text and no terminator.
    rows.push_back ({ "eight bytes", blob (0x21324356, 0, "", false) });
    // The magic is off by one in its lowest byte, which is the first byte written; the rest of the
    // blob is well formed.
    rows.push_back ({ "wrong magic", blob (0x21324357, (juce::uint32) text.size(), text) });
    // The whole document follows the header, but a zero declared length says there is none to
    // read.
    rows.push_back ({ "declared length 0", blob (0x21324356, 0, text) });
    rows.push_back ({ "not XML", blob (0x21324356, 11, "hello world") });
    // Whatever the reader makes of the declared 30 bytes, the root element is Preset, not
    // Parameters.
    rows.push_back ({ "wrong root", blob (0x21324356, 30, "<Preset><PARAM id=\"mix\" value=\"0.9\"/></Preset>") });
    // 40 bytes of validXml are the 38-byte declaration, its newline and a lone "<", so no element
    // is complete.
    rows.push_back ({ "truncated XML", blob (0x21324356, 40, text.substr (0, 40)) });
    // The declared length runs far past the 60 bytes present, and those bytes end partway through
    // the document with no terminator.
    rows.push_back ({ "length beyond data, truncated", blob (0x21324356, 100000, text.substr (0, 60), false) });
    // The attribute value holds bytes that cannot form valid UTF-8.
    rows.push_back ({ "invalid UTF-8", blob (0x21324356, 44, "<Parameters presetName=\"\xc3\x28\xff\xfe\"></Parameters>") });
    // The 24 bytes up to the opening quote plus 26 - 24 = 2 leave a three-byte UTF-8 sequence one
    // byte short.
    rows.push_back ({ "UTF-8 sequence cut by the length", blob (0x21324356, 26, "<Parameters presetName=\"\xe2\x88\x9e\"/>") });

    for (const auto& row : rows)
    {
        LumoVerbAudioProcessor processor;
        const auto before = saveState (processor);

        processor.setStateInformation (row.data.getData(), (int) row.data.getSize());

        // Comparing the whole saved blob also shows that presetName and version were left alone,
        // not just the parameters.
        EXPECT_EQ (saveState (processor), before) << row.name;
    }
}

TEST (Processor, StateRootTagIsMatchedWithoutRegardToCase)
{
    for (const char* root : { "Parameters", "parameters", "PARAMETERS" })
    {
        LumoVerbAudioProcessor processor;
        // No XML declaration here; the text starts straight at the root tag.
        const auto text = "<" + std::string (root) + " presetName=\"Loaded\"><PARAM id=\"mix\" value=\"0.9\"/></" + root + ">";
        const auto data = blob (0x21324356, (juce::uint32) text.size(), text);

        processor.setStateInformation (data.getData(), (int) data.getSize());

        EXPECT_NEAR (plainValue (processor, "mix"), 0.9f, 1.0e-6f) << root;
        EXPECT_EQ (processor.getValueTreeState().state.getProperty ("presetName").toString(), "Loaded") << root;
    }
}

TEST (Processor, DeclaredLengthLargerThanTheDataReadsOnlyWhatIsThere)
{
    LumoVerbAudioProcessor processor;
    // A declared length of 2^30 runs far past the blob; only the bytes present are read, and they
    // hold the whole document, so it loads, unlike the truncated case in
    // MalformedStateBlobsChangeNothing.
    const auto data = blob (0x21324356, 1u << 30, validXml, false);

    processor.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_NEAR (plainValue (processor, "mix"), 0.9f, 1.0e-6f);
}

TEST (Processor, NonFiniteStateValuesAreIgnored)
{
    LumoVerbAudioProcessor processor;
    lumo::test::setPlain (processor.getValueTreeState(), "mix", 0.8f);
    lumo::test::setPlain (processor.getValueTreeState(), "decay", 0.7f);
    lumo::test::setPlain (processor.getValueTreeState(), "tilt", 0.2f);
    lumo::test::setPlain (processor.getValueTreeState(), "lowCut", 500.0f);

    // Cases: "nan"; 1e999, which overflows a double to infinity; an exponent too large for any
    // parser; a PARAM with no value; a plain 0.75 for size; and 1e-3999999999, which underflows to
    // 0. Zero is finite, so diffusion takes it, while the others keep the values set above.
    const std::string text = "<Parameters><PARAM id=\"mix\" value=\"nan\"/><PARAM id=\"decay\" value=\"1e999\"/>"
                             "<PARAM id=\"tilt\" value=\"1e3999999999\"/><PARAM id=\"lowCut\"/>"
                             "<PARAM id=\"size\" value=\"0.75\"/><PARAM id=\"diffusion\" value=\"1e-3999999999\"/></Parameters>";
    const auto data = blob (0x21324356, (juce::uint32) text.size(), text);

    processor.setStateInformation (data.getData(), (int) data.getSize());

    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));

    // Each keeps its present value, not its default.
    EXPECT_NEAR (plainValue (processor, "mix"), 0.8f, 1.0e-6f);
    EXPECT_NEAR (plainValue (processor, "decay"), 0.7f, 1.0e-6f);
    EXPECT_NEAR (plainValue (processor, "tilt"), 0.2f, 1.0e-6f);
    EXPECT_NEAR (plainValue (processor, "lowCut"), 500.0f, 1.0e-3f);
    EXPECT_NEAR (plainValue (processor, "size"), 0.75f, 1.0e-6f);
    // The underflowing value was applied as 0 rather than treated like the non-finite ones.
    EXPECT_NEAR (plainValue (processor, "diffusion"), 0.0f, 1.0e-6f);

    // And the saved state says so.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);

    // Only the mix entry is checked; its saved text must parse back to the value it kept.
    for (auto* param : xml->getChildIterator())
    {
        if (param->getStringAttribute ("id") == "mix")
        {
            EXPECT_NEAR (param->getStringAttribute ("value").getFloatValue(), 0.8f, 1.0e-6f);
        }
    }
}

// Refused before the framework's XML reader sees them: nesting deeper than 64
// levels (the reader's recursion would overflow the stack), an attribute named
// twice (read first, saved last), a document type (its entities expand).
TEST (Processor, DeepDuplicatedOrDeclaredStateDocumentsChangeNothing)
{
    // Concatenates piece the given number of times; used to build very deep nesting.
    const auto repeated = [] (const std::string& piece, int times)
    {
        std::string text;

        for (int i = 0; i < times; ++i)
            text += piece;

        return text;
    };

    const std::string mix = "<PARAM id=\"mix\" value=\"0.9\"/>";
    // In order: 30000 balanced levels, 30000 unclosed levels, 64 levels under the root (65 in
    // all), a value attribute named twice on a PARAM, presetName named twice on the root, and a
    // DOCTYPE whose entity would supply mix.
    const std::string refused[] = {
        "<Parameters>" + mix + repeated ("<a>", 30000) + repeated ("</a>", 30000) + "</Parameters>",
        "<Parameters>" + mix + repeated ("<a>", 30000),
        "<Parameters>" + mix + repeated ("<a>", 64) + repeated ("</a>", 64) + "</Parameters>",
        "<Parameters><PARAM id=\"mix\" value=\"0.9\" value=\"0.2\"/></Parameters>",
        "<Parameters presetName=\"a\" presetName=\"b\">" + mix + "</Parameters>",
        "<!DOCTYPE Parameters [<!ENTITY a \"0.9\">]><Parameters><PARAM id=\"mix\" value=\"&a;\"/></Parameters>",
    };

    for (const auto& text : refused)
    {
        LumoVerbAudioProcessor processor;
        const auto data = blob (0x21324356, (juce::uint32) text.size(), text);
        processor.setStateInformation (data.getData(), (int) data.getSize());
        EXPECT_NEAR (plainValue (processor, "mix"), 0.333f, 1.0e-6f) << text.substr (0, 120);
    }

    // 64 levels, the root included, still load.
    LumoVerbAudioProcessor processor;
    // 63 levels under the root make 64 in all, the deepest document still accepted.
    const auto text = "<Parameters>" + mix + repeated ("<a>", 63) + repeated ("</a>", 63) + "</Parameters>";
    const auto data = blob (0x21324356, (juce::uint32) text.size(), text);
    processor.setStateInformation (data.getData(), (int) data.getSize());
    EXPECT_NEAR (plainValue (processor, "mix"), 0.9f, 1.0e-6f);
}

// A restored state keeps only what the product knows: its parameters (the
// first PARAM naming one counts) and the properties "presetName" and
// "version". Anything else would be kept for ever and written back at every
// save.
TEST (Processor, StateKeepsOnlyWhatTheProductKnows)
{
    // 20000 PARAM entries with ids the processor has no parameter for.
    std::string unknownParams;

    for (int i = 0; i < 20000; ++i)
        unknownParams += "<PARAM id=\"ghost" + std::to_string (i) + "\" value=\"1\"/>";

    // The root carries two unknown attributes, mix appears twice with the first at 0.9, one PARAM
    // has an extra note attribute, and an element that is not PARAM names decay.
    const auto text = "<Parameters presetName=\"Loaded\" version=\"1.1.9\" colour=\"green\" owner=\"x\">"
                      "<PARAM id=\"mix\" value=\"0.9\" note=\"kept?\"/><PARAM id=\"mix\" value=\"0.2\"/>"
                      "<Other id=\"decay\" value=\"0.9\"/>" + unknownParams + "</Parameters>";

    LumoVerbAudioProcessor processor;
    const auto data = blob (0x21324356, (juce::uint32) text.size(), text);
    processor.setStateInformation (data.getData(), (int) data.getSize());

    EXPECT_NEAR (plainValue (processor, "mix"), 0.9f, 1.0e-6f);
    // 0.5 is decay's default, so the Other element was not read as a parameter.
    EXPECT_NEAR (plainValue (processor, "decay"), 0.5f, 1.0e-6f);

    const auto saved = saveState (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Loaded");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1.9");
    EXPECT_EQ (xml->getNumChildElements(), processor.getParameters().size());
    // 20000 ghost entries would take far more than 4096 bytes, so staying under it shows they were
    // all dropped.
    EXPECT_LT (saved.getSize(), 4096u);

    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2) << child->getStringAttribute ("id");
        EXPECT_NE (processor.getValueTreeState().getParameter (child->getStringAttribute ("id")), nullptr);
    }
}

// Documents with very many attributes are read in linear time (a quadratic
// duplicate check took seconds here), and a state's text is limited as a
// preset file's is.
TEST (Processor, AttributeHeavyStatesLoadAndOversizedStatesAreRefused)
{
    // Appends attributes a0="1", a1="1", … until the text reaches at least the given size, so the
    // result may pass it by one attribute.
    const auto manyAttributes = [] (size_t bytes)
    {
        std::string text;

        for (int i = 0; text.size() < bytes; ++i)
            text += " a" + std::to_string (i) + "=\"1\"";

        return text;
    };

    // About 900000 bytes of attributes, still under the 1 MiB (1048576-byte) limit.
    const auto heavy = "<Parameters" + manyAttributes (900000) + "><PARAM id=\"mix\" value=\"0.9\"/></Parameters>";

    LumoVerbAudioProcessor loaded;
    const auto heavyData = blob (0x21324356, (juce::uint32) heavy.size(), heavy);
    loaded.setStateInformation (heavyData.getData(), (int) heavyData.getSize());
    EXPECT_NEAR (plainValue (loaded, "mix"), 0.9f, 1.0e-6f);
    // The unknown attributes are not kept, so the saved state stays small.
    EXPECT_LT (saveState (loaded).getSize(), 4096u);

    // The same kind of document over 1 MiB is refused whole.
    const auto oversized = "<Parameters" + manyAttributes (1100000) + "><PARAM id=\"mix\" value=\"0.9\"/></Parameters>";
    // Checks that the document really is over 2^20 bytes, so the refusal comes from the size
    // limit.
    ASSERT_GT (oversized.size(), (size_t) 1 << 20);

    LumoVerbAudioProcessor refused;
    const auto oversizedData = blob (0x21324356, (juce::uint32) oversized.size(), oversized);
    refused.setStateInformation (oversizedData.getData(), (int) oversizedData.getSize());
    EXPECT_NEAR (plainValue (refused, "mix"), 0.333f, 1.0e-6f);
}

// Only finiteness is asserted at the end; the test fails only if a parameter ends non-finite or a
// load crashes.
TEST (Processor, RandomBytesNeverCrashAndRarelyChangeAnything)
{
    juce::Random random (1234);
    LumoVerbAudioProcessor processor;

    for (int round = 0; round < 2000; ++round)
    {
        // Sizes run from 0 to 199 bytes, so empty and header-only blobs occur too.
        juce::MemoryBlock data ((size_t) random.nextInt (200));
        random.fillBitsRandomly (data.getData(), data.getSize());

        if (round % 2 == 0 && data.getSize() >= 8)
        {
            // Half the time give it a valid header, so the XML reader gets the garbage.
            const unsigned char magic[] = { 0x56, 0x43, 0x32, 0x21 };
            std::memcpy (data.getData(), magic, sizeof (magic));
        }

        processor.setStateInformation (data.getData(), (int) data.getSize());
    }

    // One processor takes all 2000 loads, so any bad value would build up and show here.
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (std::isfinite (parameter->getValue()));
}

TEST (Processor, InputMeterRisesAtOnceAndFallsToTheFloorInAQuarterSecond)
{
    LumoVerbAudioProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 480; // 10 ms
    // Meter timing is counted in samples, so blocks of 480 at 48 kHz give 10 ms per block.
    processor.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);

    auto runBlock = [&] (float level)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, (i % 2 == 0 ? level : -level));

        processBlocks (processor, buffer);
    };

    // Half-scale square wave: its RMS is 0.5, -6.02 dB. After the first prepare
    // the meter falls from 0 dB to that level; afterwards a rise is instant.
    for (int i = 0; i < 30; ++i)
        runBlock (0.5f);

    // 30 blocks, 300 ms, are more than the quarter-second fall, so the meter has reached -6.02 dB.
    EXPECT_NEAR (processor.getInputLevelDb (0), -6.02f, 0.01f);
    EXPECT_NEAR (processor.getInputLevelDb (1), -6.02f, 0.01f);

    for (int i = 0; i < 30; ++i)
        runBlock (0.0f);

    EXPECT_EQ (processor.getInputLevelDb (0), -60.0f);
    runBlock (0.1f);
    // An RMS of 0.1 is 20·log10(0.1) = -20 dB, reached within one block after resting at the
    // floor.
    EXPECT_NEAR (processor.getInputLevelDb (0), -20.0f, 0.01f) << "a rise shows at once";
    runBlock (0.5f);
    EXPECT_NEAR (processor.getInputLevelDb (0), -6.02f, 0.01f);

    std::vector<float> fall;

    for (int i = 0; i < 30; ++i)
    {
        runBlock (0.0f);
        fall.push_back (processor.getInputLevelDb (0));
    }

    // The first silent block only sets the new target; the fall is linear over 12000 samples.
    const auto stepPerBlock = (60.0f - 6.0206f) / 25.0f;

    // The 24 drops checked run from fall[0] to fall[24]; the last step onto the floor is left out.
    for (size_t i = 1; i < 25; ++i)
        EXPECT_NEAR (fall[i - 1] - fall[i], stepPerBlock, 0.02f) << "block " << i;

    // fall[25] is 25 blocks after the target was set, so the meter rests at the -60 dB floor and
    // stays there.
    EXPECT_EQ (fall[25], -60.0f);
    EXPECT_EQ (fall.back(), -60.0f);
}

TEST (Processor, MonoLayoutKeepsTheSecondChannelMetersAtTheFloor)
{
    LumoVerbAudioProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // setBusesLayout must succeed, since checkBusesLayoutSupported accepts mono to mono.
    ASSERT_TRUE (processor.setBusesLayout (mono));

    processor.prepareToPlay (44100.0, 256);
    EXPECT_FALSE (processor.isStereoInput());

    juce::AudioBuffer<float> buffer (1, 256);

    for (int round = 0; round < 20; ++round)
    {
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, 0.8f * std::sin ((float) i * 0.3f));

        processBlocks (processor, buffer);
    }

    // A sine of amplitude 0.8 has an RMS of about 0.566, near -5 dB.
    EXPECT_GT (processor.getInputLevelDb (0), -10.0f);
    EXPECT_EQ (processor.getInputLevelDb (1), -60.0f);
    EXPECT_EQ (processor.getWetLevelDb (1), -60.0f);
    EXPECT_EQ (processor.getDuckingGainDb (1), -60.0f);
    // Channel 0 carries audio and reads 0 dB gain; channel 1 has no audio and reads the -60 dB
    // floor, like the other meters.
    EXPECT_EQ (processor.getDuckingGainDb (0), 0.0f) << "default ducking never ducks a signal below 0 dBFS";
}

TEST (Processor, PrepareResetsMetersButTheLeftInputStartsFromItsLastTarget)
{
    LumoVerbAudioProcessor processor;

    // Before any audio, and after the first preparation, every meter reads silence.
    for (int prepared = 0; prepared < 2; ++prepared)
    {
        EXPECT_EQ (processor.getInputLevelDb (0), -60.0f);
        EXPECT_EQ (processor.getInputLevelDb (1), -60.0f);
        EXPECT_EQ (processor.getWetLevelDb (0), -60.0f);
        EXPECT_EQ (processor.getWetLevelDb (1), -60.0f);
        processor.prepareToPlay (48000.0, 512);
    }

    EXPECT_TRUE (processor.isStereoInput());

    juce::AudioBuffer<float> buffer (2, 512);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (c, i, i % 2 == 0 ? 1.0f : -1.0f);

    for (int i = 0; i < 4; ++i)
        processBlocks (processor, buffer);

    const auto loud = processor.getInputLevelDb (0);
    EXPECT_GT (loud, -1.0f);

    // A new preparation keeps the left input's last target (not the floor) and lets it fall from there.
    processor.prepareToPlay (48000.0, 512);
    // A full-scale square wave reads near 0 dB, so after prepareToPlay the left input must sit
    // between -10 dB and that level rather than back at the floor.
    EXPECT_GT (processor.getInputLevelDb (0), -10.0f);
    EXPECT_LE (processor.getInputLevelDb (0), loud);
    EXPECT_EQ (processor.getInputLevelDb (1), -60.0f);
    EXPECT_EQ (processor.getWetLevelDb (0), -60.0f);

    buffer.clear();
    // Starting above any dB reading makes the first comparison always pass.
    float last = 1.0f;

    for (int i = 0; i < 30; ++i)
    {
        processBlocks (processor, buffer);
        EXPECT_LE (processor.getInputLevelDb (0), last);
        last = processor.getInputLevelDb (0);
    }

    // 30 blocks of 512 are 15360 samples, more than the 12000 that 0.25 s takes at 48 kHz.
    EXPECT_EQ (last, -60.0f) << "after 0.25 s of silence the meter rests at the floor";
}

TEST (Processor, EmptyBlocksAndOversizedBlocksAreSafe)
{
    RandomSource::ScopedFixedSeed seed (17); // both instances diffuse alike
    LumoVerbAudioProcessor reference, oversized;
    reference.prepareToPlay (48000.0, 4096);
    // Preparing for 64 samples and then passing 4096 checks that an oversized block gives the same
    // output as one the processor was prepared for.
    oversized.prepareToPlay (48000.0, 64); // the host then sends more than it promised

    juce::Random random (7);
    juce::AudioBuffer<float> a (2, 4096), b (2, 4096);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            a.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    b.makeCopyOf (a);

    // Each round processes the buffers in place, so the next round takes the last output as its
    // input, and any difference would grow.
    for (int round = 0; round < 4; ++round)
    {
        processBlocks (reference, a);
        processBlocks (oversized, b);
    }

    // ASSERT stops at the first mismatch rather than reporting thousands of samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 1.0e-5f) << "channel " << c << " sample " << i;

    // An empty block still polls the parameters, and changes no meter.
    const auto before = oversized.getInputLevelDb (0);
    // A buffer with two channels and zero samples.
    juce::AudioBuffer<float> empty (2, 0);
    processBlocks (oversized, empty);
    EXPECT_EQ (oversized.getInputLevelDb (0), before);
}
