#pragma once
// The large files of a repository's history, remembered per repository for as
// long as its references have not moved. Process-wide, guarded by one lock,
// kept in "LargeFiles.json" in the support folder.

#include "projects/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LargeFileCache {

struct Entry {
    std::uint64_t refs = 0;          // fingerprint of the references
    std::vector<std::string> files;  // largest first
    std::vector<std::int64_t> sizes; // same order
    bool operator==(const Entry&) const = default;
};

// The cached answer of GitCheck::largeFiles (at most 5, largest first); walks
// the history again only when the references moved.
std::vector<GitReport::LargeFile> files(const std::string& repository);
// The same with the references' fingerprint already taken (absent: git
// failed to list them, so nothing is remembered).
std::vector<GitReport::LargeFile> files(const std::string& repository, std::optional<std::uint64_t> refs);

// 64-bit FNV-1a of git's "objectname refname" list; absent when git fails.
std::optional<std::uint64_t> fingerprint(const std::string& repository);
// The same of that list's text, read by another git child.
std::uint64_t fingerprintOf(std::string_view refs);

// Writes "LargeFiles.json" when the entries were loaded in this run.
void save();
// Forgets the in-memory entries; the next lookup loads the file again.
void reset();

}  // namespace LargeFileCache
