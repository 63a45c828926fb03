#include "versions/store/Deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace Deflate {

namespace {

constexpr int rawWindowBits = -15;
// zlib counts in uInt; inflating feeds and drains it in steps it can hold.
constexpr std::size_t step = 1u << 20;

// One compressor per thread and level, made on first use and kept: making
// one costs more than deflating a small piece.
libdeflate_compressor* compressorFor(int level) {
    struct Kept {
        std::array<libdeflate_compressor*, 13> byLevel{};
        ~Kept() {
            for (libdeflate_compressor* one : byLevel)
                if (one) libdeflate_free_compressor(one);
        }
    };
    thread_local Kept kept;
    libdeflate_compressor*& one = kept.byLevel.at(static_cast<std::size_t>(level));
    if (!one) one = libdeflate_alloc_compressor(level);
    return one;
}

// libdeflate writes the whole stream in one call into a buffer of its bound:
// the thread's buffer, kept from call to call. Its length there, or nothing.
std::optional<std::size_t> deflateIntoRoom(VaultCrypto::ByteView plain, int level, std::vector<std::uint8_t>*& where) {
    libdeflate_compressor* compressor = compressorFor(level);
    if (!compressor) return std::nullopt;
    thread_local std::vector<std::uint8_t> room;
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor, plain.size());
    // A buffer grown once for a huge input is not kept for the thread's life.
    if (room.size() < bound || room.size() > 2 * bound + (std::size_t(4) << 20)) {
        room.clear();
        room.shrink_to_fit();
        room.resize(bound);
    }
    where = &room;
    const std::size_t written = libdeflate_deflate_compress(compressor, plain.data(), plain.size(), room.data(), room.size());
    if (written == 0) return std::nullopt;
    return written;
}

}  // namespace

std::optional<VaultCrypto::Bytes> compress(VaultCrypto::ByteView plain) {
    std::vector<std::uint8_t>* room = nullptr;
    const auto written = deflateIntoRoom(plain, 6, room);
    if (!written) return std::nullopt;
    return VaultCrypto::Bytes(room->begin(), room->begin() + static_cast<std::ptrdiff_t>(*written));
}

std::optional<std::size_t> fastestLength(VaultCrypto::ByteView plain) {
    std::vector<std::uint8_t>* room = nullptr;
    return deflateIntoRoom(plain, 1, room);
}

std::optional<VaultCrypto::Bytes> decompress(VaultCrypto::ByteView stored, std::size_t limit) {
    z_stream stream{};
    if (inflateInit2(&stream, rawWindowBits) != Z_OK) return std::nullopt;
    VaultCrypto::Bytes out;
    std::size_t consumed = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        std::size_t feed = std::min(step, stored.size() - consumed);
        stream.next_in = const_cast<Bytef*>(stored.data() + consumed);
        stream.avail_in = static_cast<uInt>(feed);
        // Room for one byte past the limit, so "too long" can be seen.
        std::size_t room = std::min(step, limit - std::min(limit, out.size()) + 1);
        std::size_t before = out.size();
        out.resize(before + room);
        stream.next_out = out.data() + before;
        stream.avail_out = static_cast<uInt>(room);
        result = inflate(&stream, Z_NO_FLUSH);
        consumed += feed - stream.avail_in;
        out.resize(before + room - stream.avail_out);
        bool stuck = result == Z_BUF_ERROR && consumed == stored.size();
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || stuck || out.size() > limit) {
            inflateEnd(&stream);
            return std::nullopt;
        }
    }
    inflateEnd(&stream);
    return out;
}

}  // namespace Deflate
