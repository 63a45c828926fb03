// The secret key's text form and the vault errors' sentences.

#include "vault/crypto/SecretKey.h"
#include "vault/crypto/VaultError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

SecretKey::Raw filled(std::uint8_t value) {
    SecretKey::Raw raw;
    raw.fill(value);
    return raw;
}

// The expected texts fix both the letter order and the bit order. Runs of five bits are taken from
// the top of the first byte on, so a change to either would make keys people have already written
// down unreadable.
TEST(SecretKeyText, KnownKeys) {
    EXPECT_EQ(SecretKey(filled(0x00)).text(), "OV1-AAAAA-AAAAA-AAAAA-AAAAA-AAAAAA");
    // 128 one bits and two zero bits: 25 runs of 11111 ("9") and a last 11100 ("6").
    EXPECT_EQ(SecretKey(filled(0xff)).text(), "OV1-99999-99999-99999-99999-999996");
    // 0x80 then zeros: the first run is 10000 (16, "S").
    SecretKey::Raw first{};
    first[0] = 0x80;
    EXPECT_EQ(SecretKey(first).text(), "OV1-SAAAA-AAAAA-AAAAA-AAAAA-AAAAAA");
}

TEST(SecretKeyText, ShapeOfRandomKeys) {
    for (int i = 0; i < 50; ++i) {
        std::string text = SecretKey::make().text();
        // 128 key bits and two zero bits make 130, which is 26 letters of five bits. With the
        // three characters of the prefix and five dashes that gives 34.
        ASSERT_EQ(text.size(), 34u);
        EXPECT_TRUE(text.starts_with("OV1-"));
        // After the prefix a dash comes every six places. The last group has six letters, at 28 to
        // 33, so no dash follows 27.
        for (std::size_t dash : {3u, 9u, 15u, 21u, 27u}) EXPECT_EQ(text[dash], '-') << text;
        // The last letter carries three key bits and then the two zero bits, so its value is a
        // multiple of 4, such as 28 for 11100. A character outside the alphabet fails too, because
        // npos % 4 is 3.
        EXPECT_EQ(SecretKey::letters.find(text.back()) % 4, 0u) << text;
    }
}

TEST(SecretKeyText, ReadsBackInEveryAcceptedSpelling) {
    for (int i = 0; i < 20; ++i) {
        SecretKey key = SecretKey::make();
        std::string text = key.text();
        std::string lower = text;
        // The lambda takes unsigned char because std::tolower is undefined for negative values
        // other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        std::string bare = text.substr(4);
        std::string noDashes = bare;
        std::erase(noDashes, '-');
        std::string blanks = text;
        std::replace(blanks.begin(), blanks.end(), '-', ' ');
        // The prefix, the dashes and the case are each optional, and outer blanks are ignored. A
        // bare key can't be mistaken for one with a prefix, since O and 1 are not in the alphabet.
        for (const std::string& spelling : {text, lower, bare, noDashes, blanks, "ov1" + noDashes, " " + text + "\n"}) {
            std::optional<SecretKey> back = SecretKey::fromText(spelling);
            ASSERT_TRUE(back) << spelling;
            EXPECT_TRUE(*back == key) << spelling;
        }
    }
}

TEST(SecretKeyText, Refusals) {
    const std::string valid = "OV1-AAAAA-AAAAA-AAAAA-AAAAA-AAAAAA";
    // The unchanged text must be accepted first; otherwise every refusal below could pass for the
    // wrong reason.
    ASSERT_TRUE(SecretKey::fromText(valid));
    // Swaps one byte for a replacement of any length. Index 5 is the second letter of the first
    // group, while the last index is the letter that holds the two filler bits.
    auto with = [&](std::size_t at, std::string_view replacement) {
        std::string s = valid;
        s.replace(at, 1, replacement);
        return s;
    };
    // The last two rows change only filler bits: B is 00001 and C is 00010. If those bits were
    // ignored, four different texts would read as the same key.
    const std::pair<const char*, std::string> cases[] = {
        {"digit 0", with(5, "0")},
        {"digit 1", with(5, "1")},
        {"letter I", with(5, "I")},
        {"letter O", with(5, "O")},
        {"lower-case o", with(5, "o")},
        {"accented letter", with(5, "\xC3\x89")},         // É
        {"combining accent", with(5, "A\xCC\x81")},       // A + U+0301: 27 characters with the mark
        {"Arabic-Indic digit", with(5, "\xD9\xA2")},      // ٢
        {"25 characters", valid.substr(0, valid.size() - 1)},
        {"27 characters", valid + "A"},
        {"trailing bit 129 set", with(valid.size() - 1, "B")},  // value 1
        {"trailing bit 128 set", with(valid.size() - 1, "C")},  // value 2
        {"empty", ""},
        {"prefix alone", "OV1-"},
    };
    for (const auto& [what, text] : cases) EXPECT_FALSE(SecretKey::fromText(text)) << what << ": " << text;
}

TEST(SecretKey, MakeGivesFreshKeys) {
    EXPECT_FALSE(SecretKey::make() == SecretKey::make());
}

TEST(VaultErrorText, DescriptionsAreTheFixedSentences) {
    const std::pair<VaultError, const char*> cases[] = {
        {VaultError::server(500, "The vault is resting."), "The vault is resting."},
        {VaultError::unreachable("NSURLErrorDomain -1009, The Internet connection appears to be offline."),
         "Ostrel Vault can't be reached (NSURLErrorDomain -1009, The Internet connection appears to be offline.). "
         "Check your connection and try again."},
        {VaultError::damaged(), "This was changed or damaged after it was locked, so it wasn't opened."},
        {VaultError::notConnected(), "Connect Ostrel Vault first."},
        {VaultError::offline(), "Ostrel Vault can't be reached. Check your connection and try again."},
        {VaultError::locked(), "Your Vault is locked."},
    };
    // Each error goes out as a platform error and comes back. The kind and its text must survive,
    // so the two "can't be reached" sentences, with and without details, have to stay distinct. An
    // empty result from the way back would compare unequal and fail as well.
    for (const auto& [error, sentence] : cases) {
        EXPECT_EQ(error.description(), sentence);
        platform::Error asPlatform = error.error();
        EXPECT_EQ(asPlatform.message, sentence);
        EXPECT_EQ(VaultError::from(asPlatform), error) << sentence;
    }
}

TEST(VaultErrorText, ServerErrorsAreEqualOnlyWithEqualStatusAndMessage) {
    EXPECT_EQ(VaultError::server(409, "Conflict"), VaultError::server(409, "Conflict"));
    EXPECT_NE(VaultError::server(409, "Conflict"), VaultError::server(409, "Other"));
    EXPECT_NE(VaultError::server(409, "Conflict"), VaultError::server(401, "Conflict"));
    EXPECT_NE(VaultError::damaged(), VaultError::locked());
    // Status 0 is a real value here, used when a transfer fails without a status to report, and it
    // must survive the round trip like any other.
    EXPECT_EQ(VaultError::from(VaultError::server(0, "Upload failed.").error()), VaultError::server(0, "Upload failed."));
    EXPECT_EQ(VaultError::from(VaultError::server(401, "Sign in again.").error())->status(), 401);
}

TEST(VaultErrorText, DescribeWritesDomainCodeAndText) {
    // The transfer tests look for the start of this form, such as "http 7, ", so the order and
    // punctuation matter beyond display.
    EXPECT_EQ(VaultError::describe("NSURLErrorDomain", -1001, "The request timed out."),
              "NSURLErrorDomain -1001, The request timed out.");
    EXPECT_EQ(VaultError::describe("http", 7, "Couldn't connect to server"), "http 7, Couldn't connect to server");
}

TEST(VaultErrorText, OtherErrorsAreNotVaultErrors) {
    EXPECT_FALSE(VaultError::from(platform::fail("No such file.", 2)));
    EXPECT_FALSE(VaultError::from(platform::fail("Something.", -11000)));  // not the unreachable sentence
    // The right sentence with another code is not a damaged error, just as the right code with
    // another sentence is not an unreachable one above. Neither half is enough alone.
    EXPECT_FALSE(isDamaged(platform::fail(VaultError::damaged().description(), 0)));
    EXPECT_TRUE(isDamaged(VaultError::damaged().error()));
}

}  // namespace
