#include "vault/crypto/detail/Unicode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdlib>

namespace VaultCrypto::detail {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string nfkc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) std::abort();  // ICU's data is missing: nothing can be derived
    icu::UnicodeString out = normalizer->normalize(fromUtf8(text), status);
    if (U_FAILURE(status)) std::abort();
    return toUtf8(out);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.toLower(icu::Locale::getRoot());
    return toUtf8(s);
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.toUpper(icu::Locale::getRoot());
    return toUtf8(s);
}

std::u32string lettersAndDigits(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    std::u32string out;
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        UChar32 c = s.char32At(i);
        const int32_t kept = U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK;
        if (U_GET_GC_MASK(c) & kept) out.push_back(char32_t(c));
    }
    return out;
}

}  // namespace VaultCrypto::detail
