// The Unicode forms the vault derives keys and statements from. A change of a
// single byte here changes a derived key, so every row pins the exact bytes.

#include "vault/crypto/detail/Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace VaultCrypto::detail;

struct Row {
    const char* name;
    std::string text;
    std::string nfkc, lower, upper;
};

// Texts the ASCII shortcut must leave alone and texts it must never take.
const Row rows[] = {
    {"empty", "", "", "", ""},
    {"ascii", "Hello, World 42!", "Hello, World 42!", "hello, world 42!", "HELLO, WORLD 42!"},
    // A bare I is i in the root locale, never the dotless Turkish letter.
    {"ascii I", "I i", "I i", "i i", "I I"},
    {"ascii with a nul byte", std::string("a\0B", 3), std::string("a\0B", 3), std::string("a\0b", 3),
     std::string("A\0B", 3)},
    {"precomposed e acute", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "CAF\xC3\x89"},
    {"decomposed e acute", "cafe\xCC\x81", "caf\xC3\xA9", "cafe\xCC\x81", "CAFE\xCC\x81"},
    // Conjoining jamo compose algorithmically into one syllable.
    {"hangul jamo", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB",
     "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"},
    {"hangul syllable", "\xED\x95\x9C", "\xED\x95\x9C", "\xED\x95\x9C", "\xED\x95\x9C"},
    // Shadda (class 33) before fatha (class 30) is put in canonical order.
    {"arabic harakat reordered", "\xD8\xA8\xD9\x91\xD9\x8E", "\xD8\xA8\xD9\x8E\xD9\x91", "\xD8\xA8\xD9\x91\xD9\x8E",
     "\xD8\xA8\xD9\x91\xD9\x8E"},
    {"arabic harakat in order", "\xD9\x83\xD9\x8E\xD8\xAA\xD9\x8E\xD8\xA8\xD9\x8E",
     "\xD9\x83\xD9\x8E\xD8\xAA\xD9\x8E\xD8\xA8\xD9\x8E", "\xD9\x83\xD9\x8E\xD8\xAA\xD9\x8E\xD8\xA8\xD9\x8E",
     "\xD9\x83\xD9\x8E\xD8\xAA\xD9\x8E\xD8\xA8\xD9\x8E"},
    // The lam-alef presentation form is two letters once compatibility-composed.
    {"arabic lam-alef ligature", "\xEF\xBB\xBB", "\xD9\x84\xD8\xA7", "\xEF\xBB\xBB", "\xEF\xBB\xBB"},
    {"fi ligature", "\xEF\xAC\x81le", "file", "\xEF\xAC\x81le", "FILE"},
    {"capital I with dot", "\xC4\xB0stanbul", "\xC4\xB0stanbul", "i\xCC\x87stanbul", "\xC4\xB0STANBUL"},
    {"dotless i", "\xC4\xB1s\xC4\xB1k", "\xC4\xB1s\xC4\xB1k", "\xC4\xB1s\xC4\xB1k", "ISIK"},
    {"sharp s", "Stra\xC3\x9F" "e", "Stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "STRASSE"},
    {"capital sharp s", "\xE1\xBA\x9E", "\xE1\xBA\x9E", "\xC3\x9F", "\xE1\xBA\x9E"},
    // Sigma lowers to the final form at the end of a word.
    {"greek final sigma", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
     "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},
    {"fullwidth letters", "\xEF\xBC\xA1\xEF\xBD\x82", "Ab", "\xEF\xBD\x81\xEF\xBD\x82", "\xEF\xBC\xA1\xEF\xBC\xA2"},
    // Invalid bytes become U+FFFD, one per maximal invalid subpart.
    {"lone continuation byte", "a\x80z", "a\xEF\xBF\xBDz", "a\xEF\xBF\xBDz", "A\xEF\xBF\xBDZ"},
    {"byte ff", "\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"cut-short sequence", "\xC3", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD",
     "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"non-ascii with a nul byte", std::string("\xC3\x89\0E\xCC\x81", 6), std::string("\xC3\x89\0\xC3\x89", 5),
     std::string("\xC3\xA9\0e\xCC\x81", 6), std::string("\xC3\x89\0E\xCC\x81", 6)},
};

TEST(VaultUnicode, FormsAreExactForEveryKindOfText) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nfkc(row.text), row.nfkc);
        EXPECT_EQ(lowercased(row.text), row.lower);
        EXPECT_EQ(uppercased(row.text), row.upper);
    }
}

TEST(VaultUnicode, LettersDigitsAndMarksAreKeptAndNothingElse) {
    const struct {
        const char* name;
        std::string text;
        std::u32string kept;
    } cases[] = {
        {"ascii", "OV1-ab c9!_~", U"OV1abc9"},
        {"empty", "", U""},
        {"combining mark kept", "e\xCC\x81-", U"e\u0301"},
        {"arabic letters, harakat and digits", "\xD9\x83\xD9\x8E \xD9\xA1\xD9\xA2", U"\u0643\u064E\u0661\u0662"},
        {"symbols and separators dropped", "\xE2\x82\xAC\xC2\xA0\xE2\x80\x94x", U"x"},
        {"invalid bytes dropped", "a\xFFz", U"az"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lettersAndDigits(row.text), row.kept);
    }
}

}  // namespace
