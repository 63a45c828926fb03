#include "versions/store/Model.h"

#include "platform/Digest.h"
#include "vault/crypto/Primitives.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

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
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString result = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    result.toUTF8String(out);
    return out;
}

bool pathLess(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) return a < b;
    std::string ca = composed(a), cb = composed(b);
    if (ca != cb) return ca < cb;
    return a < b;
}

}  // namespace Model
