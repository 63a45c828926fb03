/*
 * Finds the clutter folders that still lack a size, fits late sizes into the scan result, and
 * reads changed projects again. Sizes are matched by exact path text, so a path from
 * foldersToMeasure must reach mergeSize unchanged. reread uses owner to turn changed folders into
 * whole projects and collects the readings in a Reread without touching the old list; merge then
 * writes that into the result.
 */
#include "ui/model/Measuring.h"

#include "platform/Files.h"
#include "projects/GitFacts.h"
#include "projects/ProjectDuplicates.h"
#include "projects/ProjectReader.h"
#include "projects/ToolCaches.h"
#include "projects/Worktrees.h"

#include <algorithm>
#include <set>

namespace Measuring {

namespace files = platform::files;

std::vector<std::string> foldersToMeasure(const Scan::Outcome& result) {
    std::vector<std::string> out;
    for (const auto& p : result.projects) {
        for (const auto& c : p.clutter) {
            if (!c.isMeasured()) out.push_back(c.url);
        }
    }
    return out;
}

void mergeSize(Scan::Outcome& result, const std::string& folder, std::int64_t size) {
    for (auto& p : result.projects) {
        for (auto& c : p.clutter) {
            if (c.url == folder) {
                c.size = size;
                break;
            }
        }
    }
}

bool refreshes(bool last, platform::TimePoint lastShown, platform::TimePoint now) {
    return last || now - lastShown > refreshEvery;
}

std::optional<std::size_t> owner(const std::string& folder, const std::vector<Project>& projects) {
    const std::string f = files::standardize(folder);
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const Project& p = projects[i];
        const std::string root = files::standardize(p.url);
        // The added slash stops /a/app from claiming /a/app2. When projects nest, the one listed
        // first wins, even if a later one is the closer match.
        if (f == root || f.rfind(root + "/", 0) == 0) return i;
        for (const auto& w : p.worktrees) {
            if (files::standardize(w) == f) return i;
        }
        for (const auto& c : p.clutter) {
            if (files::standardize(c.url) == f) return i;
        }
    }
    return std::nullopt;
}

Reread reread(const std::vector<std::string>& folders, bool gitChanged, const std::vector<Project>& old,
              const std::string& derivedDataPath, const std::string& home, platform::TimePoint now) {
    Reread out;
    bool cachesChanged = false;
    std::set<std::string> read;
    for (const auto& folder : folders) {
        if (folder == derivedDataPath) {
            out.derivedDataRead = true;
            out.derivedData = ProjectReader::derivedData(folder);
            continue;
        }
        if (ToolCaches::isCache(folder, home)) {
            cachesChanged = true;
            continue;
        }
        const auto index = owner(folder, old);
        const Project* before = index ? &old[*index] : nullptr;
        const std::string target = before ? before->url : folder;
        // Several changed folders can share one project: /a/app/build and /a/app/dist both lead to
        // /a/app, which is read once.
        if (!read.insert(target).second) continue;
        Project fresh = ProjectReader::read(target);
        // A project that lost git also enters this branch, but no report is requested and the old
        // one is not carried over.
        if (gitChanged || !before || before->hasGit != fresh.hasGit) {
            if (fresh.hasGit) fresh.git = GitFacts::report(target, now);
        } else {
            fresh.git = before->git;
        }
        if (before) {
            // These two values are not worked out here, so they are carried over; otherwise merge,
            // which replaces the whole entry, would lose them.
            fresh.backedUpVia = before->backedUpVia;
            fresh.notSyncedVia = before->notSyncedVia;
        }
        Worktrees::sort(fresh);
        out.projects.push_back(std::move(fresh));
    }
    // One search covers all the caches, however many of them changed.
    if (cachesChanged) out.caches = ToolCaches::find(home);
    return out;
}

void merge(Scan::Outcome& result, const Reread& fresh) {
    for (const auto& p : fresh.projects) {
        auto it = std::find_if(result.projects.begin(), result.projects.end(), [&](const Project& q) { return q.id() == p.id(); });
        if (it != result.projects.end()) {
            *it = p;
        } else {
            result.projects.push_back(p);
        }
    }
    if (fresh.derivedDataRead) result.derivedData = fresh.derivedData;
    // Without a value no search was made and the old list stays; an empty list is a real answer
    // and clears it.
    if (fresh.caches) result.caches = *fresh.caches;
    // Marks the whole list, because one replaced or added project can change whether another
    // counts as a copy.
    ProjectDuplicates::mark(result.projects);
}

}  // namespace Measuring
