#pragma once
// The sync engine's two seams: the item service (list what changed since a
// cursor, store one item against an expected version) and its bookkeeping (a
// string-to-string store). The app uses the vault service and its preferences
// defaults; tests put the service's emulator or an in-memory reference behind
// the same interfaces.

#include "platform/Defaults.h"
#include "platform/Result.h"
#include "vault/VaultAPI.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Safe to call from several threads at once when the implementation says so;
// the engine calls it from its pass, fetchAll() and erase().
class SyncTransport {
public:
    struct Listing {
        std::vector<nlohmann::json> items;  // item rows, in the service's order
        std::string now;                    // the service's clock, the next cursor
    };

    virtual ~SyncTransport() = default;
    // The rows stored after `since` (every row when there is none).
    virtual platform::Result<Listing> items(const std::optional<std::string>& since) = 0;
    // Stores one item; the service's reply. A stale "version" fails with
    // SyncError::conflict().
    virtual platform::Result<nlohmann::json> put(const nlohmann::json& body) = 0;
};

// An answer that is not what was asked for: a listing without its list of
// rows or its clock text, a store that names no stored item. Such a pass
// fails as after a lost connection ("Couldn't sync just now"), and nothing it
// would have noted moves: above all, the cursor never passes rows that were
// not received.
platform::Error unreadableSyncAnswer();

// Over the vault service's "items" and "put" actions. Holds no state of its
// own: every call is one independent request, so threads may share it.
class VaultSyncTransport final : public SyncTransport {
public:
    explicit VaultSyncTransport(VaultAPI api) : api_(std::move(api)) {}
    const VaultAPI& api() const { return api_; }

    // A reply without a list under "items" or without a "now" text is
    // unreadableSyncAnswer() (a body that is not JSON comes as such a reply);
    // rows that are not objects are left out like any row that cannot be
    // opened. Errors of the call come through unchanged.
    platform::Result<Listing> items(const std::optional<std::string>& since) override;
    // The service's 409 becomes SyncError::conflict(); every other error
    // comes through unchanged (a 401 stays VaultError server 401).
    platform::Result<nlohmann::json> put(const nlohmann::json& body) override;

private:
    VaultAPI api_;
};

class SyncStateStore {
public:
    virtual ~SyncStateStore() = default;
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    // Stores the value, or removes the key when there is none.
    virtual void set(const std::optional<std::string>& value, const std::string& key) = 0;
};

// In memory, for engines that need not survive the process. Thread-safe.
class SyncMemoryState final : public SyncStateStore {
public:
    std::optional<std::string> string(const std::string& key) const override;
    void set(const std::optional<std::string>& value, const std::string& key) override;

private:
    mutable std::mutex lock_;
    std::map<std::string, std::string> kept_;
};

// In a defaults store under "sync." + space + "." + key (with the app's space
// "zoru": "sync.zoru.cursor"). The defaults store is thread-safe; this keeps
// nothing of its own.
class SyncDefaultsState final : public SyncStateStore {
public:
    SyncDefaultsState(platform::Defaults& defaults, const std::string& space)
        : defaults_(defaults), prefix_("sync." + space + ".") {}
    const std::string& prefix() const { return prefix_; }

    std::optional<std::string> string(const std::string& key) const override;
    void set(const std::optional<std::string>& value, const std::string& key) override;

private:
    platform::Defaults& defaults_;
    std::string prefix_;
};
