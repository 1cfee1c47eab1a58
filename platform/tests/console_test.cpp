/*
 * Checks that consoleWrite and consoleWriteLine send UTF-8 bytes unchanged to the chosen stream,
 * with consoleWriteLine adding a newline. It also checks that neither stream is left in wide
 * orientation.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>

namespace {

using namespace vexo::platform;

TEST(Console, LinesGoToTheirStreamAsUtf8) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    consoleWriteLine(ConsoleStream::Output, "Sync status");
    consoleWrite(ConsoleStream::Output, "4");
    consoleWriteLine(ConsoleStream::Output, "");
    consoleWriteLine(ConsoleStream::Error, "Vexo\xE6\xB8\xB2\xE6\x9F\x93\xE5\x99\xA8");
    std::printf("after\n");
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Vexo\xE6\xB8\xB2\xE6\x9F\x93\xE5\x99\xA8\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sync status\n4\nafter\n");
    // The streams stay narrow, so plain narrow output after ours still appears.
    EXPECT_LE(std::fwide(stdout, 0), 0);
    EXPECT_LE(std::fwide(stderr, 0), 0);
}

} // namespace
