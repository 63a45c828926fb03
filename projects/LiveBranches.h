#pragma once
// Which local branches production may depend on, and which branch it
// follows. Read-only: three plain git questions in the git runner's read mode.

#include "projects/ProductionMap.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ProductionReader {

// The branch names one deploy or CI file mentions.
struct BranchNames {
    std::unordered_set<std::string> words;  // every word that is not a wildcard pattern
    std::vector<std::string> prefixes;      // fixed beginnings of "x/*" and "x/**", in text order

    BranchNames() = default;
    // Tokens are runs of Unicode letters and numbers, "_", ".", "/", "-" and
    // "*"; a token ending in "/*" or "/**" gives its part before its first "*"
    // as a prefix (so "*/*" gives the empty prefix, which covers every name).
    explicit BranchNames(std::string_view text);

    bool covers(std::string_view branch) const;
    bool operator==(const BranchNames&) const = default;
};

// The reason a branch's name alone gives ("Serves GitHub Pages", "Named like a
// deploy branch", "Named like a release branch"), or nothing. Stateless; any
// thread.
std::optional<std::string> deployName(std::string_view branch);

// The texts other parts compare a live branch's reason with, in the
// interface language.
std::string defaultBranchReason();  // "Default branch"
std::string checkedOutReason();     // "Checked out now"
std::string namedInReason(std::string_view path);  // "Named in " + path

// The default branch from origin's HEAD ("origin/feature/x" gives
// "feature/x"), else main, master or trunk among `localBranches`, else the
// checked-out branch.
std::optional<std::string> chooseDefaultBranch(const std::optional<std::string>& remoteHead,
                                               const std::vector<std::string>& localBranches,
                                               const std::optional<std::string>& checkedOut);

// The live branches among `localBranches`, in their order, each with the
// first reason that holds: default branch, checked out, covered by a deploy
// file (`names[i]` belongs to `deployFiles[i]`), or its name alone.
std::vector<ProductionMap::LiveBranch> liveBranches(
    const std::vector<std::string>& localBranches, const std::optional<std::string>& defaultBranch,
    const std::optional<std::string>& checkedOut, const std::vector<std::string>& deployFiles,
    const std::vector<BranchNames>& names);

// Step of the read for a project with git: asks git for the local branches,
// origin's HEAD and the tags (in the project folder, one after another) and
// sets `map.defaultBranch`, `map.tagCount` and `map.liveBranches`. Does
// nothing when `project.hasGit` is false.
void readBranches(const Project& project, const std::vector<std::string>& deployFiles,
                  const std::vector<BranchNames>& names, ProductionMap& map);

}  // namespace ProductionReader
