#pragma once
// The git check: what git says about a project folder. Every question goes
// through the platform's git runner in its read mode, so git never raises an
// error here: a git that is missing, fails or runs past its time-out gives an
// empty answer, which is taken as nothing found.

#include "platform/GitRunner.h"
#include "platform/Ids.h"
#include "projects/Project.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace GitCheck {

// A branch idle for longer than this many days (of 86,400 s) is stale.
inline constexpr double staleDays = 90;
// A blob of at least this many bytes in history is a large file.
inline constexpr std::int64_t largeFile = 10'485'760;

// The whole git state of one project folder, questions asked one after the
// other; `now` is the moment branches are judged stale against.
GitReport report(const std::string& folder, platform::TimePoint now);

// What report() learns from git, before the present moment is applied: the
// report without merged and stale branches, and the raw answers those come
// from. Kept by the scan's cache, since the moment moves on while the
// repository stays the same.
struct Answers {
    GitReport report;
    std::vector<std::string> mergedLines;  // branches merged into HEAD, as git named them
    std::string branchDates;               // "<branch>\t<commit time>" lines
    // The root commits behind the remote-tracking branches, sorted; known
    // only from the history ask() reads whole.
    std::vector<std::string> remoteRoots;
    // No shallow, grafted, replaced or partial history: every copy of a
    // commit has the same ancestors here as anywhere else.
    bool plainHistory = false;
    // The folders the status listed as untracked (relative, no final "/").
    std::vector<std::string> untrackedFolders;
    bool operator==(const Answers&) const = default;
};
GitReport judged(const Answers& answers, platform::TimePoint now);

// The repository's settings as one git child lists them: the files they
// came from, with the files those include or name for ignore and attribute
// rules (present or not), and the remotes with their addresses.
struct Settings {
    bool ok = false;                          // git answered
    std::vector<std::string> files;           // sorted, each once
    std::vector<std::string> remotes;         // as "git remote" lists them
    std::map<std::string, std::string> urls;  // a remote's last address
    std::set<std::string> filters;            // content filters' names, emptied for a status
    bool partialClone = false;
};
Settings settings(const std::string& folder);

// What report() learns, from as few git children as git allows: the status
// with its branch, one listing of every ref, one walk of the history, and
// the large files (a quick look first, the full walk only when there are
// some). The answers are those of report()'s one question after the other,
// which this falls back to wherever a shortcut would not be exact.
Answers ask(const std::string& folder, const Settings& settings);

// The short form of a remote address that the app shows: host and path, with
// no scheme, user name, password, port, query, fragment or trailing ".git".
std::string displayRemote(std::string_view address);

// Hashes of the newest 200 commits reachable from HEAD, newest first; empty
// on any failure.
std::vector<std::string> newest(const std::string& folder);

// How many of `commits` (newest first) come before the first one `folder`
// has, provided a remote-tracking branch there contains it; absent otherwise.
std::optional<int> commitsMissing(const std::vector<std::string>& commits,
                                  const std::string& folder);
std::optional<int> commitsMissingFrom(const std::string& source, const std::string& folder);

// The largest files anywhere in the history (deleted ones too), largest
// first, each path once with its largest version. Walks every object; no
// time-out. Use LargeFileCache::files for the cached answer.
std::vector<GitReport::LargeFile> largeFiles(const std::string& folder, int limit = 5);

}  // namespace GitCheck
