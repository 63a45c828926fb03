#pragma once
// Reads one project folder into a Project: one enumeration that measures the
// folder, collects its clutter, notes linked worktree checkouts inside it and
// finds its newest file. Re-entrant: the scan runs it on many threads at once.

#include "projects/Project.h"

#include <optional>
#include <string>

namespace ProjectReader {

// Never fails: unreadable parts are left out. Fills url, kinds, size,
// clutter (largest first), newestSource, hasGit, worktrees and gitSize; the
// caller adds the git report, sorts worktrees and marks duplicates.
Project read(const std::string& folder);

// Xcode's shared build folder as clutter of kind derivedData, measured
// directly; nothing when it is missing or empty.
std::optional<Clutter> derivedData(const std::string& folder);

}  // namespace ProjectReader
