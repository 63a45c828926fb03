#pragma once
// Keeping the scan result current between scans: the sizes a scan left
// unmeasured, and re-reading the projects an action changed. The slow parts
// run on workers with copies; the merges run on the GUI thread.

#include "projects/Scan.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace Measuring {

inline constexpr std::chrono::milliseconds refreshEvery{1200};

// The unmeasured clutter folders of the projects, in project and clutter
// order (the shared build folder and tool caches are measured by the scan).
std::vector<std::string> foldersToMeasure(const Scan::Outcome& result);
// Sets the size of the first clutter folder at `folder` in every project;
// folders no longer in the result are left alone.
void mergeSize(Scan::Outcome& result, const std::string& folder, std::int64_t size);
// A size that is not the last refreshes the window only when more than 1.2 s
// passed since the last refresh; the last always does.
bool refreshes(bool last, platform::TimePoint lastShown, platform::TimePoint now);

// The old project a changed folder belongs to: the project itself, one it
// lies in, or one with that worktree or clutter folder; first match wins.
std::optional<std::size_t> owner(const std::string& folder, const std::vector<Project>& projects);

struct Reread {
    std::vector<Project> projects;        // fresh readings
    bool derivedDataRead = false;         // the shared build folder was among the folders
    std::optional<Clutter> derivedData;   // its reading (none: gone or empty)
    std::optional<std::vector<Clutter>> caches;  // a fresh search, when a cache was among them
};

// Reads the projects holding `folders` again. Git is asked again when
// `gitChanged`, for a new project, or when a project gained or lost git;
// otherwise the old report stays. Slow: a worker.
Reread reread(const std::vector<std::string>& folders, bool gitChanged, const std::vector<Project>& old,
              const std::string& derivedDataPath, const std::string& home, platform::TimePoint now);

// Puts fresh projects in place of those with the same id (new ones at the
// end), replaces the shared build folder when it was read — an emptied or
// removed folder leaves no entry showing bytes that are gone — and the tool
// caches when searched, then marks copies again.
void merge(Scan::Outcome& result, const Reread& fresh);

}  // namespace Measuring
