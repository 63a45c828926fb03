/*
 * Turns hex text into bytes and back for tests with fixed values. The fixed-length and key helpers
 * build on the plain decoder, and malformed text throws, so a mistyped vector stops the test
 * instead of giving wrong bytes.
 */
#pragma once
// Hex text to bytes and back, for test vectors.

#include "vault/crypto/Keys.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace crypto_test {

inline VaultCrypto::Bytes unhex(std::string_view hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw std::invalid_argument("not hex");
    };
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex");
    VaultCrypto::Bytes out;
    // Two digits make a byte, the high one first: "1f" gives 1 * 16 + 15 = 31.
    for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(std::uint8_t(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    return out;
}

// Takes any container of bytes and writes lower-case digits, so expected text must be lower case
// too.
template <class Container>
std::string hex(const Container& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back("0123456789abcdef"[b >> 4]);
        out.push_back("0123456789abcdef"[b & 15]);
    }
    return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> unhexArray(std::string_view text) {
    VaultCrypto::Bytes bytes = unhex(text);
    // Checked before copying, since a longer input would overrun the array.
    if (bytes.size() != N) throw std::invalid_argument("wrong length");
    std::array<std::uint8_t, N> out;
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

inline VaultCrypto::SymmetricKey keyFromHex(std::string_view text) {
    return VaultCrypto::SymmetricKey(unhexArray<32>(text));
}

// n bytes counting up from `first`, as RFC 5869's cases use.
inline VaultCrypto::Bytes counting(std::uint8_t first, std::size_t n) {
    // Values wrap after 255 back to 0.
    VaultCrypto::Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(first + i);
    return out;
}

}  // namespace crypto_test
