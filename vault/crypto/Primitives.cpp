/*
 * Wraps OpenSSL's ciphers, hashes, key derivation, key agreement and random source in plain
 * functions over byte views. Both AEAD ciphers share one path: a public call picks the cipher,
 * sealWith or openWith borrows this thread's context for it, and each box then supplies its key,
 * nonce, associated data and text in that order. The HKDF functions are built on hmacSha256, with
 * extract feeding expand. What a bad box or peer key can cause comes back as false or an empty
 * optional, while a failed set-up ends the process through fatal.
 */
#include "vault/crypto/Primitives.h"

#include "vault/crypto/detail/OpenSsl.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace VaultCrypto {
namespace detail {

// Does not return, so callers go on after a check without an error path of their own.
void fatal(const char* what) {
    std::fprintf(stderr, "ostrel: the cryptography library failed (%s)\n", what);
    std::abort();
}

}  // namespace detail

namespace Primitive {
namespace {

using detail::fatal;
using detail::ptr;

// Fetched once: an implicit fetch on every call shows up in small records.
const EVP_CIPHER* cipherNamed(const char* name) {
    // The fetched cipher is not freed: its callers keep it in a static for the life of the
    // process.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (!cipher) fatal(name);
    return cipher;
}

const EVP_CIPHER* aesGcm() {
    static const EVP_CIPHER* cipher = cipherNamed("AES-256-GCM");
    return cipher;
}

const EVP_CIPHER* chachaPoly() {
    static const EVP_CIPHER* cipher = cipherNamed("ChaCha20-Poly1305");
    return cipher;
}

// One context per thread and cipher, set up with its cipher once and then only
// given each box's key and nonce: a full set-up per box shows in small records.
EVP_CIPHER_CTX* contextFor(const EVP_CIPHER* cipher) {
    struct Slot {
        detail::CipherCtx ctx;
        const EVP_CIPHER* cipher = nullptr;
    };
    // Slot 0 is for AES-GCM and slot 1 for whatever else is passed, so a thread that alternates
    // between the two ciphers keeps both contexts ready. A third cipher would share slot 1 and
    // force a new set-up at each switch.
    thread_local Slot slots[2];
    Slot& slot = slots[cipher == aesGcm() ? 0 : 1];
    if (slot.cipher == cipher) return slot.ctx.get();
    slot.ctx.reset(EVP_CIPHER_CTX_new());
    // Names the cipher alone, without key or nonce. The direction given here (1, encrypt) does not
    // bind: the init call in sealWith or openWith sets it again for each box.
    if (!slot.ctx || EVP_CipherInit_ex2(slot.ctx.get(), cipher, nullptr, nullptr, 1, nullptr) != 1) {
        fatal("cipher context");
    }
    slot.cipher = cipher;
    return slot.ctx.get();
}

// EVP update calls take int lengths; feed larger inputs in parts.
constexpr std::size_t maxPart = 1u << 30;

// A null output pointer is what tells OpenSSL that these bytes are associated data. It has to run
// after the key and nonce are set and before any text; an empty view makes no call.
void feedAad(EVP_CIPHER_CTX* ctx, ByteView aad, bool encrypt) {
    for (std::size_t at = 0; at < aad.size(); at += maxPart) {
        int n = int(std::min(maxPart, aad.size() - at));
        int outLen = 0;
        int ok = encrypt ? EVP_EncryptUpdate(ctx, nullptr, &outLen, aad.data() + at, n)
                         : EVP_DecryptUpdate(ctx, nullptr, &outLen, aad.data() + at, n);
        if (ok != 1) fatal("aead associated data");
    }
}

// Writes the cipher text and then the tag, so `out` needs plain.size() + tagSize bytes. `out` may
// be the plain text's own start, as the locked-file code uses it. The key's length is not passed
// to OpenSSL, so it must already be the cipher's 32 bytes.
void sealWith(const EVP_CIPHER* cipher, ByteView key, const Nonce& nonce, ByteView aad,
              ByteView plain, std::uint8_t* out) {
    EVP_CIPHER_CTX* ctx = contextFor(cipher);
    if (EVP_EncryptInit_ex2(ctx, nullptr, key.data(), nonce.data(), nullptr) != 1) fatal("seal init");
    feedAad(ctx, aad, true);
    std::size_t written = 0;
    for (std::size_t at = 0; at < plain.size(); at += maxPart) {
        // A part is at most 2^30 bytes, which fits an int: 2.5 GiB goes in as 1, 1 and 0.5 GiB.
        int n = int(std::min(maxPart, plain.size() - at));
        int outLen = 0;
        if (EVP_EncryptUpdate(ctx, out + written, &outLen, plain.data() + at, n) != 1) fatal("seal");
        written += std::size_t(outLen);
    }
    int finalLen = 0;
    // Adds no bytes for these ciphers but completes the tag, which can't be fetched before this
    // call.
    if (EVP_EncryptFinal_ex(ctx, out + written, &finalLen) != 1) fatal("seal final");
    written += std::size_t(finalLen);
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, int(tagSize), out + written) != 1) fatal("tag");
}

// Plain bytes reach `out` before the tag has been checked, so on false the caller must discard
// whatever is there. A box of exactly tagSize bytes is valid in form: the loop is skipped and the
// tag alone decides, giving an empty text.
bool openWith(const EVP_CIPHER* cipher, ByteView key, const Nonce& nonce, ByteView aad,
              ByteView sealed, std::uint8_t* out) {
    if (sealed.size() < tagSize) return false;
    std::size_t cipherLen = sealed.size() - tagSize;
    // The tag is copied out first: the plain bytes may overwrite the box in place.
    std::array<std::uint8_t, tagSize> tag;
    std::copy_n(sealed.data() + cipherLen, tagSize, tag.begin());
    EVP_CIPHER_CTX* ctx = contextFor(cipher);
    if (EVP_DecryptInit_ex2(ctx, nullptr, key.data(), nonce.data(), nullptr) != 1) fatal("open init");
    feedAad(ctx, aad, false);
    std::size_t written = 0;
    for (std::size_t at = 0; at < cipherLen; at += maxPart) {
        int n = int(std::min(maxPart, cipherLen - at));
        int outLen = 0;
        if (EVP_DecryptUpdate(ctx, out + written, &outLen, sealed.data() + at, n) != 1) return false;
        written += std::size_t(outLen);
    }
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, int(tagSize), tag.data()) != 1) return false;
    int finalLen = 0;
    // The tag comparison happens here, against the tag set just above; success of the updates
    // before it proves nothing about the box.
    return EVP_DecryptFinal_ex(ctx, out + written, &finalLen) == 1;
}

Bytes sealToBytes(const EVP_CIPHER* cipher, ByteView key, const Nonce& nonce, ByteView aad,
                  ByteView plain) {
    Bytes out(plain.size() + tagSize);
    sealWith(cipher, key, nonce, aad, plain, out.data());
    return out;
}

std::optional<Bytes> openToBytes(const EVP_CIPHER* cipher, ByteView key, const Nonce& nonce,
                                 ByteView aad, ByteView sealed) {
    // Needed ahead of openWith's own check: the subtraction below would wrap around for a shorter
    // box and ask for a huge buffer.
    if (sealed.size() < tagSize) return std::nullopt;
    Bytes out(sealed.size() - tagSize);
    if (!openWith(cipher, key, nonce, aad, sealed, out.data())) {
        // These bytes failed authentication, so they are cleared before the buffer is released.
        wipe(out.data(), out.size());
        return std::nullopt;
    }
    return out;
}

}  // namespace

Digest sha256(ByteView data) {
    Digest out{};
    unsigned int len = 0;
    if (EVP_Digest(ptr(data), data.size(), out.data(), &len, EVP_sha256(), nullptr) != 1) fatal("sha256");
    return out;
}

Digest hmacSha256(ByteView key, ByteView data) {
    // HMAC pads short keys with zeros, so an empty key is the same as 32 zero
    // bytes; the zero form avoids OpenSSL's special cases for empty keys.
    static const std::array<std::uint8_t, 32> zeroKey{};
    ByteView k = key.empty() ? ByteView(zeroKey) : key;
    Digest out{};
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), k.data(), int(k.size()), ptr(data), data.size(), out.data(), &len)) {
        fatal("hmac");
    }
    return out;
}

// The salt is the HMAC key and the secret input is the message, hence the swapped order. An empty
// salt becomes 32 zero bytes in hmacSha256.
Digest hkdfExtract(ByteView salt, ByteView ikm) { return hmacSha256(salt, ikm); }

Bytes hkdfExpand(ByteView prk, ByteView info, std::size_t length) {
    // The block counter is a single byte, so 255 blocks of 32 bytes, 8160 in all, is the limit. At
    // exactly that length `i` wraps to 0 after the last block, but the output is full and the loop
    // ends.
    if (length > 255 * 32) fatal("hkdf length");
    Bytes out;
    out.reserve(length);
    Bytes block;  // T(i-1) || info || i
    Digest t{};
    for (std::uint8_t i = 1; out.size() < length; ++i) {
        block.clear();
        if (i > 1) block.insert(block.end(), t.begin(), t.end());
        block.insert(block.end(), info.begin(), info.end());
        block.push_back(i);
        t = hmacSha256(prk, block);
        // The last block is cut to fit: a length of 40 takes 32 bytes from the first block and 8
        // from the second.
        std::size_t take = std::min<std::size_t>(t.size(), length - out.size());
        out.insert(out.end(), t.begin(), t.begin() + std::ptrdiff_t(take));
    }
    wipe(t.data(), t.size());
    wipe(block.data(), block.size());
    return out;
}

Bytes hkdf(ByteView ikm, ByteView salt, ByteView info, std::size_t length) {
    Digest prk = hkdfExtract(salt, ikm);
    Bytes out = hkdfExpand(prk, info, length);
    wipe(prk.data(), prk.size());
    return out;
}

Bytes pbkdf2Sha256(ByteView password, ByteView salt, std::uint32_t rounds, std::size_t length) {
    // The fetched algorithm is shared by all calls; the context below belongs to one call.
    static EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "PBKDF2", nullptr);
    if (!kdf) fatal("pbkdf2 fetch");
    detail::KdfCtx ctx(EVP_KDF_CTX_new(kdf));
    if (!ctx) fatal("pbkdf2 context");
    // Zero rounds count as one. The variable is 64 bits wide to match the parameter type used
    // below.
    std::uint64_t iter = rounds == 0 ? 1 : rounds;
    int pkcs5 = 1;  // the standard's own bounds, not the provider's stricter ones
    char digest[] = "SHA256";
    // The parameters hold pointers, not copies, so `iter`, `digest`, `pkcs5` and both views must
    // stay alive until the derivation is done. The casts only satisfy the constructors' signature;
    // the inputs are read, not changed.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD,
                                          const_cast<unsigned char*>(ptr(password)), password.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                          const_cast<unsigned char*>(ptr(salt)), salt.size()),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iter),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
        OSSL_PARAM_construct_end(),
    };
    Bytes out(length);
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) fatal("pbkdf2");
    return out;
}

// The result is cipher text followed by tag, without the nonce: the caller has to keep that for
// opening, and must not use it twice under one key.
Bytes aesGcmSeal(const SymmetricKey& key, const Nonce& nonce, ByteView aad, ByteView plain) {
    return sealToBytes(aesGcm(), key.view(), nonce, aad, plain);
}

std::optional<Bytes> aesGcmOpen(const SymmetricKey& key, const Nonce& nonce, ByteView aad,
                                ByteView sealed) {
    return openToBytes(aesGcm(), key.view(), nonce, aad, sealed);
}

void aesGcmSealInto(const SymmetricKey& key, const Nonce& nonce, ByteView aad, ByteView plain,
                    std::uint8_t* out) {
    sealWith(aesGcm(), key.view(), nonce, aad, plain, out);
}

bool aesGcmOpenInto(const SymmetricKey& key, const Nonce& nonce, ByteView aad, ByteView sealed,
                    std::uint8_t* out) {
    return openWith(aesGcm(), key.view(), nonce, aad, sealed, out);
}

Bytes chachaPolySeal(ByteView key, const Nonce& nonce, ByteView aad, ByteView plain) {
    // A view can have any length, and the cipher would read 32 bytes from it regardless.
    if (key.size() != 32) fatal("chacha20-poly1305 key size");
    return sealToBytes(chachaPoly(), key, nonce, aad, plain);
}

std::optional<Bytes> chachaPolyOpen(ByteView key, const Nonce& nonce, ByteView aad,
                                    ByteView sealed) {
    if (key.size() != 32) fatal("chacha20-poly1305 key size");
    return openToBytes(chachaPoly(), key, nonce, aad, sealed);
}

std::optional<Digest> x25519(const X25519PrivateKey& privateKey, const X25519PublicKey& publicKey) {
    detail::Pkey mine(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, privateKey.raw().data(), 32));
    detail::Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, publicKey.raw.data(), 32));
    // Any 32 bytes are accepted as an X25519 key, so a failure here is the library's and not the
    // peer's.
    if (!mine || !peer) fatal("x25519 key");
    detail::PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, mine.get(), nullptr));
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1) fatal("x25519 init");
    Digest shared{};
    std::size_t len = shared.size();
    // OpenSSL already refuses an all-zero result; the check below keeps that
    // promise whatever the library version does.
    bool ok = EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1 &&
              EVP_PKEY_derive(ctx.get(), shared.data(), &len) == 1 && len == shared.size();
    // A refused peer key leaves entries in this thread's OpenSSL error queue; they are dropped so
    // that later code does not take them for its own.
    ERR_clear_error();
    static const Digest zero{};
    if (!ok || CRYPTO_memcmp(shared.data(), zero.data(), zero.size()) == 0) return std::nullopt;
    return shared;
}

void randomFill(std::uint8_t* out, std::size_t size) {
    while (size > 0) {
        // RAND_bytes takes an int length, so larger requests are filled in several calls.
        int n = int(std::min<std::size_t>(size, INT_MAX));
        if (RAND_bytes(out, n) != 1) fatal("secure random generator");
        out += n;
        size -= std::size_t(n);
    }
}

}  // namespace Primitive
}  // namespace VaultCrypto
