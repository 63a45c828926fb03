#pragma once
// One named space of the user's vault as this app sees it ("zoru" is the
// app's own), with its space key and the service client. It turns the
// service's item rows into unlocked entries and back: a record and its item
// key leave this computer only sealed, files only locked.
//
// A VaultSpace holds nothing but its three constants, so the connection and
// the sync engine share one without locks. Every operation blocks the calling
// thread for its chain of service calls; progress callbacks run on that thread.
//
// Transfers take a stop token: a stop asked during one ends it with a stopped
// result (platform::Result::wasStopped()) and leaves nothing half-done that
// the vault would list or that lands in a folder.
//
// Failures: the VaultError values of the service client pass through
// unchanged; anything that does not open is VaultError::damaged(); a record
// that does not decode fails with the record decoder's error.

#include "platform/Ids.h"
#include "platform/Result.h"
#include "vault/VaultAPI.h"
#include "vault/VaultRecord.h"
#include "vault/VaultUsage.h"
#include "vault/crypto/Keys.h"
#include "vault/crypto/VaultCrypto.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// One unlocked item. A plain value; `key` is the opened item key and never
// prints itself.
struct VaultEntry {
    std::string id;  // lower-case canonical UUID text
    std::string space;
    VaultRecord record;
    std::int64_t size = 0;  // bytes of the stored locked file
    std::string from;
    platform::TimePoint created;
    platform::TimePoint updated;
    std::optional<platform::TimePoint> trashed;  // none while not in the vault's trash
    int version = 1;
    std::optional<VaultPerson> sharedBy;  // this client never fills it
    VaultCrypto::SymmetricKey key;

    bool isFile() const { return record.kind == VaultRecord::Kind::file; }

    // Shows id, space, kind and version; never the key.
    friend void PrintTo(const VaultEntry& entry, std::ostream* out);
};

class VaultSpace {
public:
    using Progress = VaultCrypto::Progress;  // empty: nothing is reported

    VaultSpace(std::string space, VaultCrypto::SymmetricKey key, VaultAPI api);

    const std::string& space() const { return space_; }
    const VaultCrypto::SymmetricKey& key() const { return key_; }
    const VaultAPI& api() const { return api_; }

    // The space's entries, newest `updated` first (ties keep the service's
    // order). Rows that do not open are left out without a report: one bad
    // row never hides the others. Fails only when the "items" call fails.
    platform::Result<std::vector<VaultEntry>> list(bool includeTrash) const;

    // Opens one item row: the item key is `itemKey` when given, else the
    // row's "key" opened under `spaceKey`. Callers give at least one of them.
    static platform::Result<VaultEntry> unlock(const nlohmann::json& row,
                                               const std::optional<VaultCrypto::SymmetricKey>& spaceKey,
                                               const std::optional<VaultCrypto::SymmetricKey>& itemKey);

    // The rest of a row around an already opened record. Never fails: missing
    // or mistyped values take their defaults.
    static VaultEntry entry(const nlohmann::json& row, const std::string& id, VaultRecord record,
                            const VaultCrypto::SymmetricKey& key);

    // ISO 8601 internet date-time with fractional seconds; anything else
    // (absent, a number, whole seconds, unparsable text) is the current time.
    static platform::TimePoint date(const nlohmann::json* value);

    // The five keys the service stores for a record: "id", "space", "data"
    // (the sealed record), "key" (the sealed item key) and "travel".
    nlohmann::json lockedBody(const VaultRecord& record, const std::string& id,
                              const VaultCrypto::SymmetricKey& itemKey) const;

    // Stores a record, new (version 0) or in place of `replacing` (its id,
    // key and version), and returns the stored entry.
    platform::Result<VaultEntry> save(const VaultRecord& record,
                                      const std::optional<VaultEntry>& replacing = std::nullopt) const;

    // Locks a file into a temporary file, stores its row, uploads it and
    // commits it. Progress: locking 0 to 0.3, 0.35 after "put", 0.95 after
    // the upload, 1.0 after "commit". The temporary file never outlives the call.
    // A stop before "commit" leaves the row waiting for an upload, which the
    // vault never lists.
    platform::Result<VaultEntry> saveFile(const std::string& file, const std::optional<std::string>& title,
                                          const std::string& notes, const Progress& progress = {},
                                          std::stop_token stop = {}) const;

    // Stores a file the caller has already locked with `id` and `itemKey`.
    platform::Result<VaultEntry> sendLocked(const std::string& lockedFile, const std::string& id,
                                            const VaultCrypto::SymmetricKey& itemKey, const VaultRecord& record,
                                            const std::string& lockedSHA256, std::stop_token stop = {}) const;

    // Downloads an item's locked file unopened; the caller removes it.
    platform::Result<std::string> fetchLocked(const VaultEntry& entry, std::stop_token stop = {}) const;

    // Restores a file item into `folder` under a free name (VaultFiles::restore).
    platform::Result<std::string> restore(const VaultEntry& entry, const std::string& folder,
                                          const Progress& progress = {}, std::stop_token stop = {}) const;

    platform::Status trash(const VaultEntry& entry) const;    // "trash"
    platform::Status untrash(const VaultEntry& entry) const;  // "restore"
    platform::Status purge(const VaultEntry& entry) const;    // "purge"

    // The account's storage figures from "me".
    platform::Result<VaultUsage> usage() const;

    // Shows the space name and the service, never the key or the token.
    friend void PrintTo(const VaultSpace& space, std::ostream* out);

private:
    platform::Result<VaultEntry> putFile(nlohmann::json body, const std::string& lockedFile,
                                         const nlohmann::json& commitBody, const Progress& progress,
                                         const std::stop_token& stop) const;
    platform::Status idOnly(std::string_view action, const VaultEntry& entry) const;

    std::string space_;
    VaultCrypto::SymmetricKey key_;
    VaultAPI api_;
};
