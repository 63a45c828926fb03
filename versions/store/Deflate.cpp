#include "versions/store/Deflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace Deflate {

namespace {

constexpr int rawWindowBits = -15;
// zlib counts in uInt; feed and drain it in steps it can hold.
constexpr std::size_t step = 1u << 20;

}  // namespace

std::optional<VaultCrypto::Bytes> compress(VaultCrypto::ByteView plain) {
    // A piece at a time (the usual call, up to one chunk): one pass into a
    // buffer of DEFLATE's bound kept by the thread, with the thread's stream
    // reset rather than made anew, and only the result copied out.
    if (plain.size() <= step) {
        thread_local struct Kept {
            z_stream stream{};
            bool ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, rawWindowBits, 8,
                                      Z_DEFAULT_STRATEGY) == Z_OK;
            std::vector<Bytef> out;
            ~Kept() {
                if (ready) deflateEnd(&stream);
            }
        } kept;
        if (kept.ready && deflateReset(&kept.stream) == Z_OK) {
            kept.out.resize(deflateBound(&kept.stream, static_cast<uLong>(plain.size())));
            kept.stream.next_in = const_cast<Bytef*>(plain.data());
            kept.stream.avail_in = static_cast<uInt>(plain.size());
            kept.stream.next_out = kept.out.data();
            kept.stream.avail_out = static_cast<uInt>(kept.out.size());
            if (deflate(&kept.stream, Z_FINISH) == Z_STREAM_END)
                return VaultCrypto::Bytes(kept.out.begin(), kept.out.begin() + kept.stream.total_out);
        }
    }
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, rawWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    VaultCrypto::Bytes out;
    std::size_t consumed = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        std::size_t feed = std::min(step, plain.size() - consumed);
        stream.next_in = const_cast<Bytef*>(plain.data() + consumed);
        stream.avail_in = static_cast<uInt>(feed);
        bool last = consumed + feed == plain.size();
        std::size_t before = out.size();
        out.resize(before + step);
        stream.next_out = out.data() + before;
        stream.avail_out = static_cast<uInt>(step);
        result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        consumed += feed - stream.avail_in;
        out.resize(before + step - stream.avail_out);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            deflateEnd(&stream);
            return std::nullopt;
        }
    }
    deflateEnd(&stream);
    return out;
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
