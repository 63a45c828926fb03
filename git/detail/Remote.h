#pragma once
// The one rule both git actions use to pick a remote.

#include <optional>
#include <string>

namespace GitActions::detail {

// "origin" when the folder has it, else the first remote git lists; absent
// when git lists none (or cannot answer).
std::optional<std::string> remoteName(const std::string& folder);

}  // namespace GitActions::detail
