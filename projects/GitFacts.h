#pragma once
// The scan's memory of git's answers, kept between launches in the support
// folder. Asking git costs child processes; most repositories have not
// changed since the last scan, or since the app last ran. An answer is
// reused only while a fingerprint of everything it can depend on is
// unchanged, taken from the file system without starting git: the
// repository's own folders (HEAD, index, refs, packed refs, config, the
// object folders), the git program, the user's and the system's git
// settings and the files they include, and every file and folder of the
// work tree (inside folders git lists as untracked, which entries exist and
// their ignore rules). Anything that could change an answer (a commit, a
// checkout, a fetch, a ref or a setting, an edited, added or deleted file)
// changes the fingerprint; stale branches are judged against the present
// moment on every call.

#include "platform/Ids.h"
#include "projects/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GitFacts {

// GitCheck::report(folder, now), from memory when nothing has changed.
GitReport report(const std::string& folder, platform::TimePoint now);

// GitCheck::newest(folder), from memory while HEAD, the refs and the objects
// are unchanged.
std::vector<std::string> newest(const std::string& folder);

// GitCheck::commitsMissing(commits, folder), from memory while the
// repository's refs and objects are unchanged.
std::optional<int> commitsMissing(const std::vector<std::string>& commits, const std::string& folder);

// The number of changes "status --porcelain" lists in the work tree
// `folder` (a linked worktree), from memory while nothing has changed.
int changes(const std::string& folder);

// The text of "worktree list --porcelain" in `folder`, from memory while
// the repository is unchanged.
std::string worktreeListing(const std::string& folder);

// What the last report() of a repository learnt of its history, so that
// questions about the state that report showed need not walk the repository
// again; nothing when no report is remembered for it.
struct History {
    std::vector<std::string> roots;        // behind HEAD
    std::vector<std::string> remoteRoots;  // behind the remote-tracking branches
    bool plain = false;                    // the same ancestors in every copy
};
std::optional<History> history(const std::string& folder);

// Writes "GitFacts.json" in the support folder when the memory was loaded
// in this run, so that the next launch starts with it.
void save();
// Forgets the memory; the next lookup loads the file again.
void reset();

// The work tree's fingerprint: every entry below the folder but its ".git",
// the files inside `untracked` (folders git lists as untracked, relative to
// the folder) by name only. (The repository's own fingerprint, its git
// folders without the objects' contents, keys the memory inside.)
std::uint64_t workTreePrint(const std::string& folder, const std::vector<std::string>& untracked = {});

}  // namespace GitFacts
