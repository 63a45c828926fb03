/*
 * Normalizes, sorts and splits names with ICU, taking UTF-8 in and giving UTF-8 back. Sorting
 * builds on the composed form, while splitting works on lower-cased UTF-16.
 */
#include "projects/detail/NameText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <utility>

namespace projects::detail {

std::string composed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString out = nfc->normalize(source, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

void sortByScalars(std::vector<std::string>& names) {
    // UTF-8 byte order is scalar-value order, so the composed forms compare
    // as plain bytes.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // `std::move` only passes a reference here; the name is emptied inside the pair's constructor,
    // after `composed` has read it.
    for (auto& name : names) keyed.emplace_back(composed(name), std::move(name));
    // Names with equal composed forms are ordered by their original bytes, so the result does not
    // depend on the input order.
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& [key, name] : keyed) names.push_back(std::move(name));
}

// "My-App2" gives "my" and "app2".
std::vector<std::string> lowerWords(std::string_view text) {
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    lower.toLower(icu::Locale::getRoot());
    std::vector<std::string> words;
    std::string current;
    for (int32_t i = 0; i < lower.length();) {
        UChar32 c = lower.char32At(i);
        // Steps over one or two UTF-16 units, so a surrogate pair is never split.
        i += U16_LENGTH(c);
        bool kept = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
        if (kept) {
            icu::UnicodeString(c).toUTF8String(current);
            continue;
        }
        if (!current.empty()) words.push_back(std::move(current));
        // A moved-from string has an unspecified value, so it is cleared before the next word.
        current.clear();
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

}  // namespace projects::detail
