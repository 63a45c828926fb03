// Sealed boxes, public-key boxes, key derivation, share statements and safety
// words: round trips, and every way a box can fail to open.

#include "vault/crypto/SafetyWords.h"
#include "vault/crypto/VaultCrypto.h"

#include "tests/vault/crypto/Hex.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace VaultCrypto;
using crypto_test::hex;

// Lower case matters: the share statement test passes this id in capitals and expects this
// spelling back.
constexpr const char* itemId = "0b7e1f5a-2c3d-4e5f-8a9b-0c1d2e3f4a5b";

// Checks the kind of error and its exact wording. Every cause must give the same message, so a
// caller can't tell a wrong key from a changed byte.
void expectDamaged(const platform::Error& error) {
    EXPECT_TRUE(isDamaged(error)) << error.message;
    EXPECT_EQ(error.message, "This was changed or damaged after it was locked, so it wasn't opened.");
}

// Fits results of any value type. The ASSERT returns from this helper only, so error() isn't read
// on a success and the calling test goes on with its next case.
template <class T>
void expectDamaged(const platform::Result<T>& result, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(result);
    expectDamaged(result.error());
}

// Every text that differs from a good box in one bit of its bytes, in its
// length, or in its Base64 form.
std::vector<std::pair<std::string, std::string>> damagedForms(const std::string& box) {
    // The optional is dereferenced unchecked, so box must be valid Base64.
    Bytes bytes = *base64Decode(box);
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Flips bits 0, 3 and 6, three texts per byte; a 40-byte box yields 120. Encoding again
        // keeps the Base64 well formed, so the failure must come from the box's contents, not from
        // the decoder.
        for (int bit = 0; bit < 8; bit += 3) {
            Bytes bad = bytes;
            bad[i] ^= std::uint8_t(1 << bit);
            out.push_back({"bit " + std::to_string(bit) + " of byte " + std::to_string(i), base64Encode(bad)});
        }
    }
    // Runs from nothing up to one byte short, so it includes lengths too small to hold even the
    // fixed parts of a box.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        out.push_back({"cut to " + std::to_string(n), base64Encode(ByteView(bytes).first(n))});
    }
    Bytes longer = bytes;
    longer.push_back(0);
    out.push_back({"one byte added", base64Encode(longer)});
    out.push_back({"not Base64", "not base64!"});
    // The bytes behind this text are unchanged; only strict decoding refuses it. The box must have
    // at least 8 characters.
    out.push_back({"line break", box.substr(0, 8) + "\n" + box.substr(8)});
    // Added only if the box has padding. The callers assert the padding first, so that this case
    // can't drop out unnoticed.
    if (std::size_t pad = box.find('='); pad != std::string::npos) out.push_back({"padding dropped", box.substr(0, pad)});
    out.push_back({"empty", ""});
    return out;
}

TEST(SealedBox, RoundTripWithFreshNonces) {
    SymmetricKey key = SymmetricKey::random();
    Bytes data = bytesOf("{\"title\":\"Passport\"}");
    std::string a = seal(data, key, std::string("item:") + itemId);
    std::string b = seal(data, key, std::string("item:") + itemId);
    // Key, data and label are identical, so only a fresh nonce can make the two boxes differ.
    EXPECT_NE(a, b);
    for (const std::string& box : {a, b}) {
        platform::Result<Bytes> opened = open(box, key, std::string("item:") + itemId);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, data);
        // The 28 extra bytes are the 12-byte nonce and the 16-byte tag: 20 bytes of data make a
        // 48-byte box.
        EXPECT_EQ(base64Decode(box)->size(), data.size() + 28);
    }
}

TEST(SealedBox, EmptyDataMakesA28ByteBox) {
    SymmetricKey key = SymmetricKey::random();
    std::string box = seal({}, key, "label");
    // 28 bytes fill ten Base64 groups, the last one padded, hence 40 characters.
    EXPECT_EQ(box.size(), 40u);
    platform::Result<Bytes> opened = open(box, key, "label");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->empty());
}

TEST(SealedBox, EveryDamageIsDamaged) {
    SymmetricKey key = SymmetricKey::random();
    std::string box = seal(bytesOf("hello, vault"), key, "item:x");
    // 12 bytes of data and 28 of overhead make 40, one more than a multiple of 3, hence two
    // padding characters. Text of another length could lose the dropped-padding case.
    ASSERT_TRUE(box.ends_with("=="));
    expectDamaged(open(box, SymmetricKey::random(), "item:x"), "another key");
    // The label is authenticated but not stored in the box, so the opener must supply the same
    // one. Its prefix counts too: a box made for "item:x" must not open as "ikey:x".
    expectDamaged(open(box, key, "item:y"), "another label");
    expectDamaged(open(box, key, "ikey:x"), "another role");
    expectDamaged(open(box, key, ""), "no label");
    for (const auto& [what, text] : damagedForms(box)) expectDamaged(open(text, key, "item:x"), what);
    // One byte less than a box of empty data needs.
    expectDamaged(open(base64Encode(Bytes(27, 0)), key, "item:x"), "27 bytes");
}

TEST(SealedBox, KeysSealAndOpen) {
    SymmetricKey spaceKey = SymmetricKey::random();
    SymmetricKey itemKey = SymmetricKey::random();
    std::string box = sealKey(itemKey, spaceKey, std::string("ikey:") + itemId);
    platform::Result<SymmetricKey> opened = openKey(box, spaceKey, std::string("ikey:") + itemId);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(*opened == itemKey);
    // Same key and same id; only the role in the label differs.
    expectDamaged(openKey(box, spaceKey, std::string("item:") + itemId), "another label");
    expectDamaged(openKey(box, itemKey, std::string("ikey:") + itemId), "another key");
}

TEST(SealedBox, AKeyBoxMustHoldExactly32Bytes) {
    SymmetricKey key = SymmetricKey::random();
    // These boxes are intact and their key and label are right. Only the length of the content is
    // wrong, and that must be reported as damage too.
    expectDamaged(openKey(seal(Bytes(31, 7), key, "k"), key, "k"), "31 bytes");
    expectDamaged(openKey(seal(Bytes(33, 7), key, "k"), key, "k"), "33 bytes");
    // The control: the same content at 32 bytes opens, so the failures above come from the length
    // alone.
    EXPECT_TRUE(openKey(seal(Bytes(32, 7), key, "k"), key, "k"));
}

TEST(PublicKeyBox, RoundTrip) {
    X25519PrivateKey mine = X25519PrivateKey::generate();
    Bytes grant = bytesOf("{\"space\":\"s\",\"token\":\"t\"}");
    platform::Result<std::string> box = sealTo(grant, mine.publicKey(), "grant:zoru");
    ASSERT_TRUE(box);
    // The box holds the 32-byte ephemeral public key, the data and the 16-byte tag: 32 + 25 + 16 =
    // 73 bytes here. No nonce is stored because HPKE derives it on both sides.
    EXPECT_EQ(base64Decode(*box)->size(), 32 + grant.size() + 16);
    platform::Result<Bytes> opened = openFrom(*box, mine, "grant:zoru");
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, grant);
    EXPECT_NE(*sealTo(grant, mine.publicKey(), "grant:zoru"), *box);  // a new ephemeral key each time
}

TEST(PublicKeyBox, EveryDamageIsDamaged) {
    X25519PrivateKey mine = X25519PrivateKey::generate();
    std::string box = *sealTo(bytesOf("grant"), mine.publicKey(), "grant:zoru");
    // 32 + 5 + 16 = 53 bytes, two more than a multiple of 3, hence one padding character for the
    // dropped-padding case.
    ASSERT_TRUE(box.ends_with("="));
    expectDamaged(openFrom(box, X25519PrivateKey::generate(), "grant:zoru"), "another private key");
    // The info string enters the HPKE key schedule, so another one leads to another key and the
    // tag no longer matches.
    expectDamaged(openFrom(box, mine, "grant:other"), "another info");
    // Damage in the first 32 bytes changes the ephemeral key and with it the derived key; damage
    // after them hits the ciphertext or the tag.
    for (const auto& [what, text] : damagedForms(box)) expectDamaged(openFrom(text, mine, "grant:zoru"), what);
    // 32 bytes hold an ephemeral key and nothing else; 33 leave one byte where at least a 16-byte
    // tag is needed.
    expectDamaged(openFrom(base64Encode(Bytes(32, 9)), mine, "grant:zoru"), "32 bytes");
    expectDamaged(openFrom(base64Encode(Bytes(33, 9)), mine, "grant:zoru"), "33 bytes of nothing");
}

TEST(PublicKeyBox, EmptyDataStillHasItsTag) {
    X25519PrivateKey mine = X25519PrivateKey::generate();
    std::string box = *sealTo({}, mine.publicKey(), "i");
    // 32 bytes of ephemeral key and 16 of tag, with nothing between them.
    EXPECT_EQ(base64Decode(box)->size(), 48u);
    platform::Result<Bytes> opened = openFrom(box, mine, "i");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->empty());
}

// Fixed bytes 0, 1, 2 and so on, so that separate derivations can be compared.
SecretKey sequentialSecretKey() {
    SecretKey::Raw raw;
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::uint8_t(i);
    return SecretKey(raw);
}

// Few rounds keep the tests quick; the rounds only enter PBKDF2.
constexpr std::uint32_t testRounds = 1000;

TEST(Derive, SameInputsGiveSameKeys) {
    Bytes salt = bytesOf("sixteen byte salt");
    DerivedKeys a = derive("pass", sequentialSecretKey(), "me@example.com", salt, testRounds);
    DerivedKeys b = derive("pass", sequentialSecretKey(), "me@example.com", salt, testRounds);
    EXPECT_TRUE(a.unlock == b.unlock);
    EXPECT_EQ(a.proof, b.proof);
    // 32 bytes encode to eleven groups of four characters.
    EXPECT_EQ(a.proof.size(), 44u);
    EXPECT_EQ(base64Decode(a.proof)->size(), 32u);
    // The proof must not equal the unlock key, or whoever is given the proof could unlock with it.
    EXPECT_NE(hex(a.unlock.raw()), hex(*base64Decode(a.proof)));  // separate derivations
}

TEST(Derive, InvariantToEmailCaseAndPasswordNormalForm) {
    Bytes salt = bytesOf("salt");
    SecretKey secret = sequentialSecretKey();
    // C3 A9 is a composed e-acute and EF AC 81 the fi ligature. The variants below write the
    // accent as e plus CC 81, or the ligature as two letters; NFKC maps all of them to the same
    // password.
    DerivedKeys base = derive("caf\xC3\xA9 \xEF\xAC\x81le", secret, "person@example.com", salt, testRounds);
    const std::pair<const char*, DerivedKeys> same[] = {
        {"e-mail in capitals", derive("caf\xC3\xA9 \xEF\xAC\x81le", secret, "PERSON@Example.COM", salt, testRounds)},
        {"password decomposed (NFD)", derive("cafe\xCC\x81 \xEF\xAC\x81le", secret, "person@example.com", salt, testRounds)},
        {"ligature spelled out (NFKC)", derive("caf\xC3\xA9 file", secret, "person@example.com", salt, testRounds)},
    };
    // Both outputs are compared, since a normalisation applied to only one of them would let a
    // user prove the password and still not unlock, or the reverse.
    for (const auto& [what, keys] : same) {
        EXPECT_TRUE(keys.unlock == base.unlock) << what;
        EXPECT_EQ(keys.proof, base.proof) << what;
    }
    // Upper-casing beyond ASCII: the lower-cased address is what counts.
    EXPECT_EQ(derive("p", secret, "\xC3\x89MILE@EXAMPLE.COM", salt, testRounds).proof,
              derive("p", secret, "\xC3\xA9mile@example.com", salt, testRounds).proof);
}

TEST(Derive, EveryOtherInputChangesBothKeys) {
    Bytes salt = bytesOf("salt");
    SecretKey secret = sequentialSecretKey();
    DerivedKeys base = derive("pass", secret, "a@b.c", salt, testRounds);
    SecretKey::Raw otherRaw = secret.bytes;
    // Flips a single bit, 15 to 14, in a copy; the secret behind base stays as it was.
    otherRaw[15] ^= 1;
    // Each row changes one input. The blank shows that the e-mail is lower-cased but not trimmed,
    // and "Pass" that the password keeps its case.
    const std::pair<const char*, DerivedKeys> changed[] = {
        {"salt", derive("pass", secret, "a@b.c", bytesOf("salt2"), testRounds)},
        {"secret key", derive("pass", SecretKey(otherRaw), "a@b.c", salt, testRounds)},
        {"password", derive("Pass", secret, "a@b.c", salt, testRounds)},
        {"e-mail", derive("pass", secret, "a@b.d", salt, testRounds)},
        {"e-mail with a blank", derive("pass", secret, "a@b.c ", salt, testRounds)},
        {"rounds", derive("pass", secret, "a@b.c", salt, testRounds + 1)},
    };
    // Checking the two keys separately catches an input that reaches only one of them.
    for (const auto& [what, keys] : changed) {
        EXPECT_FALSE(keys.unlock == base.unlock) << what;
        EXPECT_NE(keys.proof, base.proof) << what;
    }
}

TEST(ShareStatement, ExactBytes) {
    // The id and the address come out in lower case, but the last field keeps its capitals: case
    // carries meaning in Base64, and folding it would name a different key.
    Bytes statement = shareStatement("0B7E1F5A-2C3D-4E5F-8A9B-0C1D2E3F4A5B", "Friend@Example.com", "Ab+/cd==");
    EXPECT_EQ(std::string(statement.begin(), statement.end()),
              std::string("OV1 share|") + itemId + "|friend@example.com|Ab+/cd==");
}

TEST(SafetyWordsList, Has256DistinctShortLowerCaseWords) {
    const auto& list = SafetyWords::list();
    ASSERT_EQ(list.size(), 256u);
    // A set drops duplicates, so a full count of 256 proves that the words are distinct.
    EXPECT_EQ(std::set<std::string_view>(list.begin(), list.end()).size(), 256u);
    for (std::string_view word : list) {
        EXPECT_GE(word.size(), 3u) << word;
        EXPECT_LE(word.size(), 9u) << word;
        // The plain range test doesn't depend on the locale and also rejects digits, hyphens and
        // accented letters.
        EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) << word;
    }
}

TEST(SafetyWordsList, WordsDependOnBothKeysInOrder) {
    // Both keys are X25519 keys here, although one stands in the signing place: words() is given
    // only the raw bytes.
    X25519PublicKey agree = X25519PrivateKey::generate().publicKey();
    X25519PublicKey sign = X25519PrivateKey::generate().publicKey();
    auto words = SafetyWords::words(agree.raw, sign.raw);
    EXPECT_EQ(words, SafetyWords::words(agree.raw, sign.raw));
    // The same two keys in swapped places must give other words, so the order of the arguments is
    // part of the result.
    EXPECT_NE(words, SafetyWords::words(sign.raw, agree.raw));
    X25519PublicKey other = X25519PrivateKey::generate().publicKey();
    // Only the second key changes here, which shows that the words don't rest on the first alone.
    EXPECT_NE(words, SafetyWords::words(agree.raw, other.raw));
}

}  // namespace
