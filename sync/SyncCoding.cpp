/*
 * Turns bodies into bytes and back in two layers. On the way out, encode makes the JSON text and
 * pack puts a length and a form byte before it, deflating the text when that helps; on the way in,
 * unpack restores the text and decode turns it into a body. Each reading step checks its limit
 * before the costly work, nesting before parsing and declared length before allocating. Nothing is
 * kept between calls.
 */
#include "sync/SyncCoding.h"

#include "sync/SyncError.h"
#include "vault/crypto/Primitives.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <cstring>

namespace SyncCoding {

// The replace handler matters because dump() by default throws on text that isn't valid UTF-8.
std::string encode(const SyncBody& body) {
    // nlohmann's objects are ordered maps, so keys come out sorted.
    return body.toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Whether arrays and objects nest deeper than `limit` anywhere in the text
// (brackets inside strings do not count). Reading a value is recursive, so a
// document from another computer nested a million deep would overflow the
// stack; the check itself only counts.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string, and a bracket after it still isn't counted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Nesting exactly as deep as the limit passes: with a limit of 2, "[[" is accepted and
            // "[[[" is refused at the third bracket.
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the count below zero, which does no harm: the
            // parser refuses the text at that bracket and reads nothing after it.
            --depth;
        }
    }
    return false;
}

}  // namespace

platform::Result<SyncBody> decode(std::string_view text) {
    if (nestsDeeperThan(text, maxDepth)) return platform::fail("A document is nested too deep.", -12100);
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) return platform::fail("A document is not JSON.", -12100);
    return SyncBody::fromJSON(json);
}

std::string iso(platform::TimePoint when) { return platform::iso8601(when, true); }

std::optional<platform::TimePoint> isoDate(const std::string& text) { return platform::parseISO8601(text); }

std::string fingerprint(const SyncBody& body) {
    const std::string bytes = encode(body);
    const auto digest = VaultCrypto::Primitive::sha256(
        VaultCrypto::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (std::uint8_t byte : digest) {
        // The high half of the byte goes first, so 0x3a is written as "3a".
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

}  // namespace SyncCoding

namespace SyncPack {

namespace {

constexpr std::size_t headerSize = 5;

platform::Error damaged() { return SyncError::damaged().error(); }

// Raw DEFLATE into at most `room` bytes; nothing when it does not fit.
std::optional<std::vector<std::uint8_t>> deflateRaw(std::string_view data, std::size_t room) {
    z_stream stream{};
    // Negative window bits select raw DEFLATE, without the zlib header and checksum. unpack must
    // use the same setting to read the data.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out(room);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    // All the input is given in this one call, so anything but Z_STREAM_END means the output
    // didn't fit or the call failed. The stream's memory is released before that is tested, on
    // either path.
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END || produced == 0) return std::nullopt;
    out.resize(produced);
    return out;
}

}  // namespace

std::vector<std::uint8_t> pack(std::string_view data) {
    const auto length = std::uint32_t(data.size());
    // A length of 300 is written as the bytes 0, 0, 1, 44.
    std::vector<std::uint8_t> out = {std::uint8_t(length >> 24), std::uint8_t(length >> 16), std::uint8_t(length >> 8),
                                     std::uint8_t(length)};
    if (data.empty()) {
        out.push_back(0);
        return out;
    }
    auto compressed = deflateRaw(data, data.size() + 64);
    // Failed compression and compression that gains nothing are treated alike: the data is stored
    // as it is, so packing adds at most the five header bytes.
    if (compressed && compressed->size() < data.size()) {
        out.push_back(1);
        out.insert(out.end(), compressed->begin(), compressed->end());
    } else {
        out.push_back(0);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

platform::Result<std::string> unpack(const std::vector<std::uint8_t>& packed) {
    // The header must be complete before its bytes are indexed below.
    if (packed.size() < headerSize) return damaged();
    const std::size_t length = (std::size_t(packed[0]) << 24) | (std::size_t(packed[1]) << 16) |
                               (std::size_t(packed[2]) << 8) | std::size_t(packed[3]);
    if (length > unpackedLimit) return damaged();
    const std::uint8_t form = packed[4];
    const std::size_t payloadSize = packed.size() - headerSize;
    if (form == 0) {
        // Stored data has to match the declared length exactly, neither shorter nor longer.
        if (payloadSize != length) return damaged();
        return std::string(reinterpret_cast<const char*>(packed.data() + headerSize), payloadSize);
    }
    if (length == 0) return std::string();
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return damaged();
    std::string out(length, '\0');
    stream.next_in = const_cast<Bytef*>(packed.data() + headerSize);
    stream.avail_in = uInt(payloadSize);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    // Success is judged by the number of bytes produced, not by the return code, because a stream
    // with more to give reports an error once the output is full.
    inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    // The output room is exactly the declared length: a stream that would
    // give more stops there (only the first `length` bytes count).
    if (produced < length) return damaged();
    return out;
}

}  // namespace SyncPack
