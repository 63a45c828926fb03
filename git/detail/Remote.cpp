/*
 * Picks a git remote from the lines `git remote` prints, preferring one fixed name and otherwise
 * keeping the order git gave.
 */
#include "git/detail/Remote.h"

#include "platform/GitRunner.h"

#include <algorithm>

namespace GitActions::detail {

std::optional<std::string> remoteName(const std::string& folder) {
    const auto remotes = platform::git::read({"remote"}, folder).lines();
    if (remotes.empty()) return std::nullopt;
    if (std::find(remotes.begin(), remotes.end(), "origin") != remotes.end()) return "origin";
    return remotes.front();
}

}  // namespace GitActions::detail
