// What the programs alone write: the line on standard error and local times.

#include "tools/output/ToolOutput.h"

#include "testing/TempDir.h"
#include "tests/versions/store/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

using tool_tests::CapturedError;

TEST(Say, WritesTheLineAndOneLineFeedToStandardError) {
    testing_support::TempDir dir;
    CapturedError caught(dir / "stderr.txt");
    say("ostrel: saved 3 files");
    say("");
    say("naïve");
    EXPECT_EQ(caught.text(), "ostrel: saved 3 files\n\nnaïve\n");
}

// A name from the vault that carries terminal commands reaches the terminal
// as visible text, on the one line it was given.
TEST(Say, ShowsControlCharactersEscapedAndKeepsItsOwnLineFeeds) {
    testing_support::TempDir dir;
    CapturedError caught(dir / "stderr.txt");
    say("ostrel: \x1b]0;owned\x07web\x1b[2J is back.\r\nSign in:\n\n    CODE");
    EXPECT_EQ(caught.text(), "ostrel: \\033]0;owned\\007web\\033[2J is back.\\r\nSign in:\n\n    CODE\n");
}

// A version's time comes from a record in the vault: no value of it may
// reach an undefined conversion.
TEST(LocalTime, AValueNoCalendarHoldsIsAnUnknownTime) {
    for (double hostile : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, 9.3e18, -9.3e18, 1e15}) {
        SCOPED_TRACE(hostile);
        EXPECT_EQ(localTime(hostile), "an unknown time");
    }
    EXPECT_NE(localTime(1.7e9), "an unknown time");
    EXPECT_NE(localTime(1.7e9).find("2023"), std::string::npos) << localTime(1.7e9);
}

}  // namespace
