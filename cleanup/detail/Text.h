#pragma once
// Small text and folder helpers shared inside cleanup/.

#include "platform/Text.h"

#include <set>
#include <string>
#include <string_view>

namespace cleanup::detail {

// Unicode lower case (full case mapping, root locale).
std::string lowered(std::string_view text);
// White space and line breaks trimmed at both ends.
inline std::string trimmed(std::string_view text) { return std::string(platform::text::trim(text)); }
// The names in a folder; an unreadable folder has none.
std::set<std::string> names(const std::string& folder);

}  // namespace cleanup::detail

namespace cleanup::detail {
// Every symbolic link resolved as far as the path exists; the rest appended as
// written (lsof names files that may be gone by now).
std::string resolvedPath(const std::string& path);
}  // namespace cleanup::detail
