/*
 * Pins down the byte-level text helpers with inputs and exact expected outputs: repairing,
 * checking and decoding UTF-8, percent escapes, integer parsing, trimming and splitting. Where a
 * parser or decoder can refuse its input, the refusal is an empty optional, so one table can hold
 * both good and bad rows. The tests share no mutable state and can run in any order.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace platform::text;

// The replacement character U+FFFD as its three UTF-8 bytes, so expectations can be joined with
// plain byte strings.
const std::string fffd = "\xEF\xBF\xBD";

// A maximal subpart is the longest run that could still begin a valid sequence. E2 82 is a good
// start cut short, so it gives one replacement. In ED A0 80 the byte A0 may not follow ED, so ED,
// A0 and 80 are replaced one by one, giving three.
TEST(UTF8, RepairReplacesEachMaximalIllFormedSubpartOnce) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"},  // Arabic letters stay
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                                  // four bytes
        {"ok \xFF\xFE end", "ok " + fffd + fffd + " end"},
        {"\xC0\xAF", fffd + fffd},                  // overlong lead: never valid
        {"\xE0\x80\xAF", fffd + fffd + fffd},       // overlong three-byte form
        {"\xED\xA0\x80", fffd + fffd + fffd},       // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
        {"\xE2\x82", fffd},                         // cut short: one subpart
        {"\xF0\x9F\x98x", fffd + "x"},
        {"\xE2\x82\xAC\xE2", "\xE2\x82\xAC" + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairUTF8(c.in), c.out) << testing::PrintToString(c.in);
        // Validity needs no column of its own: a text is valid exactly when repair leaves it
        // unchanged.
        EXPECT_EQ(isValidUTF8(c.in), c.in == c.out) << testing::PrintToString(c.in);
    }
}

TEST(UTF8, ScalarAtDecodesOneSequence) {
    // Sequences of one, two, three and four bytes start at offsets 0, 1, 3 and 6. The ill-formed
    // byte FF sits at 10, and 11 is the size.
    const std::string text = "a\xD8\xB9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    const std::pair<std::size_t, char32_t> found[] = {{0, U'a'}, {1, U'\u0639'}, {3, U'\u20AC'}, {6, U'\U0001F600'}};
    for (const auto& [at, value] : found) {
        const auto scalar = scalarAt(text, at);
        ASSERT_TRUE(scalar.has_value()) << at;
        EXPECT_EQ(scalar->value, value) << at;
    }
    // The length counts bytes, so a caller can step from 6 to the next start at 10.
    EXPECT_EQ(scalarAt(text, 6)->length, 4u);
    EXPECT_FALSE(scalarAt(text, 2).has_value()) << "a continuation byte starts nothing";
    EXPECT_FALSE(scalarAt(text, 10).has_value());
    EXPECT_FALSE(scalarAt(text, 11).has_value()) << "past the end";
}

}  // namespace

// An escape needs two hex digits of either case. A plus sign stays a plus and does not become a
// space, and one bad escape fails the whole text: in "%%41" the first percent is followed by "%4".
TEST(PercentDecode, StrictEscapes) {
    struct Case { const char* in; std::optional<std::string> out; };
    const Case cases[] = {
        {"plain", "plain"}, {"a%20b", "a b"}, {"%2B+%2b", "+++"}, {"%D8%B9", "\xD8\xB9"},
        {"%41", "A"}, {"%", std::nullopt}, {"%4", std::nullopt}, {"x%4", std::nullopt},
        {"%zz", std::nullopt}, {"%%41", std::nullopt}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::text::percentDecode(c.in), c.out) << c.in;
}

namespace {

TEST(PercentEncode, KeepsLettersDigitsAndTheGivenBytesOnly) {
    EXPECT_EQ(platform::text::percentEncode("/home/a b/%x~", "/-_.~"), "/home/a%20b/%25x~");
    EXPECT_EQ(platform::text::percentEncode("\xD8\xB9", ""), "%D8%B9");
    // The explicit lengths matter: built from a bare literal, these views would end at the first
    // NUL.
    EXPECT_EQ(platform::text::percentEncode(std::string_view("a\0b", 3), std::string_view("\0", 1)), "a%00b")
        << "a NUL in the kept set must not keep NUL bytes";
    // The percent sign is not in the kept set, so it becomes %25 and decoding gives back the same
    // bytes.
    const std::string all = "any \xFF bytes/100%";
    EXPECT_EQ(platform::text::percentDecode(platform::text::percentEncode(all, "/")), all);
}

// The lowest value has a magnitude one above the highest, so negating an already parsed positive
// number could not reach it.
TEST(ParseInteger, WholeTextOnlyAndWithinRange) {
    struct Case {
        const char* in;
        std::optional<long long> out;
    };
    const Case cases[] = {
        {"0", 0},  {"+12", 12}, {"-12", -12}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1e3", std::nullopt}, {"0x10", std::nullopt},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<long long>::min()},
        {"9223372036854775808", std::nullopt}, {"-9223372036854775809", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::text::parseInteger(c.in), c.out) << c.in;
    // parseDigits takes no sign and covers the unsigned 64-bit range; one past its maximum is
    // refused, not wrapped to zero.
    EXPECT_EQ(platform::text::parseDigits("+1"), std::nullopt);
    EXPECT_EQ(platform::text::parseDigits("18446744073709551615"), 18446744073709551615ULL);
    EXPECT_EQ(platform::text::parseDigits("18446744073709551616"), std::nullopt);
}

TEST(Trim, EachFlavourDropsOnlyItsOwnSpaces) {
    EXPECT_EQ(platform::text::trim(" \t\n a b \r\v\f"), "a b");
    // The newline is no blank here, so trimming stops at it and the space before it stays.
    EXPECT_EQ(platform::text::trimBlanks("\t a b \n"), "a b \n");
    // U+00A0 and U+3000 around, an Arabic word inside.
    EXPECT_EQ(platform::text::trimUnicode("\xC2\xA0 \xD8\xB9 x\xE3\x80\x80\n"), "\xD8\xB9 x");
    EXPECT_EQ(platform::text::trimUnicode("\xC2\xA0\xFF\xC2\xA0"), "\xFF") << "an ill-formed byte is kept";
    EXPECT_EQ(platform::text::trim("   "), "");
}

TEST(Split, DropsEmptyPieces) {
    EXPECT_EQ(platform::text::split("a,,b,", ','), (std::vector<std::string>{"a", "b"}));
    // Empty text gives no pieces at all, not one empty piece.
    EXPECT_EQ(platform::text::split("", ','), std::vector<std::string>{});
    EXPECT_EQ(platform::text::split("abc", ','), std::vector<std::string>{"abc"});
}

}  // namespace
