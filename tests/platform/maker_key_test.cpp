// The maker's key and the one Ed25519 check every signed thing goes through,
// against the test vectors of RFC 8032 (section 7.1).

#include "platform/MakerKey.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace {

// Reads two hex digits at a time, so "72" becomes the one byte 0x72. An odd digit at the end is
// dropped.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) bytes += char(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
    return bytes;
}

const std::string key1 = fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const std::string signature1 = fromHex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
const std::string key2 = fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
const std::string message2 = fromHex("72");
const std::string signature2 = fromHex(
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");

TEST(MakerKey, OnlyTheKeysOwnSignatureOverTheSameMessagePasses) {
    std::string flipped = signature2;
    // Flips the lowest bit of one byte, 0x82 to 0x83. The length stays 64, so this row can't be
    // refused for its size.
    flipped[10] = char(flipped[10] ^ 1);
    // Every refused row changes one input of the passing "one byte" row, so a failure points at
    // that input. The other message, "s", is 0x73, a single bit away from the signed 0x72.
    struct Row {
        const char* name;
        std::string key, signature, message;
        bool passes;
    } rows[] = {
        {"empty message", key1, signature1, "", true},
        {"one byte", key2, signature2, message2, true},
        {"another message", key2, signature2, "s", false},
        {"another key", key1, signature2, message2, false},
        {"a bit of the signature changed", key2, flipped, message2, false},
        {"signature cut short", key2, signature2.substr(0, 63), message2, false},
        {"key cut short", key2.substr(0, 31), signature2, message2, false},
        {"no key", "", signature2, message2, false},
    };
    for (const auto& row : rows) {
        // Names the row in a failure report, since EXPECT_EQ carries on with the rows after it.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::maker::verifies(row.key, row.signature, row.message), row.passes);
    }
}

TEST(MakerKey, TheBuiltInKeyIsAnEd25519PublicKey) {
    const std::string key = platform::maker::builtInKey();
    // Stops the test here on a wrong length, before the bytes are handed to OpenSSL.
    ASSERT_EQ(key.size(), platform::maker::keySize);
    // OpenSSL returns null for a key it refuses. Otherwise the pointer owns the parsed key and
    // frees it with EVP_PKEY_free.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> parsed(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                    key.size()),
        EVP_PKEY_free);
    EXPECT_NE(parsed, nullptr);
}

}  // namespace
