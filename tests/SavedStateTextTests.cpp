// The text form in which the LV2 wrapper and the standalone application keep a
// saved state: "<size>.<base64>". A damaged size prefix must be refused, not
// allocated (the framework's decoder would abort the host with bad_alloc).

#include "processor/SavedStateText.h"

#include <gtest/gtest.h>

TEST (SavedStateText, ReadsWhatTheFrameworkWrites)
{
    for (const auto size : { 1, 2, 3, 9, 1000, 4099 })
    {
        juce::MemoryBlock original ((size_t) size);
        juce::Random random (size);

        for (size_t i = 0; i < original.getSize(); ++i)
            original[i] = (char) random.nextInt (256);

        juce::MemoryBlock decoded;
        EXPECT_TRUE (lumo::decodeSavedState (original.toBase64Encoding(), decoded)) << size;
        EXPECT_EQ (decoded, original) << size;
    }
}

TEST (SavedStateText, RefusesDamagedSizePrefixes)
{
    juce::MemoryBlock sample;
    sample.append ("LumoVerb state", 14);
    const auto good = sample.toBase64Encoding();
    const auto body = good.fromFirstOccurrenceOf (".", false, false);

    const juce::String damaged[] {
        "-1." + body,
        "2147483648." + body,
        "3000000000." + body,
        "4294967295." + body,
        "99999999999." + body,
        "15." + body,       // one byte more than the text holds
        "+14." + body,
        " 14." + body,
        "1e3." + body,
        "." + body,
        "14",
        "",
        "0x0e." + body,
    };

    for (const auto& text : damaged)
    {
        juce::MemoryBlock decoded;
        decoded.append ("stale", 5);
        EXPECT_FALSE (lumo::decodeSavedState (text, decoded)) << text;
        EXPECT_EQ (decoded.getSize(), 0u) << text;
    }
}
