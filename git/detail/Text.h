#pragma once
// Small text helpers for reading git's answers in this folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GitActions::detail {

// ASCII letters lower-cased; every other byte as it is.
std::string lowerASCII(std::string_view text);

// Without spaces and tabs at both ends.
std::string_view trimBlanks(std::string_view text);

// `text` cut at line feeds, each piece without spaces and tabs at its ends,
// empty pieces dropped.
std::vector<std::string> blankTrimmedLines(std::string_view text);

// Decimal digits only (at least one) that fit an int.
std::optional<int> wholeNumber(std::string_view text);

bool startsWith(std::string_view text, std::string_view prefix);
bool contains(std::string_view text, std::string_view part);

}  // namespace GitActions::detail
