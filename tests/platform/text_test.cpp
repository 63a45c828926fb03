#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::text;

const std::string fffd = "\xEF\xBF\xBD";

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
        EXPECT_EQ(isValidUTF8(c.in), c.in == c.out) << testing::PrintToString(c.in);
    }
}

TEST(UTF8, ScalarAtDecodesOneSequence) {
    const std::string text = "a\xD8\xB9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    const std::pair<std::size_t, char32_t> found[] = {{0, U'a'}, {1, U'\u0639'}, {3, U'\u20AC'}, {6, U'\U0001F600'}};
    for (const auto& [at, value] : found) {
        const auto scalar = scalarAt(text, at);
        ASSERT_TRUE(scalar.has_value()) << at;
        EXPECT_EQ(scalar->value, value) << at;
    }
    EXPECT_EQ(scalarAt(text, 6)->length, 4u);
    EXPECT_FALSE(scalarAt(text, 2).has_value()) << "a continuation byte starts nothing";
    EXPECT_FALSE(scalarAt(text, 10).has_value());
    EXPECT_FALSE(scalarAt(text, 11).has_value()) << "past the end";
}

}  // namespace

TEST(PercentDecode, StrictEscapes) {
    struct Case { const char* in; std::optional<std::string> out; };
    const Case cases[] = {
        {"plain", "plain"}, {"a%20b", "a b"}, {"%2B+%2b", "+++"}, {"%D8%B9", "\xD8\xB9"},
        {"%41", "A"}, {"%", std::nullopt}, {"%4", std::nullopt}, {"x%4", std::nullopt},
        {"%zz", std::nullopt}, {"%%41", std::nullopt}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::text::percentDecode(c.in), c.out) << c.in;
}
