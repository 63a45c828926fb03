#pragma once
// HPKE (RFC 9180) in base mode with one suite: DHKEM(X25519, HKDF-SHA256),
// HKDF-SHA256, ChaCha20-Poly1305, one message per context (sequence 0).
// OpenSSL 3.0 has no HPKE, so it is composed here from the primitives. The
// ephemeral key and the associated data are parameters so that the RFC's
// vectors run through this code; VaultCrypto::sealTo/openFrom are the API.

#include "vault/crypto/Keys.h"
#include "vault/crypto/Primitives.h"

#include <optional>

namespace VaultCrypto::Hpke {

// What both sides agree on after the key schedule. `key` is secret.
struct Context {
    X25519PublicKey enc;  // the encapsulated key: the ephemeral public key
    SymmetricKey key;
    Primitive::Nonce baseNonce{};
};

// Nothing when the Diffie-Hellman result is all zero (a low-order key).
std::optional<Context> setupSender(const X25519PublicKey& recipient, ByteView info,
                                   const X25519PrivateKey& ephemeral);
std::optional<Context> setupRecipient(const X25519PublicKey& enc, const X25519PrivateKey& recipient,
                                      ByteView info);

struct Sealed {
    X25519PublicKey enc;
    Bytes ciphertext;  // ciphertext followed by the 16-byte tag
};

std::optional<Sealed> sealBase(const X25519PublicKey& recipient, ByteView info, ByteView aad,
                               ByteView plain, const X25519PrivateKey& ephemeral);
std::optional<Bytes> openBase(const X25519PrivateKey& recipient, const X25519PublicKey& enc,
                              ByteView info, ByteView aad, ByteView ciphertext);

}  // namespace VaultCrypto::Hpke
