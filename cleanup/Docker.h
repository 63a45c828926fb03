#pragma once
// Docker's leftovers: images and build cache that no container needs, which
// docker can reclaim. The tool is asked and told through its command line; a
// missing tool, a failing run or one past its time-out is "nothing found" and
// never an error. Nothing here words anything for the user.

#include "platform/Process.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace Docker {

struct Leftovers {
    std::int64_t images = 0;      // reclaimable bytes of images
    std::int64_t buildCache = 0;  // reclaimable bytes of the build cache
    // Stops at the ends of the 64-bit range instead of wrapping round.
    std::int64_t total() const;
    bool operator==(const Leftovers&) const = default;
};

inline constexpr std::chrono::seconds measureTimeout{8};
inline constexpr std::chrono::seconds clearTimeout{300};  // per clean-up command

// Where the tool is looked for first, computed once: the Homebrew, /usr/local,
// desktop-app and OrbStack places.
const std::vector<std::string>& places();

// The first of `candidates` that is an executable file now.
std::optional<std::string> firstTool(const std::vector<std::string>& candidates);

// firstTool(places()), else "docker" on PATH (usually /usr/bin/docker here).
// Looked up on every call, so a tool installed meanwhile is found.
std::optional<std::string> tool();

// "system df --format {{json .}}" within 8 s; nothing without a tool, when it
// fails, times out or is stopped, or when its answer holds no usable line.
std::optional<Leftovers> leftovers(platform::ProcessRunner& runner, std::stop_token stop = {});
std::optional<Leftovers> leftovers(const std::optional<std::string>& tool,
                                   platform::ProcessRunner& runner,
                                   std::chrono::milliseconds timeout = measureTimeout, std::stop_token stop = {});

// "builder prune --force", then (whatever came of it) "image prune --all
// --force", each within 300 s; true only when both succeeded.
bool clear(platform::ProcessRunner& runner);
bool clear(const std::optional<std::string>& tool,
           platform::ProcessRunner& runner,
           std::chrono::milliseconds timeout = clearTimeout);

// The lines of "system df" in JSON form: the last "Images" and "Build Cache"
// lines give the amounts; nothing when no line is a JSON object with string
// "Type" and "Reclaimable".
std::optional<Leftovers> read(std::string_view output);

// "1.2GB" -> 1200000000 (decimal units TB, GB, MB, kB, KB, B); 0 for anything
// without a known unit or a number ("inf" and "nan" are not numbers here).
// Amounts past the 64-bit range stop at its end.
std::int64_t size(std::string_view amount);

// One run of the tool: its standard output (invalid UTF-8 replaced), or
// nothing when it cannot start, exits non-zero, runs past `timeout` or is
// stopped through `stop` (it is then ended).
std::optional<std::string> run(const std::string& tool, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds timeout,
                               platform::ProcessRunner& runner, std::stop_token stop = {});

}  // namespace Docker
