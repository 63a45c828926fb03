#pragma once
// The app's five synced documents: which they are, how each is built from the
// app's own state before a push, and what a merged document changes in the
// app. The app's state is reached through AppSyncState, so this stays plain
// C++ and a test can hold the whole app in a few fields.
//
// Every body read keeps the stamps of entries whose value did not change, so a
// body read twice with nothing changed in between is identical and the
// engine finds nothing to push. The last body read or applied for each
// document (its mirror) is kept in the engine's state store under
// "mirror.<document>", across launches.
//
// Synced paths come from other computers and are outside input: a folder
// path is only ever used here when it lies inside this computer's home
// folder, and a project's vault name is only ever handed to the versions tool
// after "--", so neither can name a place or an option of its choosing.
//
// Not thread-safe: one AppDocuments is used on one thread (the app's main
// thread, where the engine's read and apply callbacks arrive).

#include "platform/Result.h"
#include "sync/SyncBody.h"
#include "sync/SyncRules.h"
#include "sync/SyncTransport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ZoruSync {

inline constexpr const char* space = "zoru";

// "preferences", "extraFolders", "history", "bytesFreed", "gitProjects" with
// their kinds, allowed names and caps.
const SyncWhitelist& whitelist();

// A versions project as sync carries it between computers.
struct GitProject {
    std::string repo;  // the project's name in the vault, as the versions tool names it
    std::string name;
    std::string path;  // home-relative ("~/...")
    bool operator==(const GitProject&) const = default;
};

// Live items whose value has a string "name" and "path"; repo is the value's
// "repo" when it is a string, else the key. Sorted by name (stable).
std::vector<GitProject> projects(const SyncBody::List& items);

// The project marker ".ostrel/state.json" of a folder: its "project" and
// "name" strings; nothing without a readable marker.
std::optional<GitProject> gitProject(const std::string& folder, const std::string& home);

// The folder on this computer a synced path names, only when it lies inside
// `home` (after "." and ".." are resolved, home itself excluded); otherwise
// an error whose sentence asks the user to choose the place.
platform::Result<std::string> folderInHome(const std::string& synced, const std::string& home);

// The versions tool's arguments that clone `project` into `folder`. The
// vault name comes after "--", so a name beginning with "-" stays a name.
std::vector<std::string> cloneArguments(const GitProject& project, const std::string& folder);

// The folder a missing project is brought back into: inside home and not yet
// there. An error, whose sentence asks the user to choose the place, when the
// synced path leaves home (as written or through a link) or names a hidden or
// start-up folder; nothing when something is already there (no clone is
// needed).
platform::Result<std::optional<std::string>> bringBackFolder(const GitProject& project, const std::string& home);

// The app's side, as the documents see it.
class AppSyncState {
public:
    virtual ~AppSyncState() = default;
    // "menuBar", "checkWeekly" (always), "appearance", "lastDestination"
    // (absolute path) when set.
    virtual std::map<std::string, SyncJSON> preferences() const = 0;
    virtual void setPreference(const std::string& key, const SyncJSON& value) = 0;
    virtual std::vector<std::string> extraFolders() const = 0;  // absolute paths, in order
    virtual void setExtraFolders(const std::vector<std::string>& folders) = 0;
    struct Day {
        std::string day;  // "yyyy-MM-dd"
        std::int64_t safeToFree = 0;
        bool operator==(const Day&) const = default;
    };
    virtual std::vector<Day> history() const = 0;
    virtual void replaceHistory(const std::vector<Day>& days) = 0;
    virtual std::int64_t freed() const = 0;  // this computer's running total
    // After a settings body was applied (even when nothing changed), so the
    // app rereads its switches.
    virtual void preferencesApplied() {}
};

class AppDocuments {
public:
    // `state` may be null (no mirror survives the process). `device` is this
    // computer's sync device id; `now` the engine's clock.
    AppDocuments(AppSyncState& app, SyncStateStore* state, std::string home, std::string device,
                 std::function<VaultDate()> now = &VaultDate::now);

    // The engine's read callback: nothing for a document not in the whitelist.
    std::optional<SyncBody> read(const std::string& name);
    // The engine's apply callback. Unknown names change nothing.
    void apply(const std::string& name, const SyncBody& body);
    // Mirrors, missing lists and the bytes freed elsewhere from the state store.
    void loadMirrors();

    // Versions projects found on this computer (noteProjects); true when they changed.
    bool noteProjects(const std::vector<GitProject>& found);

    const std::vector<std::string>& missingFolders() const { return missingFolders_; }
    const std::vector<GitProject>& missingProjects() const { return missingProjects_; }
    std::int64_t freedElsewhere() const { return freedElsewhere_; }
    std::int64_t freedEverywhere() const;
    const std::map<std::string, SyncBody>& mirrors() const { return mirrors_; }
    // Drops one project from the missing list once it is back.
    void broughtBack(const GitProject& project);

private:
    SyncBody readPreferences() const;
    SyncBody readFolders() const;
    SyncBody readHistory() const;
    SyncBody readFreed() const;
    SyncBody readProjects() const;
    void applyPreferences(const SyncBody& body);
    void applyFolders(const SyncBody& body);
    void applyHistory(const SyncBody& body);
    void keep(const std::string& name, const SyncBody& body);
    const SyncBody* mirror(const std::string& name) const;
    std::vector<GitProject> missing(const SyncBody::List& items) const;

    AppSyncState& app_;
    SyncStateStore* state_;
    std::string home_;
    std::string device_;
    std::function<VaultDate()> now_;
    std::map<std::string, SyncBody> mirrors_;
    std::vector<GitProject> localProjects_;
    std::vector<std::string> missingFolders_;
    std::vector<GitProject> missingProjects_;
    std::int64_t freedElsewhere_ = 0;
};

}  // namespace ZoruSync
