#pragma once
// The app's running settings sync: the one engine over the vault connection's
// space, the app's five documents behind its read and apply callbacks, the
// status sentence the windows show, the pause while the signed-in account and
// the vault belong to different people, giving up the connection when the
// service refuses the app (401), and the one-time restore offer.
//
// Threads: made, started and asked on the app's main thread. The engine calls
// read, apply and status from its own threads; those calls are carried to the
// main thread through Host::post and waited for, since the app's stores and
// AppDocuments are main-thread only. close() (at quit, before the app waits
// for its workers) releases every such wait, so a worker never holds up the
// quit. The tasks handed out by offerTask() and syncTask() block on the
// network: run them on a worker.

#include "language/ZoruSync.h"
#include "sync/AppDocuments.h"
#include "sync/AppRestore.h"
#include "sync/SyncEngine.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class VaultDestination;

namespace ZoruSync {

// Posted on the in-process notification center whenever the status line or
// the missing lists may read differently; the settings window redraws.
inline constexpr const char* changedNote = "ostrelZoruSyncChanged";

class AppSync {
public:
    struct Host {
        // Runs the work on the main thread later; safe from any thread.
        std::function<void(std::function<void()>)> post;
        std::function<bool()> onMainThread;
        // The signed-in account's e-mail; empty: nobody is signed in.
        std::function<std::optional<std::string>()> accountEmail;
        // This computer's sync device id, kept as the account setting "syncDevice".
        std::function<std::optional<std::string>()> loadDevice;
        std::function<void(const std::string&)> saveDevice;
        // The status line or the missing lists changed (main thread).
        std::function<void()> onChanged;
        // Posted on the in-process notification center, from any thread,
        // when someone signs in or out: the pause is decided again. None:
        // only each start decides it.
        const char* accountChanged = nullptr;
    };

    // `defaults` keeps the engine's bookkeeping, the mirrors and the offer
    // mark under "sync.<space>."; `home` is what synced paths are relative to.
    AppSync(AppSyncState& app, platform::Defaults& defaults, std::string home, Host host);
    ~AppSync();
    AppSync(const AppSync&) = delete;
    AppSync& operator=(const AppSync&) = delete;

    // (Re)starts sync over the destination's connected space; none (and no
    // engine) without a destination or a connection. Does not sync yet.
    std::shared_ptr<SyncEngine> start(VaultDestination* destination, std::shared_ptr<SyncTransport> transport = nullptr,
                                      std::shared_ptr<SyncStateStore> state = nullptr,
                                      std::optional<std::string> device = std::nullopt);
    // Ends every wait for the main thread and every later pass: at quit.
    void close();

    // A local edit: a pass after the engine's quiet period.
    void changed();
    // One pass now, on the calling worker; nothing without an engine.
    std::function<void()> syncTask() const;
    void checkIdentity();
    void revoked();
    std::string deviceID();

    bool isConnected() const;
    bool isPaused() const;
    const std::string& status() const { return status_; }
    // The status line of the settings window.
    std::string line() const;
    VaultDestination* destination() const { return destination_; }
    std::vector<std::string> missingFolders() const;
    std::vector<GitProject> missingProjects() const;
    // A missing project is on this computer again: it leaves the list.
    void broughtBack(const GitProject& project);
    std::int64_t freedEverywhere() const;

    // The restore offer. offerTask() (main thread) gives nothing while sync
    // is not running or once this computer has answered; the task (worker)
    // fetches every document without applying any and gives nothing when the
    // fetch fails (the mark stays unset) or when there is nothing to restore
    // (the mark is set and this computer's documents are sent at once).
    struct Offer {
        std::map<std::string, SyncBody> all;
        RestoreSummary summary;
    };
    std::function<std::optional<Offer>()> offerTask() const;
    bool hasOfferedRestore() const;
    void setOfferedRestore();
    // Merges the fetched documents into this computer's and applies them
    // (main thread); how many documents were applied. An error when sync is
    // no longer running or the merge failed: the offer mark is the caller's.
    platform::Result<int> restore(const std::map<std::string, SyncBody>& all);

    // The project folders of an applied scan: the versions projects among
    // them become this computer's; a change asks for a pass.
    void noteProjects(const std::vector<std::string>& folders);

    // What the app hands its windows to tell this sync of local edits and
    // scans (changed() and noteProjects()); main thread. They do nothing
    // before an engine first starts and once close() has come, and stay safe
    // to call after this object is gone.
    Notes notes();

private:
    struct Gate;
    // Runs `work` on the main thread and waits for it; false when close()
    // came first (the work then never runs).
    bool onMain(const std::function<void()>& work) const;
    std::shared_ptr<SyncEngine> engine() const;
    void retire();
    void setStatus(std::string text);

    AppSyncState& app_;
    platform::Defaults& defaults_;
    std::string home_;
    Host host_;
    std::shared_ptr<Gate> gate_;
    VaultDestination* destination_ = nullptr;
    std::shared_ptr<SyncStateStore> state_;
    std::shared_ptr<AppDocuments> docs_;
    mutable std::mutex engineLock_;
    std::shared_ptr<SyncEngine> engine_;
    // Engines replaced or stopped: kept until close(), since one may still be
    // inside a pass that waits for the main thread.
    std::vector<std::shared_ptr<SyncEngine>> retired_;
    std::string status_;
    std::uint64_t accountWatch_ = 0;
    // An engine has started once: from then on the notes reach this sync.
    bool started_ = false;
};

}  // namespace ZoruSync
