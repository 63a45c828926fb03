// The words inside the tools' sentences: sizes, counts, system errors, and
// text from outside shown without acting on a terminal.

#include "versions/store/Words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

TEST(Words, SizeTexts) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {-5, "-5 bytes"},           {0, "0 bytes"},           {1, "1 byte"},
        {999, "999 bytes"},         {1000, "1.0 KB"},         {9'999, "10.0 KB"},
        {10'000, "10 KB"},          {999'999, "1000 KB"},     {1'000'000, "1.0 MB"},
        {1'500'000, "1.5 MB"},      {25'400'000, "25 MB"},    {3'210'000'000, "3.2 GB"},
        {5'000'000'000'000, "5000 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(Words::bytes(c.bytes), c.text) << c.bytes;
}

// Tab and return become \t and \r, other control bytes three octal digits: 0x1b is 27, so \033.
// The UTF-8 bytes of accented letters pass unchanged. The nul row gives its length, 3, because a
// string built from the bare literal would end at the nul.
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
    // The two forms differ only for a line feed, which shown keeps and shownLine escapes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Words::shown(row.text), row.shown);
        EXPECT_EQ(Words::shownLine(row.text), row.line);
    }
}

// The tools' own words, whatever the C library's locale or version says.
TEST(Reason, SystemErrorsInTheToolsOwnWords) {
    // A code without wording of its own, here 9999, falls back to its number.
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
    for (const auto& c : cases) EXPECT_EQ(Words::reason(c.code), c.text) << c.code;
}

}  // namespace
