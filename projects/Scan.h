#pragma once
// The one call that turns a set of folders into everything the main window
// shows: the projects with their sizes, clutter and git state, Xcode's shared
// build folder and the big tool caches. Blocks its thread for the whole scan,
// unless asked to stop.

#include "projects/Project.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

namespace Scan {

// A project folder was found: its last path component, and how many have
// been found so far (from 1).
struct Found {
    std::string name;
    int count = 0;
    bool operator==(const Found&) const = default;
};
// A project has been read: its name, how many have been read so far (from 1)
// and how many were found.
struct Reading {
    std::string name;
    int done = 0;
    int of = 0;
    bool operator==(const Reading&) const = default;
};
using Step = std::variant<Found, Reading>;
// Called on the scanning thread for Found and on worker threads for Reading,
// possibly several at once: it must be safe to call from any thread.
using StepCallback = std::function<void(const Step&)>;

struct Outcome {
    std::vector<Project> projects;       // in the order found
    std::optional<Clutter> derivedData;  // Xcode's shared build folder
    std::vector<Clutter> caches;         // big tool caches, largest first
    std::vector<std::string> roots;      // as given
    // Asked to stop before it was done: what the fields hold is only part of
    // the answer, so it is neither shown as a scan nor kept anywhere.
    bool stopped = false;

    bool wasStopped() const { return stopped; }
    // Space the result could free; unmeasured sizes count as 0.
    std::int64_t clutterSize() const;
};

// Reads one found folder: the project, its git report when it is a
// repository, its worktrees sorted. `now` judges stale branches.
Project readOne(const std::string& folder, platform::TimePoint now);

// The per-folder read the scan runs on its workers; tests put a slower or
// recording one in its place.
using Reader = std::function<Project(const std::string& folder)>;

struct Options {
    std::vector<std::string> roots{};
    std::optional<std::string> derivedData{};  // measured when given
    bool toolCaches = true;                  // the big tool caches under `home`
    std::string home{};                        // empty: the current user's
    StepCallback step{};
    Reader read{};                             // empty: readOne with the present moment
};

// Finds (depth 5) and reads every project under the roots, relates copies,
// measures the derived-data folder and the tool caches when asked, then saves
// the size and large-file caches and the git facts. `stop` is asked between folders and between
// the steps: once it is requested, the folders not yet begun are skipped and
// the result comes back stopped, with no cache saved.
Outcome run(const Options& options, std::stop_token stop = {});

// For every local repository without a remote, finds another scanned project
// with a remote that holds its newest commits on a remote-tracking branch,
// and records that project's name in backedUpVia and the commits it lacks in
// notSyncedVia. Projects need their git reports already.
void markBackedUpElsewhere(std::vector<Project>& projects);

}  // namespace Scan
