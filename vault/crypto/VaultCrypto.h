#pragma once
// The end-to-end cryptography shared by the app and both command-line tools:
// labelled sealed boxes, public-key boxes for the grant reply, account key
// derivation, share statements and the locked-file format. Anything one of
// the three programs seals, the others open. No state; safe on any thread.
//
// Every failure to open anything is VaultError::damaged(), without detail.

#include "platform/Result.h"
#include "vault/crypto/Keys.h"
#include "vault/crypto/Labels.h"
#include "vault/crypto/SecretKey.h"
#include "vault/crypto/VaultError.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace VaultCrypto {

inline constexpr std::string_view version = VaultLabels::version;
inline constexpr std::uint32_t defaultRounds = 650000;
inline constexpr std::uint64_t chunkSize = 4194304;    // plain bytes per locked-file piece
inline constexpr std::string_view fileMagic = "OVF1";  // first bytes of every locked file
inline constexpr std::size_t pieceOverhead = 28;       // 12-byte nonce and 16-byte tag

// The HPKE suite of sealTo/openFrom, by its RFC 9180 identifiers:
// DHKEM(X25519, HKDF-SHA256), HKDF-SHA256, ChaCha20-Poly1305.
struct CipherSuite {
    std::uint16_t kem, kdf, aead;
};
inline constexpr CipherSuite shareSuite{0x0020, 0x0001, 0x0003};

// Both fields are secrets: never log or show them.
struct DerivedKeys {
    SymmetricKey unlock;
    std::string proof;  // standard Base64 of 32 more derived bytes (44 characters)

    friend void PrintTo(const DerivedKeys&, std::ostream* out);
};

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks). Decoding
// is strict: padding is required, and white space, other characters or
// non-zero padding bits make the text invalid.
std::string base64Encode(ByteView bytes);
std::optional<Bytes> base64Decode(std::string_view text);

// That many bytes from the operating system's secure random generator.
Bytes randomBytes(std::size_t count);

// AES-256-GCM with a fresh random nonce and the associated data "OV1 " + label;
// Base64 of nonce, ciphertext and tag. With a valid key the cipher cannot fail.
std::string seal(ByteView data, const SymmetricKey& key, std::string_view label);
platform::Result<Bytes> open(std::string_view box, const SymmetricKey& key, std::string_view label);

// seal/open of the 32 raw bytes of a key. A box that opens to anything but 32
// bytes is damaged.
std::string sealKey(const SymmetricKey& keyToSeal, const SymmetricKey& key, std::string_view label);
platform::Result<SymmetricKey> openKey(std::string_view box, const SymmetricKey& key,
                                       std::string_view label);

// HPKE base mode to a recipient with info "OV1 " + info and no associated
// data; Base64 of the 32-byte encapsulated key followed by the ciphertext.
// sealTo fails (damaged) only for a low-order recipient key.
platform::Result<std::string> sealTo(ByteView data, const X25519PublicKey& recipient,
                                     std::string_view info);
platform::Result<Bytes> openFrom(std::string_view box, const X25519PrivateKey& key,
                                 std::string_view info);

// The account key derivation: NFKC password through PBKDF2-HMAC-SHA256, the
// secret key through HKDF salted with the lower-cased e-mail address, the two
// XORed, then HKDF into `unlock` and `proof`. Never fails.
DerivedKeys derive(std::string_view password, const SecretKey& secretKey, std::string_view email,
                   ByteView salt, std::uint32_t rounds);

// "OV1 share|" + item id (lower case) + "|" + recipient (lower-cased) + "|" + sealed.
Bytes shareStatement(std::string_view itemId, std::string_view to, std::string_view sealed);

// ---- Locked files ----------------------------------------------------------
// "OVF1", then pieces of up to chunkSize plain bytes, each an AES-GCM box
// (nonce, ciphertext, tag) bound by its label to the file id, its index and
// whether it is the last. Files are locked and unlocked a few pieces at a
// time, on a few threads; memory stays at those pieces whatever the size.

// 4 + plain size + 28 per piece; at least one piece (32 for an empty file).
std::uint64_t lockedSize(std::uint64_t plainSize);

// "OV1 file:<id lower case>:<index>:<1 for the last piece, else 0>".
Bytes pieceLabel(std::string_view fileId, std::uint64_t index, bool last);

// Called after each piece with the fraction done, on the caller's thread.
using Progress = std::function<void(double)>;

// Writes the locked form of `source` to `target`. File-system errors are
// passed on. The target appears only when complete (written beside it under a
// temporary name, then renamed), replacing any file of that name.
platform::Status lockFile(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::string_view fileId, const SymmetricKey& key,
                          const Progress& progress = {});

// Writes the plain form of a locked `source` to `target`. Errors opening the
// source, reading its first bytes or creating the target are passed on; every
// other failure is damaged(). A failure never leaves a target behind.
platform::Status unlockFile(const std::filesystem::path& source, const std::filesystem::path& target,
                            std::string_view fileId, const SymmetricKey& key,
                            const Progress& progress = {});

}  // namespace VaultCrypto
