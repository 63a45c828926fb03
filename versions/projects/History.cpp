// Status, history and names of versions: questions answered from what the
// load brought in, without asking the vault.

#include "versions/projects/Project.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "versions/store/Failure.h"

#include <algorithm>
#include <deque>
#include <future>
#include <system_error>

namespace versions {

namespace {

// Answers from head, names and versions in memory how the folder differs from its version, which
// versions led to one, and which id a piece of text means. status and openWithStatus both get a
// base manifest and a scan and give them to compared; openWithStatus runs the scan on its own
// thread while the project loads. resolve turns text into an id for history here and for restoring
// and tagging elsewhere.
platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

using platform::text::lowerASCII;

}  // namespace

// Before the first save this is an empty manifest rather than a failure, so every scanned file
// counts as added.
platform::Result<Manifest> Project::headManifest() const {
    if (!head.version) return Manifest{};
    return manifest(*head.version);
}

// A path in `changing` takes its base entry, so it can't show up as a difference: if base has
// a.txt with content A, now gets A too, whatever the scan found. A path that base lacks stays as
// the scan left it.
Project::Status Project::compared(Manifest base, Manifest now, std::vector<std::string> changing) {
    for (const std::string& path : changing)
        if (auto kept = base.entries.find(path); kept != base.entries.end()) now.entries[path] = kept->second;
    // Worked out after those entries are put back and before both manifests are moved into the
    // Status.
    Delta delta = now.delta(base);
    return Status{std::move(base), std::move(now), std::move(delta), std::move(changing)};
}

platform::Result<Project::Status> Project::status(ScanFor purpose) {
    auto base = headManifest();
    if (!base) return base.error();
    std::vector<std::string> changing;
    auto now = scan({}, &changing, purpose);
    if (!now) return now.error();
    return compared(std::move(*base), std::move(*now), std::move(changing));
}

platform::Result<Project::Opened> Project::openWithStatus(const std::string& folder,
                                                          std::shared_ptr<const VaultGit> vault, ScanFor purpose,
                                                          const ProgressText& progress) {
    // The scan's thread has its own store object and touches nothing the load
    // does but the store's files, which both only add to, whole. On every way
    // out the future's end waits for the scan.
    struct Scanned {
        // The scan gives its list of changing paths through a pointer, so both results travel
        // together in the future's value.
        platform::Result<Manifest> now;
        std::vector<std::string> changing;
    };
    std::future<Scanned> scanning;
    auto opened = open(folder, std::move(vault), progress, [&](const std::string& standard, const std::string& label) {
        const std::string pieces = platform::files::join(platform::files::join(cacheRoot(), label), "chunks");
        // Everything is captured by value, because the thread may still be running when the
        // callback and its arguments are gone.
        auto scanOne = [standard, purpose, store = ChunkStore(pieces)] {
            Scanned out{Manifest{}, {}};
            out.now = scanFolder(standard, store, {}, {}, &out.changing, purpose);
            return out;
        };
        try {
            // The async policy is given outright: with the default one the scan could be put off
            // until get(), and nothing would run beside the load.
            scanning = std::async(std::launch::async, std::move(scanOne));
        } catch (const std::system_error&) {
            // No thread to be had: the scan runs once the project is open.
        }
    });
    if (!opened) return opened.error();
    auto base = opened->headManifest();
    if (!base) return base.error();
    std::vector<std::string> changing;
    platform::Result<Manifest> now = Manifest{};
    // valid() is false if no scan was started, and the opened project then scans here. Otherwise
    // get() waits for the thread and rethrows what it threw.
    if (scanning.valid()) {
        Scanned scanned = scanning.get();
        now = std::move(scanned.now);
        changing = std::move(scanned.changing);
    } else {
        now = opened->scan({}, &changing, purpose);
    }
    if (!now) return now.error();
    Status status = compared(std::move(*base), std::move(*now), std::move(changing));
    return Opened{std::move(*opened), std::move(status)};
}

// With `all`, every version held is returned and `from` isn't looked at. Otherwise the answer is
// the start and its ancestors, and a project without a saved version gives an empty list, not a
// failure.
platform::Result<std::vector<Version>> Project::history(const std::optional<std::string>& from, bool all) const {
    std::vector<Version> answer;
    if (all) {
        for (const auto& [id, version] : versions) answer.push_back(version);
    } else {
        std::optional<std::string> start = head.version;
        if (from) {
            auto resolved = resolve(*from);
            if (!resolved) return resolved.error();
            start = *resolved;
        }
        if (!start) return answer;
        std::deque<std::string> queue{*start};
        // Merges reach an ancestor by several ways: if D has parents B and C, and both have parent
        // A, A is queued twice but listed once.
        std::set<std::string> seen;
        while (!queue.empty()) {
            std::string id = std::move(queue.front());
            queue.pop_front();
            if (!seen.insert(id).second) continue;
            auto found = versions.find(id);
            // A parent that isn't held here is passed over, and the walk ends on that side.
            if (found == versions.end()) continue;
            answer.push_back(found->second);
            for (const auto& parent : found->second.parents) queue.push_back(parent);
        }
    }
    // The walk's own order is dropped for newest first, with the id settling equal times so that
    // the order is the same on each call. Time decides, not ancestry: a child stamped 90 comes
    // after its parent stamped 100.
    std::stable_sort(answer.begin(), answer.end(), [](const Version& a, const Version& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.id < b.id;
    });
    return answer;
}

// Names are tried before ids, branches first, so a branch called "abc" hides a version whose id
// begins that way. Names must match in case; only the id search lowers what was typed.
platform::Result<std::string> Project::resolve(std::string_view name) const {
    const std::string typed(name);
    if (auto branch = names.branches.find(typed); branch != names.branches.end()) return branch->second;
    if (auto tag = names.tags.find(typed); tag != names.tags.end()) return tag->second;
    if ((typed == "HEAD" || typed == "head") && head.version) return *head.version;
    const std::string prefix = lowerASCII(typed);
    std::vector<std::string> matches;
    versions.forEachID([&](std::string_view id) {
        // substr stops at the end of a shorter id, so a longer prefix simply doesn't match. Typing
        // "3F" finds the ids that begin with "3f".
        if (id.substr(0, prefix.size()) == prefix) matches.emplace_back(id);
    });
    std::sort(matches.begin(), matches.end());
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1)
        return failure(typed + " could be " + std::to_string(matches.size()) + " versions. Give more of the id.");
    return failure("No branch, tag or version called " + typed + ".");
}

}  // namespace versions
