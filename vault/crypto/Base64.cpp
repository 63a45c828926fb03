/*
 * Converts between bytes and padded Base64 text with lookup tables built at compile time. Encoding
 * takes three bytes at a time, decoding four characters at a time, and both handle the tail apart
 * from the main loop because only there can padding occur. Decoding is strict: a wrong length, a
 * foreign character or a misplaced "=" gives nothing, while empty text gives empty bytes.
 */
#include "vault/crypto/VaultCrypto.h"

#include <array>
#include <cstring>

namespace VaultCrypto {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> decodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    // The index is cast to unsigned because plain char may be signed.
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[std::uint8_t(alphabet[i])] = std::int8_t(i);
    return table;
}

constexpr std::array<std::int8_t, 256> table = decodeTable();

// Two output characters per 12 input bits: half the lookups of one per 6 bits.
constexpr std::array<std::array<char, 2>, 4096> pairTable() {
    std::array<std::array<char, 2>, 4096> pairs{};
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {alphabet[i >> 6], alphabet[i & 63]};
    return pairs;
}

constexpr std::array<std::array<char, 2>, 4096> pairs = pairTable();

}  // namespace

std::string base64Encode(ByteView bytes) {
    // Prefilled with "=", so the tail code writes only real characters and the padding is already
    // there. Four bytes give 8 characters.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const std::uint8_t* in = bytes.data();
    char* o = out.data();
    std::size_t whole = bytes.size() / 3 * 3;
    for (std::size_t i = 0; i < whole; i += 3, o += 4) {
        // The bytes 4d 61 6e make v = 0x4d616e; its halves 0x4d6 and 0x16e look up "TW" and "Fu".
        std::uint32_t v = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        std::memcpy(o, pairs[v >> 12].data(), 2);
        std::memcpy(o + 2, pairs[v & 0xfff].data(), 2);
    }
    std::size_t rest = bytes.size() - whole;
    if (rest > 0) {
        // A single byte 4d gives the indices 19 and 16, so the text is "TQ==".
        std::uint32_t v = std::uint32_t(in[whole]) << 16;
        if (rest == 2) v |= std::uint32_t(in[whole + 1]) << 8;
        o[0] = alphabet[v >> 18];
        o[1] = alphabet[(v >> 12) & 63];
        if (rest == 2) o[2] = alphabet[(v >> 6) & 63];
    }
    return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return Bytes{};
    // The text has at least four characters here, so looking at the last but one is in range.
    const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    Bytes out(text.size() / 4 * 3 - padding);
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    std::uint8_t* o = out.data();
    const std::size_t wholeQuads = text.size() / 4 - 1;  // the last quad may hold padding
    for (std::size_t q = 0; q < wholeQuads; ++q, in += 4, o += 3) {
        // A character outside the alphabet (white space, "=", ...) sets the sign bit.
        std::int32_t a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        if ((a | b | c | d) < 0) return std::nullopt;
        std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(d);
        o[0] = std::uint8_t(v >> 16);
        o[1] = std::uint8_t(v >> 8);
        o[2] = std::uint8_t(v);
    }
    const std::size_t valid = 4 - padding;
    std::uint32_t v = 0;
    // Padding places count as zero bits, but a "=" before them still fails in the table, so "A==="
    // is refused. "TQ==" gives v = 0x4d0000 and one byte; "TR==" gives 0x4d1000 and fails the
    // check below.
    for (std::size_t j = 0; j < 4; ++j) {
        std::int32_t d = j < valid ? table[in[j]] : 0;
        if (d < 0) return std::nullopt;
        v = (v << 6) | std::uint32_t(d);
    }
    // Bits under the padding must be zero, so each byte string has one text.
    if ((padding == 2 && (v & 0xffff) != 0) || (padding == 1 && (v & 0xff) != 0)) return std::nullopt;
    o[0] = std::uint8_t(v >> 16);
    // Writes exactly 3 - padding bytes, which is what `out` has left.
    if (valid > 2) o[1] = std::uint8_t(v >> 8);
    if (valid > 3) o[2] = std::uint8_t(v);
    return out;
}

}  // namespace VaultCrypto
