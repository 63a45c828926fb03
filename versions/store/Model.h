#pragma once
// Format constants of the versions store and the one way content is named:
// the SHA-256 digest as 64 lower-case hexadecimal digits. Piece, file, tree
// and version identifiers are all of this form; changing it orphans every
// stored version.

#include "vault/crypto/Keys.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Model {

inline constexpr std::string_view version = "ostrel-1";
inline constexpr std::string_view chunking = "fixed-1m";
inline constexpr std::int64_t chunkSize = 1'048'576;

std::string sha256(VaultCrypto::ByteView bytes);
std::string sha256(std::string_view text);  // over the text's UTF-8 bytes

// Two digits per byte, lower case, in order.
std::string hex(VaultCrypto::ByteView bytes);

// A point in time as the store writes it: seconds since 2001-01-01 00:00:00
// UTC, with the fraction. Unix seconds = time + referenceToUnix.
using Time = double;
inline constexpr double referenceToUnix = 978'307'200.0;

// The order of paths in tree texts and deltas: code-point order of the
// canonically composed (NFC) forms; equal composed forms fall back to their
// raw bytes so the order stays total. For composed paths this is plain
// UTF-8 byte order.
bool pathLess(std::string_view a, std::string_view b);

// The canonically composed (NFC) form as UTF-8; ill-formed sequences become
// U+FFFD (pathLess still orders such paths totally by their bytes). Without
// ICU's library the run ends rather than key a path by unconverted text.
std::string composed(std::string_view text);

}  // namespace Model
