#include "git/detail/Remote.h"

#include "projects/GitCheck.h"

#include <algorithm>

namespace GitActions::detail {

std::optional<std::string> remoteName(const std::string& folder) {
    const auto remotes = GitCheck::run({"remote"}, folder).lines();
    if (remotes.empty()) return std::nullopt;
    if (std::find(remotes.begin(), remotes.end(), "origin") != remotes.end()) return "origin";
    return remotes.front();
}

}  // namespace GitActions::detail
