#pragma once
// The maker's signature on the family's programs and updates: its Ed25519
// public key and the one check of a signature under it. What is signed (a
// program's digest, a signature file's message, an update archive's digest)
// and where a key set by the user comes from stay with each caller.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::maker {

inline constexpr std::size_t keySize = 32;        // an Ed25519 public key, raw
inline constexpr std::size_t signatureSize = 64;  // an Ed25519 signature, raw

// The maker's public key, 32 raw bytes. Built in as a placeholder that a
// release build replaces with the maker's real key.
std::string builtInKey();

// Whether `signature` is `key`'s Ed25519 signature over `message`. A key or a
// signature of the wrong size is simply not a good signature.
bool verifies(std::span<const std::uint8_t> key, std::span<const std::uint8_t> signature,
              std::span<const std::uint8_t> message);
bool verifies(std::string_view key, std::string_view signature, std::string_view message);

}  // namespace platform::maker
