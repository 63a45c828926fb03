// The tools' output helpers: the size words and the line on standard error.

#include "tools/output/ToolOutput.h"

#include "testing/TempDir.h"
#include "tests/versions/store/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

using tool_tests::CapturedError;

TEST(Words, SizeTexts) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {-5, "-5 bytes"},           {0, "0 bytes"},           {1, "1 bytes"},
        {999, "999 bytes"},         {1000, "1.0 KB"},         {9'999, "10.0 KB"},
        {10'000, "10 KB"},          {999'999, "1000 KB"},     {1'000'000, "1.0 MB"},
        {1'500'000, "1.5 MB"},      {25'400'000, "25 MB"},    {3'210'000'000, "3.2 GB"},
        {5'000'000'000'000, "5000 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(words(c.bytes), c.text) << c.bytes;
}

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

TEST(Shown, EscapesEveryControlCharacterAndLeavesTheRest) {
    struct Row {
        const char* name;
        std::string text;
        std::string shown;
        std::string line;
    } rows[] = {
        {"plain", "web app", "web app", "web app"},
        {"accents", "naïve café", "naïve café", "naïve café"},
        {"escape", "a\x1b[31mb", "a\\033[31mb", "a\\033[31mb"},
        {"line feed", "a\nb", "a\nb", "a\\nb"},
        {"tab and return", "a\tb\rc", "a\\tb\\rc", "a\\tb\\rc"},
        {"nul", std::string("a\0b", 3), "a\\000b", "a\\000b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shown(row.text), row.shown);
        EXPECT_EQ(shownLine(row.text), row.line);
    }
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

// The tools' own words, whatever the C library's locale or version says.
TEST(Reason, SystemErrorsInTheToolsOwnWords) {
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {ENOENT, "it isn't there"},
        {EACCES, "permission was refused"},
        {ENOSPC, "the disk is full"},
        {EEXIST, "something with that name is already there"},
        {9999, "system error 9999"},
    };
    for (const auto& c : cases) EXPECT_EQ(reason(c.code), c.text) << c.code;
}

}  // namespace
