#pragma once
// The locale English numbers are written in: English with the user's region
// (LC_ALL, else LC_NUMERIC, else LANG), so grouping follows the region while
// the digits stay Western; plain "en" when no region is set.

#include <cstdint>
#include <functional>
#include <string>

namespace OTLanguage::detail {

std::string englishNumberLocale(const std::function<const char*(const char*)>& environment);

// The integer grouped in that locale ("1,234").
std::string groupedNumber(std::int64_t value);

}  // namespace OTLanguage::detail
