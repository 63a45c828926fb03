#pragma once
// Raw DEFLATE (RFC 1951): no zlib or gzip wrapper, no checksum of its own.
// Pack files keep their pieces in this form when it is shorter.

#include "vault/crypto/Keys.h"

#include <cstddef>
#include <optional>

namespace Deflate {

// Raw DEFLATE at a middle level (libdeflate's 6: about zlib's default size
// in well under half its time). The same bytes always give the same stream
// within one build, which a pack made twice relies on. Nothing when memory
// runs out.
std::optional<VaultCrypto::Bytes> compress(VaultCrypto::ByteView plain);

// The length of the bytes deflated at the fastest level: a cheap sign of
// whether they compress at all. Nothing when memory runs out.
std::optional<std::size_t> fastestLength(VaultCrypto::ByteView plain);

// The plain bytes of one complete raw DEFLATE stream (bytes after its end are
// ignored). Nothing when the stream is invalid or cut short, or when it would
// give more than `limit` bytes: the caller knows how long the result must be,
// so a stream that inflates without bound is stopped early.
std::optional<VaultCrypto::Bytes> decompress(VaultCrypto::ByteView stored, std::size_t limit);

}  // namespace Deflate
