#pragma once
// git for both command-line tools: the platform git runner's tool mode (the
// first git on the PATH of the environment handed to git, the tools' secrets
// and an outer git's placement taken out of its environment, standard error
// the tool's own unless quiet, no time-out: imports and exports run as long as
// git does), standard output captured. Options::env is set on top, so a
// caller can still hand git one of the removed variables on purpose.

#include "platform/Process.h"
#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Git {

struct Output {
    std::int32_t status = 0;  // git's exit status; 128 + the signal when a signal ended it
    std::string out;          // standard output as UTF-8, invalid bytes replaced, not trimmed

    bool operator==(const Output&) const = default;
};

struct Options {
    std::optional<std::string> in;             // working folder; the tool's own when absent
    std::map<std::string, std::string> env;    // set over the inherited environment
    bool quiet = false;                        // drop git's standard error
    // Standard input: at most one of the three; with none, the tool's own.
    std::optional<std::string> stdinData;
    std::optional<std::string> stdinFile;      // large inputs, streamed from the file
    // Input made while git reads it (platform::ProcessRequest::inputStream):
    // git ends as at a stop when it returns false.
    std::function<bool(const platform::InputWriter& write)> stdinStream;
    // When set, standard output is handed over in pieces as it arrives, on
    // the calling thread, and not kept in Output::out.
    std::function<void(std::string_view)> onOutput;
    // Ends git (as a time-out would) when asked while it runs.
    std::stop_token stop;
};

// Fails only when git cannot be started or stdinFile cannot be opened; a
// non-zero exit (git missing from PATH included) is a normal result. A git
// ended through Options::stop is a stopped result
// (platform::Result::wasStopped()), in must() too.
platform::Result<Output> run(const std::vector<std::string>& args, const Options& options = {});

// As run, and a non-zero exit is the failure "git <first two args> failed.".
// Returns the output trimmed of white space at both ends.
platform::Result<std::string> must(const std::vector<std::string>& args, const Options& options = {});

// GLIBC_TUNABLES for a git child that builds a large pack or history: git
// frees and takes back the same large block of memory again and again, and
// glibc hands the top of the heap back to the system each time, so the page
// faults of taking it again were nearly all of the work (34 s of 35 for
// fast-import of 5,000 versions; most of `git bundle unbundle` of a 47 MB
// bundle). A higher threshold keeps the block. The user's own settings
// follow ours, so theirs win.
std::string keptHeap();

// Full ref name -> object id for every branch and tag of the repository.
platform::Result<std::map<std::string, std::string>> refs(const std::string& folder);

// The full name of the checked-out branch ref ("refs/heads/main"); nothing on
// a detached HEAD or any failure.
std::optional<std::string> head(const std::string& folder);

// Whether the repository holds that commit; false on any failure.
bool hasObject(const std::string& id, const std::string& folder);

// Whether a is an ancestor of b (b is reached from a by fast-forward); false
// on any failure.
bool isAncestor(const std::string& a, const std::string& b, const std::string& folder);

}  // namespace Git
