#pragma once
// One computer taking part in settings sync, for tests and the benchmark: its
// own device id, its own state store (kept across engine restarts), and its
// documents in memory behind the engine's read and apply callbacks. Engines
// reach the vault service emulator over loopback HTTP like the app does.

#include "sync/SyncCoding.h"
#include "sync/SyncEngine.h"
#include "sync/SyncError.h"
#include "testing/VaultServiceEmulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sync_test {

using Kind = SyncBody::Kind;

// The app's five documents and their rules.
inline SyncWhitelist appWhitelist() {
    return SyncWhitelist{
        "zoru",
        {{"preferences", SyncRule(Kind::settings, std::vector<std::string>{"menuBar", "checkWeekly", "appearance", "lastDestination"})},
         {"extraFolders", SyncRule(Kind::list, std::vector<std::string>{"path"})},
         {"history", SyncRule(Kind::appendOnly, std::vector<std::string>{"day", "safeToFree"}, 60)},
         {"bytesFreed", SyncRule(Kind::counters, std::nullopt)},
         {"gitProjects", SyncRule(Kind::list, std::vector<std::string>{"name", "repo", "path"})}}};
}

class Machine {
public:
    Machine(testing_support::VaultServiceEmulator& service, const VaultCrypto::SymmetricKey& spaceKey,
            std::string token = "emulator-token")
        : service_(service), spaceKey_(spaceKey), token_(std::move(token)) {
        start();
    }

    // A new engine over the same state store and documents: a restart.
    void start() {
        engine.reset();
        VaultSpace space("zoru", spaceKey_,
                         VaultAPI(service_.baseURL(), "zoru", token_, VaultAPI::Timeouts{std::chrono::seconds(10), std::chrono::seconds(10)}));
        engine = std::make_unique<SyncEngine>(std::move(space), device, appWhitelist(), nullptr, state);
        engine->clock = clock;
        engine->read = [this](const std::string& doc) { return get(doc); };
        engine->apply = [this](const std::string& doc, const SyncBody& body) {
            std::lock_guard guard(lock_);
            docs_.insert_or_assign(doc, body);
            applied_[doc] += 1;
        };
    }

    std::optional<SyncBody> get(const std::string& doc) const {
        std::lock_guard guard(lock_);
        auto found = docs_.find(doc);
        if (found == docs_.end()) return std::nullopt;
        return found->second;
    }
    void put(const std::string& doc, SyncBody body) {
        std::lock_guard guard(lock_);
        docs_.insert_or_assign(doc, std::move(body));
    }
    // A new install: no documents and no bookkeeping (the device id stays).
    void reinstall() {
        {
            std::lock_guard guard(lock_);
            docs_.clear();
        }
        state = std::make_shared<SyncMemoryState>();
        start();
    }
    std::map<std::string, SyncBody> docs() const {
        std::lock_guard guard(lock_);
        return docs_;
    }
    int appliedCount(const std::string& doc) const {
        std::lock_guard guard(lock_);
        auto found = applied_.find(doc);
        return found == applied_.end() ? 0 : found->second;
    }

    SyncOutcome sync() {
        auto outcome = engine->sync();
        EXPECT_TRUE(outcome.ok()) << outcome.error().message;
        return outcome.ok() ? *outcome : SyncOutcome{};
    }

    // This computer's clock, for its engine and for the stamps of its edits.
    SyncEngine::Clock clock = [] { return platform::Clock::now(); };
    VaultDate now() const { return VaultDate::from(clock()); }

    const std::string device = SyncEngine::newDeviceID();
    std::shared_ptr<SyncMemoryState> state = std::make_shared<SyncMemoryState>();
    std::unique_ptr<SyncEngine> engine;

private:
    testing_support::VaultServiceEmulator& service_;
    VaultCrypto::SymmetricKey spaceKey_;
    std::string token_;
    mutable std::mutex lock_;
    std::map<std::string, SyncBody> docs_;
    std::map<std::string, int> applied_;
};

// The documents as the service holds them: every row of the space opened,
// unpacked and read (deletion records and rows that do not open left out).
inline std::map<std::string, SyncBody> serverDocuments(const testing_support::VaultServiceEmulator& service,
                                                       const VaultCrypto::SymmetricKey& spaceKey) {
    std::map<std::string, SyncBody> out;
    for (const auto& [id, row] : service.rows()) {
        auto entry = VaultSpace::unlock(row, spaceKey, std::nullopt);
        if (!entry.ok() || !entry->record.sync || entry->record.sync->deleted) continue;
        auto text = SyncPack::unpack(entry->record.sync->body);
        if (!text.ok()) continue;
        auto body = SyncCoding::decode(*text);
        if (body.ok()) out.insert_or_assign(entry->record.sync->doc, std::move(*body));
    }
    return out;
}

}  // namespace sync_test
