#include "vault/crypto/detail/Unicode.h"

#include "platform/Text.h"
#include "platform/Unicode.h"

#include <optional>

namespace VaultCrypto::detail {
namespace {

// A key derived from text that could not be converted would be a wrong key,
// so without the library the run ends instead.
std::string need(std::optional<std::string> text) {
    if (!text) platform::unicode::stop();
    return std::move(*text);
}

}  // namespace

std::string nfkc(std::string_view text) { return need(platform::unicode::compatibilityComposed(text)); }

std::string lowercased(std::string_view text) { return need(platform::unicode::lowered(text)); }

std::string uppercased(std::string_view text) { return need(platform::unicode::uppered(text)); }

std::u32string lettersAndDigits(std::string_view text) {
    std::u32string out;
    // An ill-formed byte would read as U+FFFD, a symbol: never kept.
    for (std::size_t at = 0; at < text.size();) {
        std::optional<platform::text::Scalar> scalar = platform::text::scalarAt(text, at);
        if (!scalar) {
            ++at;
            continue;
        }
        std::optional<bool> kept = platform::unicode::isLetterNumberOrMark(scalar->value);
        if (!kept) platform::unicode::stop();
        if (*kept) out.push_back(scalar->value);
        at += scalar->length;
    }
    return out;
}

}  // namespace VaultCrypto::detail
