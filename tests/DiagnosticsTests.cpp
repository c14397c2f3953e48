/*
 * Checks that Diagnostics::write sends each line, with a newline added, to stdout or stderr as
 * asked. While a ScopedSilence lives, both streams are dropped. The inner silence ends before the
 * writes, yet they are still dropped, so the outer one keeps holding. Output resumes only after
 * the outer one ends.
 */
#include "processor/Diagnostics.h"

#include <gtest/gtest.h>

TEST (Diagnostics, EachLineGoesToItsStreamAndASilenceDropsThem)
{
    using lumo::Diagnostics;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Diagnostics::write (Diagnostics::Stream::output, "to the output");
    Diagnostics::write (Diagnostics::Stream::error, "to the errors");
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "to the output\n");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "to the errors\n");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        const Diagnostics::ScopedSilence outer;
        {
            const Diagnostics::ScopedSilence inner;
        }
        Diagnostics::write (Diagnostics::Stream::output, "dropped");
        Diagnostics::write (Diagnostics::Stream::error, "dropped");
    }
    Diagnostics::write (Diagnostics::Stream::output, "after");
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "after\n");
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
}
