/*
 * Converts a 16-byte key to and from grouped text at five bits a character, most significant bit
 * first. Writing pads the 128 key bits to 130 with zeros, and reading insists on those zeros, so
 * the two directions are exact inverses. Temporary raw bytes are wiped once a key object holds its
 * own copy, and that object wipes itself when destroyed.
 */
#include "vault/crypto/SecretKey.h"

#include "vault/crypto/Keys.h"
#include "vault/crypto/Primitives.h"
#include "vault/crypto/detail/Unicode.h"

#include <openssl/crypto.h>

#include <ostream>

namespace {

constexpr std::size_t textChars = 26;  // 130 bits: the 128 key bits and two zeros
constexpr std::string_view prefix = "OV1";

int valueOf(char32_t c) {
    // The range test must come before the narrowing: U+0141 cut to a char would be 0x41 and pass
    // as "A".
    std::size_t at = c < 0x80 ? SecretKey::letters.find(char(c)) : std::string_view::npos;
    return at == std::string_view::npos ? -1 : int(at);
}

// Bits 128 and 129 read as zero, which gives text() its padding without a special case.
bool bitAt(const SecretKey::Raw& bytes, std::size_t bit) {
    return bit < 128 && ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
}

}  // namespace

SecretKey::~SecretKey() { VaultCrypto::wipe(bytes.data(), bytes.size()); }

SecretKey SecretKey::make() {
    Raw raw;
    VaultCrypto::Primitive::randomFill(raw.data(), raw.size());
    SecretKey key(raw);
    VaultCrypto::wipe(raw.data(), raw.size());
    return key;
}

std::string SecretKey::text() const {
    std::string out = std::string(prefix) + "-";
    for (std::size_t c = 0; c < textChars; ++c) {
        int value = 0;
        // Five set bits give 31, the character "9"; five clear bits give 0, "A".
        for (std::size_t b = 0; b < 5; ++b) value = value * 2 + (bitAt(bytes, c * 5 + b) ? 1 : 0);
        out.push_back(letters[std::size_t(value)]);
        if (c == 4 || c == 9 || c == 14 || c == 19) out.push_back('-');
    }
    return out;
}

std::optional<SecretKey> SecretKey::fromText(std::string_view text) {
    std::u32string chars = VaultCrypto::detail::lettersAndDigits(VaultCrypto::detail::uppercased(text));
    // "O" is not among the letters, so the start of a key's own characters can't be mistaken for
    // the prefix.
    if (chars.starts_with(U"OV1")) chars.erase(0, prefix.size());
    if (chars.size() != textChars) return std::nullopt;
    Raw raw{};
    std::size_t bit = 0;
    for (char32_t c : chars) {
        int value = valueOf(c);
        if (value < 0) return std::nullopt;
        for (int b = 4; b >= 0; --b, ++bit) {
            bool set = (value >> b) & 1;
            if (bit >= 128) {
                // The last character carries only three key bits, so its value must be a multiple
                // of 4: "E" (4) passes, "B" (1) does not.
                if (set) return std::nullopt;  // the two trailing bits must be zero
                continue;
            }
            if (set) raw[bit / 8] |= std::uint8_t(1u << (7 - bit % 8));
        }
    }
    SecretKey key(raw);
    VaultCrypto::wipe(raw.data(), raw.size());
    return key;
}

bool SecretKey::operator==(const SecretKey& other) const {
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing tells nothing about
    // the key.
    return CRYPTO_memcmp(bytes.data(), other.bytes.data(), bytes.size()) == 0;
}

void PrintTo(const SecretKey&, std::ostream* out) { *out << "SecretKey(hidden)"; }
