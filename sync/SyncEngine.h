#pragma once
// Keeps a fixed set of named documents equal on all of the user's computers.
// Each document is one item of the app's vault space (an appData record whose
// sync payload carries the packed body, sealed here with a fresh item key)
// under an id fixed by its name. The engine knows nothing of what documents
// mean: the app gives it `read` (the local body of a document) and `apply`
// (take a merged body in), and hears back through `onStatus` and `onError`.
//
// One pass pulls (the rows changed since the stored cursor, opened, checked,
// merged with the local body and applied when that changes something), then
// pushes (every document whose body differs from what was last known to be
// on the server, stored against the version last seen; a version conflict
// pulls again and retries once). changed() runs a pass after a quiet period.
//
// Threads: sync(), fetchAll(), restore() and erase() block the calling thread
// and call the callbacks synchronously on it; the debounced pass runs on the
// engine's own timer thread. Two passes never overlap: a sync() that arrives
// during a pass returns zeros at once and one more pass follows the running
// one, handed over without a gap. Set the callbacks, the clock and `debounce`
// before the first pass; they are not guarded.
//
// A pass that fails leaves the error's sentence in status(), calls onError
// and returns the error. A document that cannot be merged or sent (a local
// body of the wrong kind, a key off the list, a token, too big) is skipped
// with its error recorded, and the other documents still sync; the pass then
// ends with the first such error. A 401 from the service comes as
// VaultError server 401: the app's onError ends the engine with stop().

#include "platform/Ids.h"
#include "platform/Result.h"
#include "sync/SyncBody.h"
#include "sync/SyncRules.h"
#include "sync/SyncTransport.h"
#include "vault/VaultSpace.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct SyncOutcome {
    int pulled = 0;   // rows read and accepted, deletion records included
    int pushed = 0;   // documents stored on the server
    int applied = 0;  // documents handed to apply
    bool operator==(const SyncOutcome&) const = default;
};

class SyncEngine {
public:
    using Read = std::function<std::optional<SyncBody>(const std::string& doc)>;
    using Apply = std::function<void(const std::string& doc, const SyncBody& body)>;
    using Clock = std::function<platform::TimePoint()>;

    // The allowance given to stamps from the future in every body that
    // arrives from the server, in seconds.
    static constexpr double futureAllowance = 600;

    // Without a transport the engine talks to the space's vault service;
    // without a state store it keeps its bookkeeping in memory. Reads the
    // stored cursor, versions and fingerprints; makes no network call.
    SyncEngine(VaultSpace space, std::string device, SyncWhitelist whitelist,
               std::shared_ptr<SyncTransport> transport = nullptr, std::shared_ptr<SyncStateStore> state = nullptr);
    // Stops the engine and waits for a debounced pass under way.
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    double debounce = 3.0;  // seconds between changed() and its pass; negative counts as 0
    Clock clock = [] { return platform::Clock::now(); };
    Read read = [](const std::string&) { return std::optional<SyncBody>(); };
    Apply apply = [](const std::string&, const SyncBody&) {};
    std::function<void(const std::string&)> onStatus;
    std::function<void(const platform::Error&)> onError;
    // The status after a successful pass, from pushed + applied.
    std::function<std::string(int)> syncedWords = defaultSyncedWords;

    const VaultSpace& space() const { return space_; }
    const std::string& device() const { return device_; }
    const SyncWhitelist& whitelist() const { return whitelist_; }

    // "Not synced yet" until the first pass ends or a pause begins.
    std::string status() const;
    // While set, passes are refused with SyncError::paused(reason); setting a
    // reason shows it as the status at once (onStatus on this thread).
    void setPausedBecause(std::optional<std::string> reason);
    std::optional<std::string> pausedBecause() const;

    // A pass after the quiet period; a burst of calls gives one pass.
    void changed();
    // For good: no pass starts afterwards, a pending one is dropped.
    void stop();
    bool stopped() const;

    platform::Result<SyncOutcome> sync();
    // Every document on the server, nothing applied and nothing noted: the
    // next pass still lists these rows and merges them before it sends.
    platform::Result<std::map<std::string, SyncBody>> fetchAll();
    // Merges the given bodies into the local ones and applies what differs;
    // how many documents were applied. Sends nothing.
    platform::Result<int> restore(const std::map<std::string, SyncBody>& bodies);
    // Stores a deletion record for the document (no retry on a conflict).
    platform::Status erase(const std::string& doc);

    // The cursor this engine would list from next (the service's clock text).
    std::optional<std::string> cursor() const;

    static std::string defaultSyncedWords(int count);
    // A new random UUID as lower-case text.
    static std::string newDeviceID();
    // The pause reason when the signed-in account and the vault name
    // different people (compared trimmed of spaces and tabs, lower-cased).
    static std::optional<std::string> mismatch(const std::optional<std::string>& account,
                                               const std::optional<std::string>& vault);

private:
    struct Opened {
        std::string doc;
        std::optional<SyncBody> body;  // none for a deletion record or a refused body
        int version = 0;
        bool refused = false;  // the body broke this computer's rules
    };
    using Skipped = std::vector<platform::Error>;

    platform::Status pass(SyncOutcome& outcome);
    // `now`: the service's time of the pass's last listing (the merge time).
    platform::Status pull(SyncOutcome& outcome, Skipped& skipped, VaultDate& now);
    platform::Status push(SyncOutcome& outcome, Skipped& skipped, VaultDate& now);
    std::optional<SyncBody> clampedLocal(const std::string& doc, VaultDate now, SyncOutcome& outcome);
    platform::Status put(const std::string& doc, const SyncBody& body);
    platform::Status store(const std::string& doc, VaultRecord::SyncPayload payload);
    std::vector<Opened> unlock(const std::vector<nlohmann::json>& rows, VaultDate now) const;
    std::optional<Opened> open(const nlohmann::json& row, VaultDate now) const;
    VaultDate mergeTime(const std::string& now) const;
    void setStatus(const std::string& text);
    void noteVersion(const std::string& doc, int version);
    void notePushed(const std::string& doc, const std::optional<std::string>& fingerprint);
    void noteCursor(const std::string& cursor);
    static std::string words(const platform::Error& error);
    void timerLoop();

    const VaultSpace space_;
    const std::string device_;
    const SyncWhitelist whitelist_;
    const std::shared_ptr<SyncTransport> transport_;
    const std::shared_ptr<SyncStateStore> state_;

    // Bookkeeping: changed inside passes, fetchAll() and erase().
    mutable std::mutex bookLock_;
    std::map<std::string, int> versions_;
    std::map<std::string, std::string> pushed_;
    std::optional<std::string> cursor_;

    // Pass and timer state.
    mutable std::mutex flagLock_;
    std::condition_variable wake_;
    std::string status_ = "Not synced yet";
    std::optional<std::string> pausedBecause_;
    bool running_ = false;
    bool again_ = false;
    bool stopped_ = false;
    bool quitting_ = false;
    std::optional<std::chrono::steady_clock::time_point> due_;
    std::thread timer_;
};
