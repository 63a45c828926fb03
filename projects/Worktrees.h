#pragma once
// Linked git worktrees of a project: busy ones (uncommitted changes, or
// locked) stay and are listed by name; spare ones become clutter of kind
// worktree, because their branch and commits live on in the repository and
// one git command brings the checkout back.

#include "projects/Project.h"

#include <optional>
#include <string>
#include <vector>

namespace Worktrees {

// One linked worktree as git lists it.
struct Listed {
    std::string url;                    // standardised folder path
    std::optional<std::string> branch;  // short name; absent when detached
    bool locked = false;
    bool operator==(const Listed&) const = default;
};

// The linked worktrees of the repository at `folder`, main worktree left out,
// only those whose folders still exist, in git's order.
std::vector<Listed> listed(const std::string& folder);

// Replaces `worktrees` with what git lists (plus the checkouts the reader
// found inside the folder that git did not list), appends busy ones to
// `busyWorktrees` and spare ones to `clutter`, then sorts the clutter
// largest first. Run it after ProjectReader::read.
void sort(Project& project);

}  // namespace Worktrees
