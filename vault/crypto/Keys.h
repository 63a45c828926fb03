#pragma once
// Key and byte types shared by every vault cryptography function. Keys wipe
// their bytes when they go away and never print themselves: a test failure or
// a stray log line must not show key material.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VaultCrypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The UTF-8 bytes of a text, without a terminator.
Bytes bytesOf(std::string_view text);
ByteView viewOf(std::string_view text);

// Overwrites memory in a way the compiler may not drop.
void wipe(void* data, std::size_t size);

// A 256-bit AES key: item keys, repository keys, the space key, derived keys.
class SymmetricKey {
public:
    static constexpr std::size_t size = 32;
    using Raw = std::array<std::uint8_t, size>;

    SymmetricKey() = default;  // all zero; only as a placeholder
    explicit SymmetricKey(const Raw& raw) : raw_(raw) {}
    SymmetricKey(const SymmetricKey&) = default;
    SymmetricKey& operator=(const SymmetricKey&) = default;
    ~SymmetricKey() { wipe(raw_.data(), raw_.size()); }

    // Exactly 32 bytes make a key; any other length gives none.
    static std::optional<SymmetricKey> fromBytes(ByteView bytes);
    // A new key from the secure random generator.
    static SymmetricKey random();

    const Raw& raw() const { return raw_; }
    ByteView view() const { return raw_; }

    // Constant time, so comparing keys leaks nothing through timing.
    friend bool operator==(const SymmetricKey& a, const SymmetricKey& b);
    friend void PrintTo(const SymmetricKey&, std::ostream* out);

private:
    Raw raw_{};
};

// The raw 32-byte form of an X25519 key-agreement public key.
struct X25519PublicKey {
    std::array<std::uint8_t, 32> raw{};

    static std::optional<X25519PublicKey> fromBytes(ByteView bytes);
    bool operator==(const X25519PublicKey&) const = default;
};

// The raw 32-byte form of an X25519 key-agreement private key.
class X25519PrivateKey {
public:
    using Raw = std::array<std::uint8_t, 32>;

    X25519PrivateKey() = default;
    explicit X25519PrivateKey(const Raw& raw) : raw_(raw) {}
    X25519PrivateKey(const X25519PrivateKey&) = default;
    X25519PrivateKey& operator=(const X25519PrivateKey&) = default;
    ~X25519PrivateKey() { wipe(raw_.data(), raw_.size()); }

    static std::optional<X25519PrivateKey> fromBytes(ByteView bytes);
    static X25519PrivateKey generate();

    const Raw& raw() const { return raw_; }
    X25519PublicKey publicKey() const;

    friend void PrintTo(const X25519PrivateKey&, std::ostream* out);

private:
    Raw raw_{};
};

}  // namespace VaultCrypto
