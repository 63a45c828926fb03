#pragma once
// Small file helpers for the locked-file tests, which work in a scoped
// temporary folder (testing/TempDir.h).

#include "vault/crypto/Keys.h"

#include "platform/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace crypto_test {

// Names of everything in `folder`, hidden files included, sorted.
inline std::vector<std::string> sortedNames(const std::string& folder) {
    std::vector<std::string> out = platform::files::names(folder);
    std::sort(out.begin(), out.end());
    return out;
}

inline void writeBytes(const std::filesystem::path& path, const VaultCrypto::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) throw std::runtime_error("write failed");
}

inline VaultCrypto::Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("read failed");
    return VaultCrypto::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that differ from piece to piece, so a swapped piece cannot look right.
inline VaultCrypto::Bytes pattern(std::size_t size) {
    VaultCrypto::Bytes out(size);
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = std::uint8_t(x);
    }
    return out;
}

}  // namespace crypto_test
