#pragma once
// What every sync document passes through on its way to the vault: the one
// JSON coding of bodies (sorted keys, so equal bodies give equal bytes), the
// server-clock date text, the fingerprint by which the engine tells whether a
// document changed since it was last sent, and the packed form carried in a
// vault record's sync payload.

#include "platform/Ids.h"
#include "platform/Result.h"
#include "sync/SyncBody.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SyncCoding {

// Compact JSON with sorted keys; dates as seconds since 2001. Text that is
// not UTF-8 is written as U+FFFD.
std::string encode(const SyncBody& body);
// How deep arrays and objects may nest in a document's text. The app's
// documents need about six levels; a value carried in them gets the rest.
inline constexpr int maxDepth = 64;

// The whole body or the reader's error; a text nested deeper than maxDepth
// is refused before it is read.
platform::Result<SyncBody> decode(std::string_view text);

// The server's clock text: ISO 8601 in UTC with milliseconds
// ("2024-05-01T12:30:00.250Z"). Reading also takes whole seconds and offsets.
std::string iso(platform::TimePoint when);
std::optional<platform::TimePoint> isoDate(const std::string& text);

// SHA-256 of encode(body) as 64 lower-case hexadecimal digits. Only ever
// compared with fingerprints made on the same computer.
std::string fingerprint(const SyncBody& body);

}  // namespace SyncCoding

namespace SyncPack {

// The largest packed document the engine sends.
inline constexpr std::size_t limit = 49152;
// The largest unpacked length unpack() accepts.
inline constexpr std::size_t unpackedLimit = 4194304;

// 4 bytes of unpacked length (big-endian), a form byte (1: raw DEFLATE
// follows, 0: the data itself), the payload. Compressed only when that saves
// bytes. Data of 2^32 bytes or more cannot be packed: the caller's limit keeps
// documents far below it.
std::vector<std::uint8_t> pack(std::string_view data);

// The unpacked bytes, or SyncError::damaged(). The declared length is checked
// against unpackedLimit before anything is inflated, and inflating never
// produces more than that length, so a small packed body cannot expand
// without bound.
platform::Result<std::string> unpack(const std::vector<std::uint8_t>& packed);

}  // namespace SyncPack
