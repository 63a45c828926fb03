#pragma once
// The repository the clean-up and Trash review tests take worktrees from.

#include "testing/GitFixture.h"

#include <string>

namespace cleanup_test {

// "repo" in `home` with one commit, and a clean worktree "wt" on branch
// "feature"; returns the worktree's path.
inline std::string repoWithWorktree(const testing_support::GitHome& home) {
    const std::string repo = testing_support::initRepo(home / "repo");
    testing_support::commitFile(repo, "a.txt", "a");
    testing_support::git(repo, {"worktree", "add", "-q", "-b", "feature", home / "wt"});
    return home / "wt";
}

}  // namespace cleanup_test
