#pragma once
// Small text helpers for reading git's answers in this folder: the platform's,
// under the names the folder has always used.

#include "platform/Text.h"

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GitActions::detail {

using platform::text::contains;
using platform::text::lowerASCII;
using platform::text::trimBlanks;

// `text` cut at line feeds, each piece without spaces and tabs at its ends,
// empty pieces dropped.
std::vector<std::string> blankTrimmedLines(std::string_view text);

// Decimal digits only (at least one) that fit an int.
inline std::optional<int> wholeNumber(std::string_view text) {
    const auto value = platform::text::parseDigits(text);
    if (!value || *value > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
    return static_cast<int>(*value);
}

inline bool startsWith(std::string_view text, std::string_view prefix) { return text.starts_with(prefix); }

}  // namespace GitActions::detail
