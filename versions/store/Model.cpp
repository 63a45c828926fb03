#include "versions/store/Model.h"

#include "platform/Digest.h"
#include "platform/Unicode.h"
#include "vault/crypto/Primitives.h"

#include <optional>

namespace Model {

std::string hex(VaultCrypto::ByteView bytes) { return platform::hex(bytes.data(), bytes.size()); }

std::string sha256(VaultCrypto::ByteView bytes) { return hex(VaultCrypto::Primitive::sha256(bytes)); }

std::string sha256(std::string_view text) { return sha256(VaultCrypto::viewOf(text)); }

namespace {

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string composed(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    // Paths are keyed and ordered by this form: passing a path on unconverted
    // would file it under a second name, so without the library the run ends.
    std::optional<std::string> out = platform::unicode::composed(text);
    if (!out) platform::unicode::stop();
    return std::move(*out);
}

bool pathLess(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return a < b;
    std::string ca = composed(a), cb = composed(b);
    if (ca != cb) return ca < cb;
    return a < b;
}

}  // namespace Model
