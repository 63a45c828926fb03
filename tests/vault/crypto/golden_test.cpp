// Golden vectors of our own. Boxes, locked files and derived keys made once
// with the fixed label words must open and come out the same forever: these
// values are a file format shared by the app, both tools and the vault app.
// A failure here means stored vault data would no longer open. Never
// regenerate them to make a change pass.

#include "vault/crypto/Primitives.h"
#include "vault/crypto/SafetyWords.h"
#include "vault/crypto/VaultCrypto.h"

#include "testing/TempDir.h"
#include "tests/vault/crypto/FileBytes.h"
#include "tests/vault/crypto/Hex.h"

#include <gtest/gtest.h>

namespace {

using namespace VaultCrypto;
using crypto_test::hex;
using crypto_test::unhexArray;

// Part of every item, repository and file label below, so changing it would make those vectors
// fail to open.
constexpr const char* id = "0b7e1f5a-2c3d-4e5f-8a9b-0c1d2e3f4a5b";
// The key that the boxes and the locked file open with; k2 is the key found inside the key boxes.
const SymmetricKey k1(unhexArray<32>("1111111111111111111111111111111111111111111111111111111111111111"));
const SymmetricKey k2(unhexArray<32>("2222222222222222222222222222222222222222222222222222222222222222"));

// A failed result becomes its message in angle brackets, so the comparison fails and shows the
// reason instead of reading a value that isn't there.
std::string text(const platform::Result<Bytes>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<" + bytes.error().message + ">";
}

TEST(Golden, LabelTexts) {
    EXPECT_EQ(VaultLabels::itemBodyLabel(id), std::string("item:") + id);
    EXPECT_EQ(VaultLabels::itemKeyLabel(id), std::string("ikey:") + id);
    EXPECT_EQ(VaultLabels::repositoryKeyLabel(id), std::string("git:") + id);
    EXPECT_EQ(VaultLabels::repositoryNameLabel(id), std::string("git:name:") + id);
    EXPECT_EQ(VaultLabels::changeLabel(id), std::string("git:meta:") + id);
    EXPECT_EQ(VaultLabels::grantInfo("zoru"), "grant:zoru");
    // Capitals in an id make no difference to the label, so a box opens whichever way the id was
    // spelled.
    EXPECT_EQ(VaultLabels::itemBodyLabel("0B7E1F5A-2C3D-4E5F-8A9B-0C1D2E3F4A5B"), VaultLabels::itemBodyLabel(id));
}

TEST(Golden, SealedBoxesOfEveryRole) {
    // Each box is opened under the label of its own role, since the label is an input to opening
    // along with the key.
    EXPECT_EQ(text(open("beF2ycsycImBXleIJ1tvI+eEWNqOlLO6p/6MUULUZhLP/A==", k1, VaultLabels::itemBodyLabel(id))),
              "record");
    EXPECT_EQ(text(open("Cqv/bGahICnTW8+vLyHOJYiXFIXyBCnmmB24RRIbw9EWxjmZ/B8=", k1,
                        VaultLabels::repositoryNameLabel(id))),
              "my-project");
    EXPECT_EQ(text(open("jSj9M64df0Cvkwrj7EcwJ0UDPjCvMTX7QiaRnmLp", k1, VaultLabels::changeLabel(id))), "{}");

    // Both boxes hold k2, sealed with k1, once as an item key and once as a repository key.
    const std::pair<const char*, std::string> keyBoxes[] = {
        {"M/XeSEorWsiI8LfqMHMdlkH9NU0eLmhgUXIKtnbfR2xlPIL3mumdCb4NNrb7KmySCJ62DQhTogDX/7qH", VaultLabels::itemKeyLabel(id)},
        {"vngQRwTxI3cbFJfIgaNQWscRxTs8g/VA5QWoTqqSuUwbT6/G8P5YXDgr7kG15CFoWnCn9AyC8lb3o0DK",
         VaultLabels::repositoryKeyLabel(id)},
    };
    for (const auto& [box, label] : keyBoxes) {
        platform::Result<SymmetricKey> key = openKey(box, k1, label);
        // The label is printed to tell which of the two roles failed.
        ASSERT_TRUE(key) << label;
        EXPECT_TRUE(*key == k2) << label;
    }
}

TEST(Golden, GrantReply) {
    // Opening a grant takes the receiver's private key and the grant text with the name, not a
    // shared key.
    X25519PrivateKey mine(unhexArray<32>("3333333333333333333333333333333333333333333333333333333333333333"));
    EXPECT_EQ(text(openFrom("u/EJmIwAfvn6tjB39GI/kAgszkHB9c20Rr1iWmf2LHb6RiEEooNVZz0xktOdIZc/AkCfBFVr4fIo3Brfmw==",
                            mine, VaultLabels::grantInfo("zoru"))),
              "{\"nonce\":\"n\"}");
}

TEST(Golden, LockedFile) {
    testing_support::TempDir folder;
    crypto_test::writeBytes(folder / "locked",
                            crypto_test::unhex("4f564631257e2797234ec71bd0a96c954341e34f1ee99fe65611f90a32979970"
                                               "803518168ca5136c1ffd7a01f437139cdc96"));
    // The 18 plain characters make one piece, so the locked file is 4 + 18 + 28 = 50 bytes.
    platform::Status status = unlockFile(folder / "locked", folder / "plain", id, k1);
    ASSERT_TRUE(status) << status.error().message;
    Bytes plain = crypto_test::readBytes(folder / "plain");
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "golden locked file");
}

// Holds 0, 1, 2 and so on, a fixed key so that the derived values can be compared with stored
// ones.
SecretKey sequentialSecretKey() {
    SecretKey::Raw raw;
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::uint8_t(i);
    return SecretKey(raw);
}

TEST(Golden, DerivedKeys) {
    Bytes salt = bytesOf("0123456789abcdef");
    // The round count is an input to the result. A low count gives a quick check of the
    // derivation; the full count below pins what the default gives.
    DerivedKeys quick = derive("correct horse battery staple", sequentialSecretKey(), "person@example.com", salt, 1000);
    EXPECT_EQ(hex(quick.unlock.raw()), "4c0da7a39a7fadf42b2300aaf8ae7b8d942ab52fbeef725ab267dc7f2c763e42");
    EXPECT_EQ(quick.proof, "G4bOrXFluiQE8TpRyovPY9hK/Ncw1E8eMnpDUDZoMvM=");

    // Pinned as a number because other rounds would give another unlock key and proof for the same
    // password.
    EXPECT_EQ(defaultRounds, 650000u);
    DerivedKeys full =
        derive("correct horse battery staple", sequentialSecretKey(), "person@example.com", salt, defaultRounds);
    EXPECT_EQ(hex(full.unlock.raw()), "fca0b0a6edd468721ffe7ef12185c384da47328475d4e38222670a1f8d8ef389");
    EXPECT_EQ(full.proof, "TUpgU0xZ4v+n1UXpS7nO3BHuueCpbcPxH5BUQIdWfr8=");
}

TEST(Golden, SafetyWords) {
    // Hashing the whole list catches a word changed, moved or added, even when the four words
    // picked below would stay the same.
    EXPECT_EQ(hex(Primitive::sha256(viewOf(VaultLabels::safetyWordList))),
              "80eeb7310a74c5047b23be7eb8f576b2a6b6dabb8dfdfd9f9e4e42ee11fa7414");
    auto words = SafetyWords::words(Bytes(32, 1), Bytes(32, 2));
    EXPECT_EQ(words, (std::array<std::string_view, 4>{"aspen", "coral", "canoe", "crayon"}));
}

}  // namespace
