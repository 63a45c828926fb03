#pragma once
// The text helpers this folder's git readers use: the platform's, under the
// names the folder has always used.

#include "platform/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace projects::detail {

// Without white space and line breaks (ASCII and Unicode) at both ends.
inline std::string trimmed(std::string_view text) { return std::string(platform::text::trimUnicode(text)); }

using platform::text::parseInteger;
using platform::text::split;

// A decimal floating-point number, the whole text.
std::optional<double> parseDouble(std::string_view text);

}  // namespace projects::detail
