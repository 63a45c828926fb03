/*
 * Makes, compares and wipes the key values used by the vault cryptography. Key bytes either come
 * in through fromBytes, which accepts one length only, or are drawn from the random generator.
 * OpenSSL does the wiping, the constant-time comparison and the derivation of a public key.
 */
#include "vault/crypto/Keys.h"

#include "vault/crypto/Primitives.h"
#include "vault/crypto/detail/OpenSsl.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <ostream>

namespace VaultCrypto {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Borrows the text's memory, so the text must outlive the view; bytesOf makes a copy.
ByteView viewOf(std::string_view text) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void wipe(void* data, std::size_t size) {
    if (size > 0) OPENSSL_cleanse(data, size);
}

std::optional<SymmetricKey> SymmetricKey::fromBytes(ByteView bytes) {
    if (bytes.size() != size) return std::nullopt;
    Raw raw;
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    SymmetricKey key(raw);
    // The key's destructor clears only its own copy, so this temporary one must be cleared here.
    wipe(raw.data(), raw.size());
    return key;
}

SymmetricKey SymmetricKey::random() {
    SymmetricKey key;
    Primitive::randomFill(key.raw_.data(), key.raw_.size());
    return key;
}

bool operator==(const SymmetricKey& a, const SymmetricKey& b) {
    return CRYPTO_memcmp(a.raw_.data(), b.raw_.data(), SymmetricKey::size) == 0;
}

void PrintTo(const SymmetricKey&, std::ostream* out) { *out << "SymmetricKey(hidden)"; }

// Checks the length only. A low-order key passes here and is refused later, when the
// Diffie-Hellman step gives no result.
std::optional<X25519PublicKey> X25519PublicKey::fromBytes(ByteView bytes) {
    if (bytes.size() != 32) return std::nullopt;
    X25519PublicKey key;
    std::copy(bytes.begin(), bytes.end(), key.raw.begin());
    return key;
}

std::optional<X25519PrivateKey> X25519PrivateKey::fromBytes(ByteView bytes) {
    if (bytes.size() != 32) return std::nullopt;
    Raw raw;
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    X25519PrivateKey key(raw);
    wipe(raw.data(), raw.size());
    return key;
}

// Any 32 random bytes will do, because X25519 fixes the required bits of the scalar when it is
// used.
X25519PrivateKey X25519PrivateKey::generate() {
    X25519PrivateKey key;
    Primitive::randomFill(key.raw_.data(), key.raw_.size());
    return key;
}

X25519PublicKey X25519PrivateKey::publicKey() const {
    detail::Pkey pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, raw_.data(), raw_.size()));
    if (!pkey) detail::fatal("x25519 private key");
    X25519PublicKey pub;
    // Goes in as the buffer size and comes back as the number of bytes written.
    std::size_t len = pub.raw.size();
    if (EVP_PKEY_get_raw_public_key(pkey.get(), pub.raw.data(), &len) != 1 || len != pub.raw.size()) {
        detail::fatal("x25519 public key");
    }
    return pub;
}

void PrintTo(const X25519PrivateKey&, std::ostream* out) { *out << "X25519PrivateKey(hidden)"; }

}  // namespace VaultCrypto
