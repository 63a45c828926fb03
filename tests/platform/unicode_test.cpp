// ICU opened on first use: ASCII never needs it, and a library that cannot be
// opened gives no answer rather than the text unconverted.

#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::unicode::detail::Library;

TEST(UnicodeLibrary, WithoutTheLibraryNonAsciiTextHasNoAnswer) {
    const Library gone("libicuuc-that-is-not-installed.so.0");
    const std::string decomposed = "cafe\xCC\x81";
    EXPECT_FALSE(gone.composed(decomposed));
    EXPECT_FALSE(gone.compatibilityComposed("\xEF\xAC\x81"));
    EXPECT_FALSE(gone.lowered("\xC3\x89"));
    EXPECT_FALSE(gone.uppered("\xC3\x9F"));
    EXPECT_FALSE(gone.isLetterNumberOrMark(U'\u00E9'));
    EXPECT_FALSE(gone.isSeparator(U'\u00A0'));
    EXPECT_NE(gone.missing().find("libicuuc-that-is-not-installed.so.0"), std::string::npos) << gone.missing();
}

TEST(UnicodeLibrary, AsciiIsAnsweredWithoutTheLibrary) {
    const Library gone("libicuuc-that-is-not-installed.so.0");
    EXPECT_EQ(gone.composed("src/Main.cpp"), "src/Main.cpp");
    EXPECT_EQ(gone.compatibilityComposed("Abc"), "Abc");
    EXPECT_EQ(gone.lowered("Hello, I@Z[`a"), "hello, i@z[`a");
    EXPECT_EQ(gone.uppered("hello, i@z{`A"), "HELLO, I@Z{`A");
    EXPECT_EQ(gone.composed(""), "");
    EXPECT_EQ(gone.isLetterNumberOrMark(U'7'), true);
    EXPECT_EQ(gone.isLetterNumberOrMark(U'_'), false);
    EXPECT_EQ(gone.isSeparator(U' '), true);
    EXPECT_EQ(gone.isSeparator(U'x'), false);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Results many times longer than the text take a second, larger buffer.
TEST(UnicodeLibrary, ResultsFarLongerThanTheirTextComeBackWhole) {
    ASSERT_EQ(platform::unicode::missing(), "");
    // One presentation form of Arabic is eighteen characters in compatibility form.
    const std::string blessing = "\xEF\xB7\xBA";
    const std::string spelled = "\xD8\xB5\xD9\x84\xD9\x89 \xD8\xA7\xD9\x84\xD9\x84\xD9\x87 "
                                "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x87 \xD9\x88\xD8\xB3\xD9\x84\xD9\x85";
    EXPECT_EQ(platform::unicode::compatibilityComposed(repeated(blessing, 300)), repeated(spelled, 300));
    EXPECT_EQ(platform::unicode::uppered(repeated("\xC3\x9F", 5000)), repeated("SS", 5000));
    EXPECT_EQ(platform::unicode::lowered(repeated("\xC4\xB0", 5000)), repeated("i\xCC\x87", 5000));
}

// Without the library nothing is converted, and stopping is reported to the
// caller with the loader's reason, never by ending the process from here:
// the program's main decides.
TEST(UnicodeLibrary, StoppingForAMissingLibraryReportsWhy) {
    struct Row {
        const char* file;
        const char* reason;  // found in the report
    };
    const Row rows[] = {
        {"libicuuc-that-is-not-installed.so.0", "libicuuc-that-is-not-installed.so.0"},
        {"libc.so.6", "libc.so.6 has no u_strFromUTF8WithSub"},  // a library, but not ICU
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const Library gone(row.file);
        EXPECT_EQ(gone.composed("\xC3\xA9"), std::nullopt);
        EXPECT_EQ(gone.isSeparator(0x2028), std::nullopt);
        EXPECT_NE(gone.missing().find(row.reason), std::string::npos) << gone.missing();
        try {
            gone.stop();
            ADD_FAILURE() << "stop() went on";
        } catch (const platform::unicode::Unavailable& unavailable) {
            EXPECT_EQ(std::string(unavailable.what()), "Unicode text cannot be handled: " + gone.missing() + ".");
            EXPECT_EQ(unavailable.reason(), gone.missing());
        }
    }
}

}  // namespace
