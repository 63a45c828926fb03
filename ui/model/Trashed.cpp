/*
 * Takes a batch of trashed folders out of a scan result held in memory, without touching the disk.
 * apply() standardizes the batch's original paths once, then tests clutter, projects, reports,
 * derived data and caches against that list. The tests go through within(), which compares path
 * text only.
 */
#include "ui/model/Trashed.h"

#include "platform/Files.h"

#include <algorithm>

namespace Trashed {

namespace {

bool within(const std::string& path, const std::string& folder) {
    // The slash check keeps siblings apart: "/a/bc" starts with "/a/b" but does not lie inside it.
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

}  // namespace

bool isGone(const std::string& path, const std::vector<std::string>& gone) {
    // Only `path` is standardized here; the entries of `gone` must already be.
    const std::string p = platform::files::standardize(path);
    return std::any_of(gone.begin(), gone.end(), [&](const std::string& g) { return within(p, g); });
}

void apply(Scan::Outcome& result, std::map<std::string, ImpactReport::Outcome>& reports, const TrashBatch& batch) {
    std::vector<std::string> gone;
    for (const auto& e : batch.entries) gone.push_back(platform::files::standardize(e.original));

    for (auto& project : result.projects) {
        std::int64_t removed = 0;
        auto& clutter = project.clutter;
        clutter.erase(std::remove_if(clutter.begin(), clutter.end(),
                                     [&](const Clutter& c) {
                                         if (!isGone(c.url, gone)) return false;
                                         // Clutter with a negative size counts as zero, so it
                                         // can't make the project grow. remove_if calls this once
                                         // per element, so nothing is subtracted twice.
                                         removed += std::max<std::int64_t>(c.size, 0);
                                         return true;
                                     }),
                      clutter.end());
        // A negative project size stays as it is. A size of 100 that loses clutter of 30 becomes
        // 70, and the result never drops below zero.
        if (project.size >= 0) project.size = std::max<std::int64_t>(0, project.size - removed);
    }
    // A project inside a moved folder went with it.
    auto& projects = result.projects;
    projects.erase(std::remove_if(projects.begin(), projects.end(),
                                  [&](const Project& p) { return isGone(p.url, gone); }),
                   projects.end());

    for (auto it = reports.begin(); it != reports.end();) {
        const std::string id = platform::files::standardize(it->first);
        const bool touched = std::any_of(gone.begin(), gone.end(),
                                         [&](const std::string& g) { return within(id, g) || within(g, id); });
        it = touched ? reports.erase(it) : std::next(it);
    }
    if (result.derivedData && isGone(result.derivedData->url, gone)) result.derivedData.reset();
    auto& caches = result.caches;
    caches.erase(std::remove_if(caches.begin(), caches.end(), [&](const Clutter& c) { return isGone(c.url, gone); }),
                 caches.end());
}

}  // namespace Trashed
