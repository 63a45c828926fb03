// The tools' output helpers: the size words and the line on standard error.

#include "tools/output/ToolOutput.h"

#include "testing/TempDir.h"
#include "tests/versions/store/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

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
