/*
 * Runs a scan in stages: find the folders, read them on the pool, relate the projects to one
 * another, then measure the shared caches. The order matters, because linking a repository to a
 * copy with a remote needs the git reports the reader fills in, and it compares projects across
 * the whole list. A stop request is checked between stages and hands back what has been gathered,
 * marked as stopped, before the caches are saved.
 */
#include "projects/Scan.h"

#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/ThreadPool.h"
#include "projects/GitCheck.h"
#include "projects/GitFacts.h"
#include "projects/LargeFileCache.h"
#include "projects/ProjectDuplicates.h"
#include "projects/ProjectFinder.h"
#include "projects/ProjectReader.h"
#include "projects/SizeCache.h"
#include "projects/ToolCaches.h"
#include "projects/Worktrees.h"

#include <algorithm>
#include <mutex>

namespace Scan {

namespace {

std::vector<std::string> find(const std::vector<std::string>& roots, const std::string& home,
                              const StepCallback& step, const std::stop_token& stop) {
    // Needs no lock: the finder calls the callback on this thread, one folder at a time.
    int count = 0;
    return ProjectFinder::find(
        roots, 5, home,
        [&](const std::string& folder) {
            ++count;
            if (step) step(Found{platform::files::lastComponent(folder), count});
        },
        [&] { return stop.stop_requested(); });
}

// Every folder is read on the pool; slot i holds the i-th folder found, so
// the order of the result never depends on which read finished first. Reads
// not begun when a stop is asked for are skipped; those under way finish.
std::vector<Project> readAll(const std::vector<std::string>& folders, const Reader& read,
                             const StepCallback& step, const std::stop_token& stop) {
    // Sized before the workers start, so each can assign its own index without the vector moving.
    // A read skipped by a stop leaves a default Project in its slot.
    std::vector<Project> slots(folders.size());
    std::mutex lock;
    int done = 0;
    int of = static_cast<int>(folders.size());
    platform::parallelFor(folders.size(), [&](std::size_t i) {
        if (stop.stop_requested()) return;
        Project project = read(folders[i]);
        // Taken before the project is moved into its slot, because the step below still needs it.
        std::string name = project.name();
        int now;
        {
            std::lock_guard guard(lock);
            slots[i] = std::move(project);
            // Numbered under the lock, so no two reads share a number. The callback runs after the
            // lock is released, so a slow one does not hold up other workers, but step 3 may then
            // be delivered before step 2.
            now = ++done;
        }
        if (step) step(Reading{name, now, of});
    });
    return slots;
}

Outcome stopped(Outcome partial) {
    partial.stopped = true;
    return partial;
}

// The match found for a candidate: the holding project's name and the number of commits it lacks,
// later copied into backedUpVia and notSyncedVia.
struct Holder {
    std::string name;
    int missing = 0;
};

// Whether the holder's remote-tracking branches cannot hold any of the
// candidate's commits: every commit descends from roots of its own, the same
// in every copy of a plain history, so a holder whose remote-tracking
// branches share no root with the candidate's HEAD holds none of its commits.
bool surelyUnrelated(const std::optional<GitFacts::History>& candidate,
                     const std::optional<GitFacts::History>& holder) {
    // An absent or non-plain history proves nothing, so the answer is false and the holder stays
    // in the running.
    if (!candidate || !holder || !candidate->plain || !holder->plain) return false;
    // One shared root is enough to keep the holder: candidate roots {a, b} against remote roots
    // {b, c} give false at b. The binary search relies on remoteRoots being sorted.
    for (const auto& root : candidate->roots)
        if (std::binary_search(holder->remoteRoots.begin(), holder->remoteRoots.end(), root)) return false;
    return true;
}

// The first holder, in list order, whose remote-tracking branches hold the
// candidate's newest commits.
std::optional<Holder> holderOf(const Project& candidate, const std::vector<const Project*>& holders,
                               const std::vector<std::optional<GitFacts::History>>& histories) {
    const auto history = GitFacts::history(candidate.url);
    std::vector<const Project*> possible;
    // Entry h of histories must belong to entry h of holders. A project is never matched with its
    // own folder.
    for (std::size_t h = 0; h < holders.size(); ++h)
        if (holders[h]->url != candidate.url && !surelyUnrelated(history, histories[h])) possible.push_back(holders[h]);
    if (possible.empty()) return std::nullopt;
    auto newest = GitFacts::newest(candidate.url);
    if (newest.empty()) return std::nullopt;
    for (const Project* holder : possible)
        if (auto missing = GitFacts::commitsMissing(newest, holder->url)) return Holder{holder->name(), *missing};
    return std::nullopt;
}

}  // namespace

std::int64_t Outcome::clutterSize() const {
    // Negative sizes are raised to 0 so they cannot eat into the total: derived data of 500 with
    // caches of 200 and -1 adds 700.
    std::int64_t total = 0;
    for (const auto& project : projects) total += project.clutterSize();
    if (derivedData) total += std::max<std::int64_t>(derivedData->size, 0);
    for (const auto& cache : caches) total += std::max<std::int64_t>(cache.size, 0);
    return total;
}

Project readOne(const std::string& folder, platform::TimePoint now) {
    Project project = ProjectReader::read(folder);
    if (project.hasGit) project.git = GitFacts::report(project.url, now);
    Worktrees::sort(project);
    return project;
}

Outcome run(const Options& options, std::stop_token stop) {
    const std::string home = options.home.empty() ? platform::places::home() : options.home;
    // The default reader takes the time anew for each folder, not once for the whole scan.
    Reader reader = options.read ? options.read
                                 : [](const std::string& folder) { return readOne(folder, platform::Clock::now()); };
    Outcome result;
    result.roots = options.roots;
    const auto folders = find(options.roots, home, options.step, stop);
    if (stop.stop_requested()) return stopped(std::move(result));
    result.projects = readAll(folders, reader, options.step, stop);
    if (stop.stop_requested()) return stopped(std::move(result));
    markBackedUpElsewhere(result.projects);
    ProjectDuplicates::mark(result.projects);
    if (options.derivedData) result.derivedData = ProjectReader::derivedData(*options.derivedData);
    if (stop.stop_requested()) return stopped(std::move(result));
    if (options.toolCaches) result.caches = ToolCaches::find(home);
    if (stop.stop_requested()) return stopped(std::move(result));
    // Only a scan that passed the last stop check gets here; a stop requested during the saves no
    // longer changes the result.
    SizeCache::save();
    LargeFileCache::save();
    GitFacts::save();
    return result;
}

void markBackedUpElsewhere(std::vector<Project>& projects) {
    // Points into projects, so that vector must not grow or be reordered while these pointers are
    // in use.
    std::vector<const Project*> holders;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const auto& git = projects[i].git;
        if (git && git->hasRemote()) holders.push_back(&projects[i]);
        if (projects[i].hasGit && git && !git->hasRemote() && git->commitCount > 0) candidates.push_back(i);
    }
    if (candidates.empty()) return;
    // Worked out once and shared by the candidates: 3 holders and 4 candidates need 3 holder
    // histories, not 12.
    const auto histories = platform::parallelMap<std::optional<GitFacts::History>>(
        holders.size(), [&](std::size_t h) { return GitFacts::history(holders[h]->url); });
    auto found = platform::parallelMap<std::optional<Holder>>(
        candidates.size(), [&](std::size_t c) { return holderOf(projects[candidates[c]], holders, histories); });
    // Written back on the calling thread after the parallel part has ended, since the workers read
    // the same projects through holders.
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (!found[c]) continue;
        projects[candidates[c]].backedUpVia = found[c]->name;
        projects[candidates[c]].notSyncedVia = found[c]->missing;
    }
}

}  // namespace Scan
