#pragma once
// The primitives the vault formats are built from, as thin wrappers over
// OpenSSL. They take every input explicitly (nonces included) so that
// published test vectors run through exactly the code the formats use.
// Callers outside this folder want VaultCrypto.h; these are building blocks.

#include "vault/crypto/Keys.h"

#include <array>
#include <cstdint>
#include <optional>

namespace VaultCrypto::Primitive {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(ByteView data);
Digest hmacSha256(ByteView key, ByteView data);

// RFC 5869. An empty salt stands for 32 zero bytes, as the RFC says.
Digest hkdfExtract(ByteView salt, ByteView ikm);
// At most 255 * 32 bytes; asking for more is a programming error.
Bytes hkdfExpand(ByteView prk, ByteView info, std::size_t length);
Bytes hkdf(ByteView ikm, ByteView salt, ByteView info, std::size_t length);

// PBKDF2 with HMAC-SHA256. A round count of 0 counts as one round: the
// function needs at least one, and derive() must not fail.
Bytes pbkdf2Sha256(ByteView password, ByteView salt, std::uint32_t rounds, std::size_t length);

// Authenticated ciphers with a 12-byte nonce and a 16-byte tag appended to
// the ciphertext. Opening gives nothing when the tag does not verify.
inline constexpr std::size_t nonceSize = 12;
inline constexpr std::size_t tagSize = 16;
using Nonce = std::array<std::uint8_t, nonceSize>;

Bytes aesGcmSeal(const SymmetricKey& key, const Nonce& nonce, ByteView aad, ByteView plain);
std::optional<Bytes> aesGcmOpen(const SymmetricKey& key, const Nonce& nonce, ByteView aad,
                                ByteView sealed);

// The same, writing into caller memory: `out` holds plain.size() + 16 bytes on
// sealing and sealed.size() - 16 bytes on opening; in and out may be the same
// bytes. Used where a copy per call would show (locked files).
void aesGcmSealInto(const SymmetricKey& key, const Nonce& nonce, ByteView aad, ByteView plain,
                    std::uint8_t* out);
bool aesGcmOpenInto(const SymmetricKey& key, const Nonce& nonce, ByteView aad, ByteView sealed,
                    std::uint8_t* out);

Bytes chachaPolySeal(ByteView key, const Nonce& nonce, ByteView aad, ByteView plain);
std::optional<Bytes> chachaPolyOpen(ByteView key, const Nonce& nonce, ByteView aad,
                                    ByteView sealed);

// X25519. Gives nothing for an all-zero shared secret (a low-order public
// key), which would make every derived key predictable.
std::optional<Digest> x25519(const X25519PrivateKey& privateKey, const X25519PublicKey& publicKey);

// The operating system's secure random generator. A failure stops the
// program: nothing sensible can go on without randomness.
void randomFill(std::uint8_t* out, std::size_t size);

}  // namespace VaultCrypto::Primitive
