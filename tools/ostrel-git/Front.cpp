// The shared pieces of the ostrel-git front end.

#include "Front.h"

#include "tools/output/ToolOutput.h"
#include "versions/store/Git.h"
#include "versions/store/CryptoWarmup.h"
#include "versions/store/GitAPI.h"
#include "versions/store/Interrupt.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>

using nlohmann::json;

void tell(const std::string& text) { say("ostrel: " + text); }

[[noreturn]] void fail(const std::string& sentence) { throw RunFailed{sentence}; }

int finished(int code) {
    // Waits for the warm-up thread, so it is no longer running while the process is being ended
    // below.
    CryptoWarmup::finish();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return code;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return code;
#endif
#endif
    // _Exit flushes no stream and runs no destructors or exit handlers, so whatever is still
    // buffered must be written out here and the work folder removed before it.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    Work::clean();
    // A signal that arrived during the run overrides the code passed in, even when that is 0.
    std::_Exit(Interrupt::exitStatus() ? Interrupt::exitStatus() : code);
}

int ended(const RunFailed& failed) {
    CryptoWarmup::finish();
    // A run stopped by a signal ends as the shell expects of one.
    if (int signalled = Interrupt::exitStatus()) {
        tell("Stopped. Nothing more was saved or sent.");
        // The folder is left for a later run's sweep instead of being removed here.
        Work::abandon();
        return signalled;
    }
    tell(failed.sentence);
    Work::clean();
    return 1;
}

void need(const platform::Status& status) {
    if (!status) fail(status.error().message);
}

void progress(const std::string& text) { tell(text); }

void emit(const json& answer) {
    // nlohmann's object keeps its keys sorted, which the answers promise.
    std::cout << answer.dump(2) << '\n' << std::flush;
}

Author author(const Grant& grant) {
    Author out;
    // A variable that is set wins even when it is empty; the account is consulted only when it is
    // unset.
    if (const char* name = std::getenv("OSTREL_AUTHOR")) {
        out.name = name;
    } else if (const passwd* user = ::getpwuid(::getuid())) {
        std::string full = user->pw_gecos ? user->pw_gecos : "";
        // Keeps the part before the first comma: "Jane Doe,Room 4" gives "Jane Doe". Without a
        // comma, find returns npos and the whole text stays.
        full = full.substr(0, full.find(','));
        out.name = full.empty() ? std::string(user->pw_name) : full;
    }
    const char* email = std::getenv("OSTREL_EMAIL");
    out.email = email ? email : grant.email;
    return out;
}

std::shared_ptr<const VaultGit> openVault(const Run& run) {
    return std::make_shared<VaultGit>(need(VaultGit::open(Grant::system(run.secrets))));
}

json versionOut(const Version& version, std::optional<std::int64_t> added) {
    json out = {{"id", version.id},
                {"short", version.shortID()},
                {"message", version.message},
                {"author", {{"name", version.author.name}, {"email", version.author.email}}},
                {"time", Version::clock(version.time)},
                {"parents", version.parents},
                {"tree", version.tree},
                {"changed", version.delta.changed.size()},
                {"removed", version.delta.removed.size()}};
    // Optional keys are left out when there is no value, not written as null.
    if (version.origin) out["origin"] = *version.origin;
    if (added) out["added"] = *added;
    return out;
}

// A version's delta is against its first parent, so walking the tree of
// first parents from each first version, one set of the paths present at
// the version walked into answers every version in one pass over the deltas:
// a changed path the set lacks is added. Stored versions stay as they are.
std::map<std::string, std::int64_t> addedCounts(const versions::Project& project) {
    std::map<std::string, std::vector<const Version*>> children;
    std::vector<const Version*> firsts;
    for (const auto& [id, version] : project.versions) {
        if (version.parents.empty()) firsts.push_back(&version);
        else children[version.parents.front()].push_back(&version);
    }
    std::map<std::string, std::int64_t> out;
    std::set<std::string> present;
    // Entering a version applies its delta; leaving it takes the delta back.
    struct Step {
        const Version* version;
        bool leaving;
        std::vector<std::string> put, taken;
    };
    // An explicit stack in place of recursion, so a long history can't exhaust the call stack.
    std::vector<Step> steps;
    for (const Version* first : firsts) steps.push_back({first, false, {}, {}});
    while (!steps.empty()) {
        Step step = std::move(steps.back());
        steps.pop_back();
        if (step.leaving) {
            // The reverse order of entering. A path both removed and changed is in put and in
            // taken; erasing first and inserting second leaves it present, as it was before the
            // version.
            for (const auto& path : step.put) present.erase(path);
            for (auto& path : step.taken) present.insert(std::move(path));
            continue;
        }
        const Delta& delta = step.version->delta;
        Step back{step.version, true, {}, {}};
        std::int64_t added = 0;
        // Counted before the removals are applied, so a path the parent had is not counted as
        // added even if the delta also removes it. This agrees with addedCount.
        for (const auto& entry : delta.changed)
            if (!present.count(entry.path)) ++added;
        // Only paths that were really there are noted; otherwise leaving would put back some the
        // parent never had.
        for (const auto& path : delta.removed)
            if (present.erase(path)) back.taken.push_back(path);
        for (const auto& entry : delta.changed)
            if (present.insert(entry.path).second) back.put.push_back(entry.path);
        out[step.version->id] = added;
        // Pushed before the children, so it is popped after all their subtrees. With children B
        // and C of A, the stack holds leave A, B, C: C is entered and left, then B starts from A's
        // paths again, and A is left last.
        steps.push_back(std::move(back));
        if (auto found = children.find(step.version->id); found != children.end())
            for (const Version* child : found->second) steps.push_back({child, false, {}, {}});
    }
    return out;
}

std::optional<std::int64_t> addedCount(const versions::Project& project, const Version& version) {
    // Stays empty for a version without parents, so each of its changed entries counts as added.
    Manifest before;
    if (!version.parents.empty()) {
        auto parent = project.manifest(version.parents.front());
        if (!parent) return std::nullopt;
        before = std::move(*parent);
    }
    std::int64_t added = 0;
    for (const auto& entry : version.delta.changed)
        if (!before.entries.count(entry.path)) ++added;
    return added;
}

const Version* headVersion(const versions::Project& project) {
    if (!project.head.version) return nullptr;
    auto found = project.versions.find(*project.head.version);
    // The pointer leads into the project's own map, so it holds only as long as the project keeps
    // that entry.
    return found == project.versions.end() ? nullptr : &found->second;
}

std::string resolvePath(const std::string& here, const std::string& path) {
    std::filesystem::path full(path);
    if (full.is_relative()) full = std::filesystem::path(here) / full;
    // Purely textual: symbolic links aren't followed and the path needn't exist. "../b/" against
    // "/home/a" becomes "/home/b/", then "/home/b"; the root keeps its slash.
    std::string out = full.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}
