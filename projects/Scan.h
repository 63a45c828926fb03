#pragma once
// The one call that turns a set of folders into everything the main window
// shows: the projects with their sizes, clutter and git state, Xcode's shared
// build folder and the big tool caches. Blocks its thread for the whole scan.

#include "projects/Project.h"

#include <cstdint>
#include <functional>
#include <optional>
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

struct Result {
    std::vector<Project> projects;       // in the order found
    std::optional<Clutter> derivedData;  // Xcode's shared build folder
    std::vector<Clutter> caches;         // big tool caches, largest first
    std::vector<std::string> roots;      // as given

    // Space the result could free; unmeasured sizes count as 0.
    std::int64_t clutterSize() const;
};

// Reads one found folder: the project, its git report when it is a
// repository, its worktrees sorted. `now` judges stale branches.
Project readOne(const std::string& folder, platform::TimePoint now);

// The per-folder read the scan runs on its workers; tests put a slower or
// recording one in its place.
using Reader = std::function<Project(const std::string& folder)>;

// Finds (depth 5) and reads every project under `roots`, relates copies,
// measures `derivedData` when given and the tool caches under `home` when
// `caches` is set, then saves the size and large-file caches. Empty `home`:
// the current user's. An empty `read` uses readOne with the present moment.
Result run(const std::vector<std::string>& roots,
           const std::optional<std::string>& derivedData = std::nullopt, bool caches = true,
           const std::string& home = {}, const StepCallback& step = {}, const Reader& read = {});

// For every local repository without a remote, finds another scanned project
// with a remote that holds its newest commits on a remote-tracking branch,
// and records that project's name in backedUpVia and the commits it lacks in
// notSyncedVia. Projects need their git reports already.
void markBackedUpElsewhere(std::vector<Project>& projects);

}  // namespace Scan
