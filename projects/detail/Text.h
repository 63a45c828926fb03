#pragma once
// Small text helpers shared by this folder's git readers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace projects::detail {

// Without white space and line breaks (ASCII and Unicode) at both ends.
std::string trimmed(std::string_view text);

// `text` cut at `separator`, empty pieces dropped.
std::vector<std::string> split(std::string_view text, char separator);

// An optional sign and decimal digits, nothing else.
std::optional<long long> parseInteger(std::string_view text);
// A decimal floating-point number, the whole text.
std::optional<double> parseDouble(std::string_view text);

}  // namespace projects::detail
