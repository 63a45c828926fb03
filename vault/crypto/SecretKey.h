#pragma once
// The account's secret key: 16 random bytes, one of the two inputs (with the
// password) of VaultCrypto::derive, and its printable text form
// "OV1-XXXXX-XXXXX-XXXXX-XXXXX-XXXXXX". The key never prints itself; only
// text() shows it, for the one screen that hands it to the user.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

struct SecretKey {
    using Raw = std::array<std::uint8_t, 16>;

    // The 32 characters of the text form; a character's position is its 5-bit value.
    static constexpr std::string_view letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

    Raw bytes{};

    explicit SecretKey(const Raw& raw) : bytes(raw) {}
    SecretKey(const SecretKey&) = default;
    SecretKey& operator=(const SecretKey&) = default;
    ~SecretKey();

    // A new key from the secure random generator.
    static SecretKey make();

    // Reads a text form back: case, the "OV1" prefix and any separators do not
    // matter; anything that is not exactly 26 characters of `letters` with two
    // zero trailing bits gives no key.
    static std::optional<SecretKey> fromText(std::string_view text);

    std::string text() const;

    bool operator==(const SecretKey& other) const;
    friend void PrintTo(const SecretKey&, std::ostream* out);
};
