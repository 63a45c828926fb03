#pragma once
// Dates as the user reads them in the vault's texts: the date alone, in the
// default time zone, formatted by ICU in a given locale.

#include "vault/VaultDate.h"
#include "vault/VaultRecord.h"

#include <string>
#include <string_view>

namespace vault::detail {

// The user's locale for dates: LC_ALL, LC_TIME, LANG, else "en_US_POSIX".
std::string userDateLocale();

// Empty for noStyle or when ICU has no formatter for the locale.
std::string dateText(VaultDate date, VaultSavedFrom::DateStyle style, std::string_view localeId);

}  // namespace vault::detail
