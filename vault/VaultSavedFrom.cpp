#include "vault/VaultRecord.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace {

// The user's locale for dates: the environment's time category.
std::string userLocaleId() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "en_US_POSIX";
}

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

// The date alone, in the default time zone; empty for noStyle.
std::string formatDate(VaultDate date, VaultSavedFrom::DateStyle style, std::string_view localeId) {
    if (style == VaultSavedFrom::DateStyle::noStyle) return {};
    icu::Locale locale = icu::Locale::createCanonical(std::string(localeId).c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icuStyle(style), locale));
    if (!format) return {};
    constexpr double referenceEpochMillis = 978307200000.0;
    icu::UnicodeString text;
    format->format(referenceEpochMillis + date.seconds * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

VaultSavedFrom::VaultSavedFrom(std::string app, std::string site, VaultDate at)
    : app(std::move(app)), site(std::move(site)), at(at) {}

std::string VaultSavedFrom::appName() const {
    if (app == "Google Chrome" || app == "Google Chrome Beta" || app == "Google Chrome Canary" || app == "Chromium") {
        return "Chrome";
    }
    if (app == "Brave Browser") return "Brave";
    if (app == "Microsoft Edge") return "Edge";
    return app;
}

std::string VaultSavedFrom::line(DateStyle dateStyle) const { return line(dateStyle, userLocaleId()); }

std::string VaultSavedFrom::line(DateStyle dateStyle, std::string_view localeId) const {
    constexpr std::string_view separator = " \u00B7 ";
    return "Saved from " + appName() + std::string(separator) + site + std::string(separator) +
           formatDate(at, dateStyle, localeId);
}
