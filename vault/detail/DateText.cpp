/*
 * Finds the locale from the environment and turns a vault date into text through an ICU formatter
 * made anew for each call.
 */
#include "vault/detail/DateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace vault::detail {

std::string userDateLocale() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty is passed over like an unset one.
        if (value && *value) return value;
    }
    return "en_US_POSIX";
}

namespace {

icu::DateFormat::EStyle icuStyle(VaultSavedFrom::DateStyle style) {
    switch (style) {
    case VaultSavedFrom::DateStyle::noStyle: return icu::DateFormat::kNone;
    case VaultSavedFrom::DateStyle::shortStyle: return icu::DateFormat::kShort;
    case VaultSavedFrom::DateStyle::mediumStyle: return icu::DateFormat::kMedium;
    case VaultSavedFrom::DateStyle::longStyle: return icu::DateFormat::kLong;
    case VaultSavedFrom::DateStyle::fullStyle: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kMedium;
}

}  // namespace

std::string dateText(VaultDate date, VaultSavedFrom::DateStyle style, std::string_view localeId) {
    if (style == VaultSavedFrom::DateStyle::noStyle) return {};
    // The string copy supplies the ending zero that a string_view may lack; canonicalizing drops a
    // codeset, so "de_DE.UTF-8" becomes "de_DE".
    icu::Locale locale = icu::Locale::createCanonical(std::string(localeId).c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icuStyle(style), locale));
    if (!format) return {};
    constexpr double referenceEpochMillis = 978307200000.0;
    icu::UnicodeString text;
    // ICU wants milliseconds since 1970, while date.seconds counts from the reference epoch: 1.5
    // becomes 978307201500.
    format->format(referenceEpochMillis + date.seconds * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace vault::detail
