#pragma once
// Every question the app asks git goes through one locked-down, read-only
// runner. Git never raises an error into the app: a git that is missing, fails
// or runs past its time-out gives an empty answer, which callers treat as
// nothing found.

#include "platform/Ids.h"
#include "platform/Process.h"
#include "projects/Project.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GitCheck {

// One answer of git.
struct Output {
    int status = -1;   // git's exit status; -1 when git did not start (or was killed)
    std::string text;  // standard output, UTF-8 repaired, trimmed at both ends

    Output() = default;
    Output(int status, std::string text) : status(status), text(std::move(text)) {}

    bool ok() const { return status == 0; }
    // `text` cut at line feeds, empty pieces dropped.
    std::vector<std::string> lines() const;
    bool operator==(const Output&) const = default;
};

// The git program: "/usr/bin/git" when it is there, else "git" on PATH.
std::string git();
// "-c core.fsmonitor=false -c core.untrackedCache=false -c color.ui=false".
const std::vector<std::string>& safety();
// Variables set on top of the inherited environment for every git child:
// no optional locks, no terminal prompt, an askpass that fails, the C locale.
std::map<std::string, std::string> environment();

// The request for one git child: git(), safety(), "-C", folder, then args,
// with environment(). Other runners (the large-file walk, the git write
// actions) start from it.
platform::ProcessRequest request(const std::vector<std::string>& args, const std::string& folder);

// Runs git in `folder` and waits for it. Absent `input` gives git an empty
// standard input; standard error is thrown away. A child still running at
// the time-out (seconds) is stopped (SIGTERM, then SIGKILL) and its answer is
// not ok.
Output run(const std::vector<std::string>& args, const std::string& folder,
           const std::optional<std::string>& input = std::nullopt, double timeout = 60);

// The child-process seam: every git child of this namespace (and of
// LargeFileCache) goes through the installed runner; the system runner by
// default. Tests install a fake or counting runner for the guard's life.
platform::ProcessRunner& runner();
class ScopedRunnerForTesting {
public:
    explicit ScopedRunnerForTesting(platform::ProcessRunner& runner);
    ~ScopedRunnerForTesting();
    ScopedRunnerForTesting(const ScopedRunnerForTesting&) = delete;
    ScopedRunnerForTesting& operator=(const ScopedRunnerForTesting&) = delete;

private:
    platform::ProcessRunner* previous_;
};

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
    bool operator==(const Answers&) const = default;
};
Answers ask(const std::string& folder);
GitReport judged(const Answers& answers, platform::TimePoint now);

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
