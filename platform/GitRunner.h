#pragma once
// Every git child of the app and of the two command-line tools starts here,
// on the platform's process runner, in one of three modes. Each mode's safety
// arguments, environment, handling of standard error and time-out sit in one
// table (safety()), so a setting cannot be lost in one caller and kept in
// another:
//
//   read   questions about a repository (the scan, the git check, impact
//          reports, the Trash review). Never changes the repository, never
//          runs a program the repository's configuration names (hooks,
//          pagers, external diffs, credential helpers, filters), never waits
//          for an answer, and is stopped after a minute. Standard error is
//          dropped: a question that fails is simply not answered.
//   write  the app's changes the user asked for (push, switch, pull, setting
//          an upstream, a history bundle): hooks and credential helpers stay,
//          since pushing needs them; still no prompt, no optional lock, and
//          stopped after half an hour. Standard error is kept, since it is
//          what a failure is explained from.
//   tool   the command-line tools: the first git on the PATH of the
//          environment handed to git (through /usr/bin/env), the tool's
//          environment less an outer git's placement and the tools' secrets,
//          standard error the tool's own, no time-out, and the tool's
//          process group (a terminal's Ctrl+C stops git with the tool).

#include "platform/Process.h"
#include "platform/Services.h"

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace platform::git {

enum class Mode { read, write, tool };

// One mode's row of the table.
struct Safety {
    // Put before the folder and the caller's arguments.
    std::vector<std::string> arguments;
    // Set over the inherited environment.
    std::map<std::string, std::string> environment;
    // Taken out of the inherited environment (a caller may set one again).
    std::vector<std::string> unset;
    // 0: none.
    std::chrono::milliseconds timeout{0};
    // What happens to git's standard error: dropped, kept in the output, or
    // written to our own.
    enum class Errors { dropped, kept, shared } errors = Errors::dropped;
};
const Safety& safety(Mode mode);

// The git of the read and write modes: "/usr/bin/git" when it is there, else
// "git" found on PATH.
std::string program();

// The request for one git child in `mode`. Read and write run program() with
// the row's arguments, then "-C" and `folder`, then `args`; the tool mode runs
// "/usr/bin/env git" with the row's arguments and `args` in `folder` (the
// current folder when empty). Callers may add to it (input, variables) but
// never take a safety setting away. A stop asked through `stop` ends git as
// its time-out would.
ProcessRequest request(Mode mode, const std::vector<std::string>& args, const std::string& folder,
                       std::stop_token stop = {});

// The child-process seam of every git child: the installed services' runner
// (a test puts its own in place with a ScopedServices).
ProcessRunner& runner();

// One answer of a read.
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

// Asks git in `folder` and waits for the answer. Absent `input` gives git an
// empty standard input. A child still running at the time-out (seconds) is
// stopped (SIGTERM, then SIGKILL) and its answer is not ok. Git never raises
// an error here: a git that is missing, fails, runs too long or is stopped
// through `stop` gives an answer that is not ok, which callers take as nothing
// found.
Output read(const std::vector<std::string>& args, const std::string& folder,
            const std::optional<std::string>& input = std::nullopt, double timeout = 60,
            std::stop_token stop = {});

// read() of a "status" (anything else is refused) whose configuration's
// content filters the caller already knows: the names of its
// "filter.<name>.*" settings, as read with the rest of the configuration.
// They are emptied as read() empties them, without the child that would
// list them first.
Output readStatus(const std::vector<std::string>& args, const std::string& folder,
                  const std::set<std::string>& filters);

}  // namespace platform::git
