#pragma once
// SHA-256 over data that arrives in pieces, and the hexadecimal text of bytes.
// A file is read a piece at a time, so its size never has to fit in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Lower-case hexadecimal, two digits per byte.
std::string hex(const void* bytes, std::size_t size);
inline std::string hex(std::string_view bytes) { return hex(bytes.data(), bytes.size()); }

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(const void* bytes, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest of everything given so far; the object is spent afterwards.
    Digest finish();
    std::string finishHex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string sha256Hex(std::string_view bytes);

// The digest of a regular file (through links), read `pieceSize` bytes at a
// time; nothing when the path is not a readable regular file or a read fails.
std::optional<Sha256::Digest> sha256File(const std::string& path, std::size_t pieceSize = 1 << 20);
std::optional<std::string> sha256FileHex(const std::string& path, std::size_t pieceSize = 1 << 20);

}  // namespace platform
