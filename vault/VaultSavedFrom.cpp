#include "vault/VaultRecord.h"

#include "vault/detail/DateText.h"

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

std::string VaultSavedFrom::line(DateStyle dateStyle) const { return line(dateStyle, vault::detail::userDateLocale()); }

std::string VaultSavedFrom::line(DateStyle dateStyle, std::string_view localeId) const {
    constexpr std::string_view separator = " \u00B7 ";
    return "Saved from " + appName() + std::string(separator) + site + std::string(separator) +
           vault::detail::dateText(at, dateStyle, localeId);
}
