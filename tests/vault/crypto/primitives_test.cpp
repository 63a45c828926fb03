// Published test vectors run through the wrappers the vault formats use.

#include "vault/crypto/Hpke.h"
#include "vault/crypto/Primitives.h"
#include "vault/crypto/VaultCrypto.h"

#include "tests/vault/crypto/Hex.h"

#include <gtest/gtest.h>

namespace {

using namespace VaultCrypto;
using crypto_test::counting;
using crypto_test::hex;
using crypto_test::unhex;

// One HKDF case. prk is checked against the extract step alone and okm against the full
// derivation, so a wrong okm beside a right prk narrows the search to expansion.
struct HkdfCase {
    const char* name;
    Bytes ikm, salt, info;
    std::size_t length;
    const char* prk;
    const char* okm;
};

// RFC 5869, appendix A.1 to A.3 (the SHA-256 cases).
TEST(Hkdf, Rfc5869Vectors) {
    // The lengths matter: 42 bytes of output take two SHA-256 blocks (32 + 10) and 82 take three
    // (32 + 32 + 18), so the chaining of blocks is covered. The 80-byte salt of A.2 exceeds HMAC's
    // 64-byte block and must be hashed before it serves as the key. A.3 runs with salt and info
    // both empty.
    const HkdfCase cases[] = {
        {"A.1", Bytes(22, 0x0b), counting(0x00, 13), counting(0xf0, 10), 42,
         "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"A.2", counting(0x00, 80), counting(0x60, 80), counting(0xb0, 80), 82,
         "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c"
         "59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71"
         "cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"A.3", Bytes(22, 0x0b), {}, {}, 42,
         "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const HkdfCase& c : cases) {
        SCOPED_TRACE(c.name);
        // hkdfExtract takes the salt first, hkdf the key material first. Both are byte strings, so
        // a swap compiles and shows up only as a wrong digest.
        EXPECT_EQ(hex(Primitive::hkdfExtract(c.salt, c.ikm)), c.prk);
        EXPECT_EQ(hex(Primitive::hkdf(c.ikm, c.salt, c.info, c.length)), c.okm);
    }
}

// RFC 7914, section 11: PBKDF2-HMAC-SHA256.
TEST(Pbkdf2, Rfc7914Vectors) {
    // 64 bytes are two SHA-256 outputs, so the second line of hex checks PBKDF2's block counter as
    // well.
    EXPECT_EQ(hex(Primitive::pbkdf2Sha256(viewOf("passwd"), viewOf("salt"), 1, 64)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
              "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
    // One round never feeds an HMAC result into the next round; this case does so 79,999 times per
    // block.
    EXPECT_EQ(hex(Primitive::pbkdf2Sha256(viewOf("Password"), viewOf("NaCl"), 80000, 64)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
              "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

TEST(Pbkdf2, ZeroRoundsCountAsOne) {
    // PBKDF2 is defined for one round or more, so there is no vector for zero. The two calls are
    // compared with each other instead.
    EXPECT_EQ(Primitive::pbkdf2Sha256(viewOf("pw"), viewOf("salt"), 0, 32),
              Primitive::pbkdf2Sha256(viewOf("pw"), viewOf("salt"), 1, 32));
}

// All fields but the name are hex. The tag is kept apart from the ciphertext, as in the published
// tables, and joined to it for the comparison.
struct GcmCase {
    const char* name;
    const char* key;
    const char* nonce;
    const char* plain;
    const char* aad;
    const char* cipher;
    const char* tag;
};

// 64 hex digits make the 32-byte key; the second half repeats the first.
constexpr const char* gcmKey = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
constexpr const char* zeroKey = "0000000000000000000000000000000000000000000000000000000000000000";

// The AES-256 cases (13 to 16) of the GCM specification's test vectors, as NIST publishes them.
TEST(AesGcm, NistVectors) {
    // The shapes differ on purpose: 13 has no plaintext, so its output is the tag alone; 14 is one
    // 16-byte block; 15 is four full blocks; 16 is 60 bytes, which leaves a 12-byte last block,
    // and adds 20 bytes of associated data.
    const GcmCase cases[] = {
        {"13", zeroKey, "000000000000000000000000", "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
        {"14", zeroKey, "000000000000000000000000", "00000000000000000000000000000000", "",
         "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
        {"15", gcmKey, "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
         "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
         "",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
         "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
         "b094dac5d93471bdec1a502270e3cc6c"},
        {"16", gcmKey, "cafebabefacedbaddecaf888",
         "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
         "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
         "feedfacedeadbeeffeedfacedeadbeefabaddad2",
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
         "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
         "76fc6ece0f4e1768cddf8853bb2d551b"},
    };
    for (const GcmCase& c : cases) {
        SCOPED_TRACE(c.name);
        SymmetricKey key = crypto_test::keyFromHex(c.key);
        // The vectors dictate the nonce, so this level takes it from the caller. With a real key a
        // nonce must not repeat.
        Primitive::Nonce nonce = crypto_test::unhexArray<12>(c.nonce);
        Bytes sealed = Primitive::aesGcmSeal(key, nonce, unhex(c.aad), unhex(c.plain));
        // The sealed form is the ciphertext followed directly by the 16-byte tag. Stored boxes
        // depend on that order.
        EXPECT_EQ(hex(sealed), std::string(c.cipher) + c.tag);

        std::optional<Bytes> opened = Primitive::aesGcmOpen(key, nonce, unhex(c.aad), sealed);
        // Stops the test before an empty optional is dereferenced; later cases are then not run
        // either.
        ASSERT_TRUE(opened);
        EXPECT_EQ(hex(*opened), c.plain);

        // The last byte belongs to the tag, so this spoils the tag and leaves the ciphertext
        // intact. In case 13 the final 8b becomes 8a.
        sealed.back() ^= 1;
        EXPECT_FALSE(Primitive::aesGcmOpen(key, nonce, unhex(c.aad), sealed));
    }
}

// RFC 9180, appendix A.2.1: DHKEM(X25519, HKDF-SHA256), HKDF-SHA256,
// ChaCha20Poly1305, base mode, the first encryption.
struct Rfc9180A21 {
    Bytes info = unhex("4f6465206f6e2061204772656369616e2055726e");
    // The ephemeral key is random in normal use. Fixing it here makes enc, key and ciphertext
    // repeatable.
    X25519PrivateKey skE{crypto_test::unhexArray<32>("f4ea2ecb740cb31bee828acf969673a370ce3813cb55ff4c6f2739cb94dd0d96")};
    X25519PrivateKey skR{crypto_test::unhexArray<32>("8057e45d9b07b6bd78cdc931b18be2d6f2edcef4624d66955a380dc772046638")};
    X25519PublicKey pkR{crypto_test::unhexArray<32>("4310ee97d88cc1f088a5576c77ab0cf5c3ac797f3d95139c6c84b5429c59662a")};
    // In this KEM the encapsulated key is simply the public key of skE.
    const char* enc = "1afa08d3dec047a643885163f1180476fa7ddb54c6a8029ea33f95796bf2ac4a";
    const char* key = "ad2744de8e17f4ebba575b3f5f5a8fa1f69c2a07f6e7500bc60ca6e3e3ec1c91";
    // The first message has sequence number 0, and XOR with 0 leaves the base nonce as it is, so
    // this is also the nonce behind cipher.
    const char* baseNonce = "5c4d98150661b848853b547f";
    Bytes plain = unhex("4265617574792069732074727574682c20747275746820626561757479");
    Bytes aad = unhex("436f756e742d30");
    // 45 bytes: the 29 of plain and a 16-byte tag.
    const char* cipher = "1c5250d8034ec2b784ba2cfd69dbdb8af406cfe3ff938e131f0def8c8b60b4db21993c62ce81883d2dd1b51a28";
};

TEST(Hpke, Rfc9180KeySchedule) {
    Rfc9180A21 v;
    // Checked first because a mismatched pair would make the later comparisons fail for an
    // unrelated reason.
    EXPECT_EQ(v.skR.publicKey(), v.pkR);
    std::optional<Hpke::Context> sender = Hpke::setupSender(v.pkR, v.info, v.skE);
    ASSERT_TRUE(sender);
    EXPECT_EQ(hex(sender->enc.raw), v.enc);
    EXPECT_EQ(hex(sender->key.raw()), v.key);
    EXPECT_EQ(hex(sender->baseNonce), v.baseNonce);

    // The recipient gets only enc, its own private key and info, and must arrive at the same key
    // and nonce.
    std::optional<Hpke::Context> recipient = Hpke::setupRecipient(sender->enc, v.skR, v.info);
    ASSERT_TRUE(recipient);
    EXPECT_EQ(recipient->key, sender->key);
    EXPECT_EQ(hex(recipient->baseNonce), v.baseNonce);
}

TEST(Hpke, Rfc9180SealAndOpen) {
    Rfc9180A21 v;
    std::optional<Hpke::Sealed> sealed = Hpke::sealBase(v.pkR, v.info, v.aad, v.plain, v.skE);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(hex(sealed->enc.raw), v.enc);
    EXPECT_EQ(hex(sealed->ciphertext), v.cipher);

    // Opening starts from the published enc and ciphertext, not from the result above, so an error
    // shared by sealing and opening can't cancel itself out.
    X25519PublicKey enc{crypto_test::unhexArray<32>(v.enc)};
    std::optional<Bytes> opened = Hpke::openBase(v.skR, enc, v.info, v.aad, unhex(v.cipher));
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, v.plain);
    // Associated data isn't carried in the ciphertext. Leaving it out must make opening fail,
    // though key and ciphertext are right.
    EXPECT_FALSE(Hpke::openBase(v.skR, enc, v.info, {}, unhex(v.cipher)));
}

// A low-order public key gives an all-zero shared secret; using it would make
// every derived key known to anyone.
TEST(Hpke, RefusesAllZeroSharedSecret) {
    // X25519 clamps the private key to a multiple of 8, and the order of both points divides 8.
    // The product is therefore zero whichever private key is used.
    const X25519PublicKey lowOrder[] = {
        X25519PublicKey{},  // the point 0
        X25519PublicKey{crypto_test::unhexArray<32>(
            "0100000000000000000000000000000000000000000000000000000000000000")},  // the point 1
    };
    X25519PrivateKey mine = X25519PrivateKey::generate();
    for (const X25519PublicKey& key : lowOrder) {
        // The refusal has to reach every layer: the bare exchange, the sender, the recipient
        // (where the bad point arrives as enc) and sealTo.
        EXPECT_FALSE(Primitive::x25519(mine, key));
        EXPECT_FALSE(Hpke::setupSender(key, {}, mine));
        EXPECT_FALSE(Hpke::setupRecipient(key, mine, {}));
        EXPECT_FALSE(sealTo(viewOf("grant"), key, "grant:zoru"));
    }
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(hex(Primitive::sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex(Primitive::sha256(viewOf("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Base64, EncodesWithPadding) {
    // Each remainder modulo 3 occurs: one byte left over gives two padding characters, two give
    // one, none gives none.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, text] : cases) {
        EXPECT_EQ(base64Encode(viewOf(plain)), text);
        std::optional<Bytes> back = base64Decode(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, bytesOf(plain));
    }
    // The bits 111110 111111 111100 are the indexes 62, 63 and 60, so this reaches the two
    // characters, + and /, that differ in the URL-safe alphabet.
    EXPECT_EQ(base64Encode(Bytes{0xfb, 0xff}), "+/8=");
}

TEST(Base64, DecodingIsStrict) {
    // Strictness keeps one text per byte string. In "Zh==" the h is 33 (100001) and its low four
    // bits are dropped, so a lax decoder would return "f", the same as for "Zg==".
    const char* invalid[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zm9v\n",    // line break
        " Zm9v",     // blank
        "Zm 9v",     // blank inside
        "Zm9v====",  // a quad of padding
        "Z===",      // too much padding
        "Zg==Zm9v",  // padding in the middle
        "Zh==",      // non-zero bits under the padding
        "Zm9=",      // same, one padding character
        "-_8=",      // the URL-safe alphabet
    };
    for (const char* text : invalid) EXPECT_FALSE(base64Decode(text)) << text;
    // The explicit length keeps the NUL inside the view. As a plain C string the text would end
    // after "Zm9v", which is valid.
    EXPECT_FALSE(base64Decode(std::string_view("Zm9v\0AAA", 8)));
}

}  // namespace
