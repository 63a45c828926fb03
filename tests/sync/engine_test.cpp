#include "SyncMachine.h"

#include "sync/SyncCoding.h"
#include "vault/crypto/VaultError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <random>
#include <thread>

namespace {

using namespace sync_test;
using nlohmann::json;
using testing_support::VaultServiceEmulator;

SyncBody preferences(std::map<std::string, SyncJSON> values, double stamp, const std::string& device) {
    return SyncBody::stampedSettings(values, VaultDate{stamp}, device);
}

SyncItem folder(const std::string& path, double stamp, const std::string& device) {
    return SyncItem(SyncJSON(SyncJSON::Object{{"path", path}}), VaultDate{stamp}, device);
}

class SyncEngineTest : public ::testing::Test {
protected:
    // The service's clock moves on by a millisecond at every reading. On the
    // real clock, stores in one millisecond get stamps ahead of the clock (each
    // 1 ms after the one before), and a listing made before the clock reaches
    // them brings them again on the next pass: how often depends on how fast
    // the machine runs, so the counts these tests expect would too.
    SyncEngineTest() {
        service.setClock([this] { return serviceStart + std::chrono::milliseconds(++serviceTicks); });
    }

    std::vector<VaultServiceEmulator::Seen> calls(const std::string& action) const {
        std::vector<VaultServiceEmulator::Seen> out;
        for (auto& seen : service.requests()) {
            if (seen.path == "/api/vault/" + action) out.push_back(seen);
        }
        return out;
    }

    const platform::TimePoint serviceStart = platform::Clock::now();
    std::atomic<long long> serviceTicks{0};
    VaultServiceEmulator service;
    VaultCrypto::SymmetricKey spaceKey = VaultCrypto::SymmetricKey::random();
    Machine a{service, spaceKey};
    Machine b{service, spaceKey};
};

TEST_F(SyncEngineTest, AFirstPassSendsWhatIsHereAndASecondComputerTakesItIn) {
    a.put("preferences", preferences({{"menuBar", false}, {"appearance", "dark"}}, 100, a.device));
    a.put("bytesFreed", SyncBody::counters({{a.device, 4096}}));
    EXPECT_EQ(a.sync(), (SyncOutcome{0, 2, 0}));
    EXPECT_EQ(a.engine->status(), "Synced 2 documents");
    ASSERT_EQ(calls("items").size(), 1u);
    EXPECT_FALSE(json::parse(calls("items")[0].body).contains("since"));

    // The stored rows are sealed records under the documents' fixed ids.
    const auto rows = service.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows.count(SyncID::document("zoru", "preferences")));
    EXPECT_EQ(rows.at(SyncID::document("zoru", "preferences"))["data"].get<std::string>().find("dark"), std::string::npos);

    EXPECT_EQ(b.sync(), (SyncOutcome{2, 0, 2}));
    EXPECT_EQ(b.docs(), a.docs());
    EXPECT_TRUE(b.state->string("cursor").has_value());
    EXPECT_EQ(b.state->string("version.preferences"), "1");
    // What B merged equals the server's copy, so B sends nothing back.
    EXPECT_EQ(b.sync(), (SyncOutcome{0, 0, 0}));
    EXPECT_EQ(b.engine->status(), "Up to date");
}

TEST_F(SyncEngineTest, ConcurrentEditsAndRemovalsConverge) {
    // Stamps of today: tombstones older than 90 days would be pruned.
    const double t = VaultDate::now().seconds;
    a.put("preferences", preferences({{"menuBar", true}}, t + 100, a.device));
    a.put("extraFolders", SyncBody::list({{"k1", folder("~/Code", t + 100, a.device)}, {"k2", folder("~/Old", t + 100, a.device)}}));
    a.sync();
    b.sync();

    // Both edit at once: different settings, an added folder on one and a
    // removed folder on the other, each its own counter.
    a.put("preferences", SyncBody::settings({{"menuBar", SyncStamped(false, VaultDate{t + 200}, a.device)}}));
    a.put("extraFolders", SyncBody::list({{"k1", folder("~/Code", t + 100, a.device)},
                                          {"k2", folder("~/Old", t + 100, a.device)},
                                          {"k3", folder("~/New", t + 210, a.device)}}));
    a.put("bytesFreed", SyncBody::counters({{a.device, 10}}));
    b.put("preferences", SyncBody::settings({{"menuBar", SyncStamped(true, VaultDate{t + 100}, a.device)},
                                             {"appearance", SyncStamped("light", VaultDate{t + 205}, b.device)}}));
    b.put("extraFolders", SyncBody::list({{"k1", folder("~/Code", t + 100, a.device)}, {"k2", SyncItem::tombstone(VaultDate{t + 220}, b.device)}}));
    b.put("bytesFreed", SyncBody::counters({{b.device, 7}}));

    a.sync();
    b.sync();  // pulls A's copies, merges, pushes the merge
    a.sync();  // takes B's merge
    EXPECT_EQ(a.docs(), b.docs());
    EXPECT_EQ(b.sync(), (SyncOutcome{3, 0, 0}));  // B's own rows come back and change nothing
    EXPECT_EQ(a.sync(), (SyncOutcome{0, 0, 0}));
    EXPECT_EQ(b.sync(), (SyncOutcome{0, 0, 0}));

    const SyncBody prefs = *a.get("preferences");
    EXPECT_EQ(prefs.asSettings()->at("menuBar").value, SyncJSON(false));
    EXPECT_EQ(prefs.asSettings()->at("appearance").value, SyncJSON("light"));
    const SyncBody folders = *a.get("extraFolders");
    EXPECT_TRUE(folders.asList()->at("k2").deleted);
    EXPECT_EQ(folders.items().size(), 2u);
    EXPECT_EQ(a.get("bytesFreed")->total(), 17);
}

TEST_F(SyncEngineTest, AConflictPullsMergesAndRetriesOnce) {
    a.put("preferences", preferences({{"menuBar", true}}, 100, a.device));
    a.sync();
    b.sync();
    // A stores a change B has not seen; B's put then carries a stale version.
    a.put("preferences", SyncBody::settings({{"menuBar", SyncStamped(true, VaultDate{100}, a.device)},
                                             {"checkWeekly", SyncStamped(false, VaultDate{300}, a.device)}}));
    a.sync();
    b.put("preferences", SyncBody::settings({{"menuBar", SyncStamped(false, VaultDate{310}, b.device)}}));
    // B's own listing is not asked first by a conflict: make B miss A's row by
    // pushing straight after the service refuses it once.
    service.forceConflicts(1);
    const SyncOutcome outcome = b.sync();
    EXPECT_EQ(outcome.pushed, 1);
    EXPECT_EQ(a.sync().applied, 1);
    EXPECT_EQ(a.docs(), b.docs());
    EXPECT_EQ(a.get("preferences")->asSettings()->size(), 2u);
}

TEST_F(SyncEngineTest, ASecondConflictEndsThePassNamingTheDocument) {
    a.put("history", SyncBody::appendOnly({{"2024-05-01", SyncStamped(SyncJSON(SyncJSON::Object{{"day", "2024-05-01"}}), VaultDate{1}, a.device)}}, 60));
    service.forceConflicts(2);
    std::optional<platform::Error> told;
    a.engine->onError = [&](const platform::Error& error) { told = error; };
    auto outcome = a.engine->sync();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), SyncError::conflictAgain("history").error());
    EXPECT_EQ(a.engine->status(), "history kept changing on another computer. It will sync next time.");
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(*told, outcome.error());
    EXPECT_EQ(a.sync().pushed, 1);  // the next pass goes through
}

TEST_F(SyncEngineTest, NothingChangedMeansOneListingAndNoStore) {
    a.put("preferences", preferences({{"menuBar", true}}, 100, a.device));
    a.sync();
    // The next listing brings back A's own row, which changes nothing.
    EXPECT_EQ(a.sync(), (SyncOutcome{1, 0, 0}));
    const std::size_t before = service.requests().size();
    const std::string cursor = *a.engine->cursor();
    EXPECT_EQ(a.sync(), (SyncOutcome{0, 0, 0}));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().path, "/api/vault/items");
    EXPECT_EQ(json::parse(requests.back().body)["since"], cursor);
}

// Stores within one instant are stamped 1 ms apart, ahead of the service's
// clock; a listing's cursor then stays behind them and they come again on the
// next pass until the clock has passed them. Taken again they change nothing
// and are not sent back.
TEST_F(SyncEngineTest, RowsStampedAheadOfTheServiceClockComeAgainAndChangeNothing) {
    const platform::TimePoint frozen = platform::Clock::now();
    std::atomic<int> secondsLater{0};
    service.setClock([&] { return frozen + std::chrono::seconds(secondsLater.load()); });
    a.put("preferences", preferences({{"menuBar", true}}, 100, a.device));
    a.put("bytesFreed", SyncBody::counters({{a.device, 4}}));
    EXPECT_EQ(a.sync(), (SyncOutcome{0, 2, 0}));
    EXPECT_EQ(b.sync(), (SyncOutcome{2, 0, 2}));
    const std::size_t puts = calls("put").size();

    EXPECT_EQ(b.sync(), (SyncOutcome{2, 0, 0}));
    EXPECT_EQ(b.engine->status(), "Up to date");
    EXPECT_EQ(a.sync(), (SyncOutcome{2, 0, 0}));
    EXPECT_EQ(calls("put").size(), puts);
    EXPECT_EQ(b.docs(), a.docs());
    EXPECT_EQ(b.appliedCount("preferences"), 1);

    // Once the clock has passed the stamps, one more listing brings them and
    // moves the cursor past them.
    secondsLater = 1;
    EXPECT_EQ(b.sync(), (SyncOutcome{2, 0, 0}));
    EXPECT_EQ(b.sync(), (SyncOutcome{0, 0, 0}));
    EXPECT_EQ(calls("put").size(), puts);
}

TEST_F(SyncEngineTest, ARestartGoesOnFromTheStoredCursorWithoutLosingOrRepeating) {
    a.put("preferences", preferences({{"menuBar", true}}, 100, a.device));
    a.put("bytesFreed", SyncBody::counters({{a.device, 1}}));
    a.sync();
    b.sync();
    const std::string cursor = *b.state->string("cursor");
    b.engine.reset();  // B quits

    a.put("bytesFreed", SyncBody::counters({{a.device, 5}}));
    a.sync();

    b.start();
    EXPECT_EQ(b.engine->cursor(), cursor);
    const std::size_t before = calls("put").size();
    EXPECT_EQ(b.sync(), (SyncOutcome{1, 0, 1}));
    EXPECT_EQ(json::parse(calls("items").back().body)["since"], cursor);
    EXPECT_EQ(calls("put").size(), before);  // unchanged documents are not sent again
    EXPECT_EQ(b.get("bytesFreed")->total(), 5);
    EXPECT_EQ(b.appliedCount("bytesFreed"), 2);
    EXPECT_EQ(b.appliedCount("preferences"), 1);
    EXPECT_EQ(b.sync(), (SyncOutcome{0, 0, 0}));
}

TEST_F(SyncEngineTest, ALocalChangeMadeWhileStoppedIsSentAfterTheRestart) {
    a.put("preferences", preferences({{"menuBar", true}}, 100, a.device));
    a.sync();
    a.engine.reset();
    a.put("preferences", preferences({{"menuBar", false}}, 200, a.device));
    a.start();
    const SyncOutcome outcome = a.sync();
    EXPECT_EQ(outcome.pushed, 1);
    EXPECT_EQ(outcome.applied, 0);
    b.sync();
    EXPECT_EQ(b.get("preferences")->asSettings()->at("menuBar").value, SyncJSON(false));
}

TEST_F(SyncEngineTest, ARefusedSessionEndsTheEngineThroughItsErrorCallback) {
    Machine refused(service, spaceKey, "a-token-the-service-no-longer-accepts");
    refused.put("preferences", preferences({{"menuBar", true}}, 100, refused.device));
    std::vector<platform::Error> errors;
    refused.engine->onError = [&](const platform::Error& error) {
        errors.push_back(error);
        auto vault = VaultError::from(error);
        if (vault && vault->kind() == VaultError::Case::server && vault->status() == 401) refused.engine->stop();
    };
    auto outcome = refused.engine->sync();
    ASSERT_FALSE(outcome.ok());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(VaultError::from(errors[0])->status(), 401);
    EXPECT_EQ(refused.engine->status(), "Your vault session has ended. Connect again.");
    EXPECT_TRUE(refused.engine->stopped());
    EXPECT_TRUE(calls("put").empty());  // nothing is pushed after a failed pull

    const std::size_t before = service.requests().size();
    refused.engine->debounce = 0.01;
    refused.engine->changed();
    auto after = refused.engine->sync();
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(*after, SyncOutcome{});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(service.requests().size(), before);
}

TEST_F(SyncEngineTest, ARowThatCannotMergeIsSkippedAndTheRestStillSyncs) {
    a.put("preferences", preferences({{"menuBar", true}}, 100, a.device));
    a.put("bytesFreed", SyncBody::counters({{a.device, 3}}));
    a.sync();
    // B holds a preferences body of the wrong shape.
    b.put("preferences", SyncBody::list({}));
    b.put("extraFolders", SyncBody::list({{"k", folder("~/Code", 1, b.device)}}));
    std::optional<platform::Error> told;
    b.engine->onError = [&](const platform::Error& error) { told = error; };
    auto outcome = b.engine->sync();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), SyncError::kindMismatch("list", "settings").error());
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(b.get("bytesFreed")->total(), 3);          // the other row was applied
    EXPECT_TRUE(service.rows().count(SyncID::document("zoru", "extraFolders")));  // and the other document sent
    // The cursor stays before the refused row and its version is not taken,
    // so once the local body is mended the server's copy comes again and is
    // merged, not overwritten.
    EXPECT_FALSE(b.engine->cursor().has_value());
    EXPECT_FALSE(b.state->string("version.preferences").has_value());
    b.put("preferences", preferences({{"appearance", "dark"}}, 50, b.device));
    auto mended = b.engine->sync();
    ASSERT_TRUE(mended.ok()) << mended.error().message;
    EXPECT_EQ(b.get("preferences")->asSettings()->size(), 2u);
    a.sync();
    EXPECT_EQ(a.get("preferences"), b.get("preferences"));
}

TEST_F(SyncEngineTest, ADocumentThatBreaksItsRuleIsNotSentAndDoesNotHoldBackOthers) {
    const std::string token = "ghp_A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8";
    a.put("bytesFreed", SyncBody::counters({{a.device, 1}}));
    a.put("extraFolders", SyncBody::list({{"k", folder(token, 1, a.device)}}));
    a.put("preferences", preferences({{"menuBar", true}, {"lastScan", 5}}, 1, a.device));
    a.put("history", SyncBody::appendOnly({}, 60));
    auto outcome = a.engine->sync();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error(), SyncError::looksLikeToken("extraFolders", int(token.size())).error());
    const auto rows = service.rows();
    EXPECT_FALSE(rows.count(SyncID::document("zoru", "extraFolders")));
    EXPECT_FALSE(rows.count(SyncID::document("zoru", "preferences")));
    EXPECT_TRUE(rows.count(SyncID::document("zoru", "bytesFreed")));
    EXPECT_TRUE(rows.count(SyncID::document("zoru", "history")));
    for (const auto& [id, row] : rows) EXPECT_EQ(row.dump().find("ghp_"), std::string::npos);
}

TEST_F(SyncEngineTest, PackedSizeLimitIsInclusive) {
    // Random text with spaces (so the token scan passes it), cut to the
    // lengths whose packed document is exactly at and one byte over the limit.
    std::mt19937 random(11);
    std::string text(80000, ' ');
    for (char& c : text) c = char(' ' + random() % 95);
    auto packedSize = [&](std::size_t length) {
        return SyncPack::pack(SyncCoding::encode(preferences({{"appearance", text.substr(0, length)}}, 1, a.device))).size();
    };
    std::size_t low = 0, high = text.size();
    while (low + 1 < high) {
        const std::size_t middle = (low + high) / 2;
        (packedSize(middle) < SyncPack::limit ? low : high) = middle;
    }
    std::optional<std::size_t> exact, over;
    for (std::size_t length = low - 60; length < low + 60 && (!exact || !over); ++length) {
        const std::size_t size = packedSize(length);
        if (size == SyncPack::limit && !exact) exact = length;
        if (size == SyncPack::limit + 1 && !over) over = length;
    }
    ASSERT_TRUE(exact && over) << "no length gives the exact sizes";

    std::optional<SyncBody> local = preferences({{"appearance", text.substr(0, *exact)}}, 1, a.device);
    a.engine->read = [&](const std::string& doc) { return doc == "preferences" ? local : std::nullopt; };
    auto fits = a.engine->sync();
    ASSERT_TRUE(fits.ok()) << fits.error().message;
    EXPECT_EQ(fits->pushed, 1);
    local = preferences({{"appearance", text.substr(0, *over)}}, 1, a.device);
    auto refused = a.engine->sync();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), SyncError::tooBig("preferences", int(SyncPack::limit + 1)).error());
}

TEST_F(SyncEngineTest, RowsOfAnotherDocumentOrSpaceAreSkipped) {
    a.put("preferences", preferences({{"menuBar", true}}, 1, a.device));
    a.sync();
    // The same sealed record placed under another document's id, and a copy
    // in another space: neither may count.
    json row = service.rows().at(SyncID::document("zoru", "preferences"));
    VaultAPI api(service.baseURL(), "zoru", "emulator-token");
    json moved = {{"id", SyncID::document("zoru", "history")}, {"space", "zoru"}, {"data", row["data"]},
                  {"key", row["key"]}, {"type", "record"}, {"version", 0}};
    ASSERT_TRUE(api.call("put", moved).ok());
    json elsewhere = moved;
    elsewhere["id"] = SyncID::document("other", "preferences");
    elsewhere["space"] = "other";
    ASSERT_TRUE(api.call("put", elsewhere).ok());
    const SyncOutcome outcome = b.sync();
    EXPECT_EQ(outcome.pulled, 1);
    EXPECT_FALSE(b.get("history").has_value());
    EXPECT_FALSE(b.state->string("version.history").has_value());
}

// A row whose packed body is larger than any computer sends is left out
// before anything is inflated; one at the limit is taken.
TEST_F(SyncEngineTest, ARowOverThePackedLimitIsLeftOutUnopened) {
    VaultSpace space("zoru", spaceKey, VaultAPI(service.baseURL(), "zoru", "emulator-token"));
    auto storeRow = [&](std::size_t packedSize, int version) {
        const std::string text = SyncCoding::encode(SyncBody::counters({{"mac", 1}}));
        std::string padded = text.substr(0, text.size() - 1) + std::string(packedSize - 5 - text.size(), ' ') + "}";
        std::vector<std::uint8_t> packed = {std::uint8_t(padded.size() >> 24), std::uint8_t(padded.size() >> 16),
                                            std::uint8_t(padded.size() >> 8), std::uint8_t(padded.size()), 0};
        packed.insert(packed.end(), padded.begin(), padded.end());
        VaultRecord record(VaultRecord::Kind::appData, "bytesFreed", std::nullopt);
        record.sync = VaultRecord::SyncPayload{"bytesFreed", "other", VaultDate::now(), false, packed};
        json body = space.lockedBody(record, SyncID::document("zoru", "bytesFreed"), VaultCrypto::SymmetricKey::random());
        body["type"] = "record";
        body["version"] = version;
        ASSERT_TRUE(space.api().call("put", body).ok());
    };
    storeRow(SyncPack::limit + 1, 0);
    EXPECT_EQ(a.sync().pulled, 0);
    EXPECT_FALSE(a.get("bytesFreed").has_value());
    storeRow(SyncPack::limit, 1);
    EXPECT_EQ(a.sync().applied, 1);
    EXPECT_EQ(a.get("bytesFreed")->total(), 1);
}

// Another computer's body is held to this computer's rules: a history sent
// with a cap of 0 keeps this computer's history, and a body that breaks the
// whitelist (a token, a key no rule names) is not taken in.
TEST_F(SyncEngineTest, WhatComesInIsCheckedLikeWhatGoesOut) {
    VaultSpace space("zoru", spaceKey, VaultAPI(service.baseURL(), "zoru", "emulator-token"));
    auto storeRow = [&](const std::string& doc, const SyncBody& body) {
        const auto rows = service.rows();
        const auto held = rows.find(SyncID::document("zoru", doc));
        const long long version = held == rows.end() ? 0 : held->second["version"].get<long long>();
        VaultRecord record(VaultRecord::Kind::appData, doc, std::nullopt);
        record.sync = VaultRecord::SyncPayload{doc, "other", VaultDate::now(), false, SyncPack::pack(SyncCoding::encode(body))};
        json sealed = space.lockedBody(record, SyncID::document("zoru", doc), VaultCrypto::SymmetricKey::random());
        sealed["type"] = "record";
        sealed["version"] = version;
        ASSERT_TRUE(space.api().call("put", sealed).ok());
    };
    auto day = [](const std::string& d, double stamp) {
        return SyncStamped{SyncJSON(SyncJSON::Object{{"day", d}, {"safeToFree", 5}}), VaultDate{stamp}, "other"};
    };
    std::map<std::string, SyncStamped> days;
    for (int i = 1; i <= 3; ++i) days.emplace("2026-01-0" + std::to_string(i), day("2026-01-0" + std::to_string(i), i));
    a.put("history", SyncBody::appendOnly(days, 60));
    a.put("extraFolders", SyncBody::list({{"~/Code", folder("~/Code", 1, a.device)}}));
    a.sync();

    struct Case {
        const char* name;
        std::string doc;
        SyncBody body;
    } cases[] = {
        {"a history with no room", "history", SyncBody::appendOnly({{"2026-02-01", day("2026-02-01", 9)}}, 0)},
        {"a token", "extraFolders",
         SyncBody::list({{"t", folder("ghp_A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8", 9, "other")}})},
        {"a key no rule names", "preferences", preferences({{"menuBar", true}, {"shell", "rm -rf ~"}}, 9, "other")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = a.docs();
        storeRow(c.doc, c.body);
        a.sync();
        if (c.doc == "history") {
            const auto history = a.get("history");
            ASSERT_TRUE(history.has_value());
            const auto* kept = history->asAppendOnly();
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->cap, 60);
            EXPECT_EQ(kept->items.size(), 4u) << "the history here is kept, the new day added";
        } else {
            EXPECT_EQ(a.get(c.doc), before.count(c.doc) ? std::optional(before.at(c.doc)) : std::nullopt);
        }
        // Where this computer has the document, its checked copy replaces the refused one.
        if (const auto here = a.get(c.doc)) {
            EXPECT_EQ(serverDocuments(service, spaceKey).at(c.doc), *here);
        }
    }
}

TEST_F(SyncEngineTest, ADeletionRecordCountsButRemovesNothing) {
    a.put("extraFolders", SyncBody::list({{"k", folder("~/Code", 1, a.device)}}));
    a.sync();
    b.sync();
    ASSERT_TRUE(a.engine->erase("extraFolders").ok());
    EXPECT_FALSE(a.state->string("pushed.extraFolders").has_value());
    EXPECT_EQ(b.sync(), (SyncOutcome{1, 0, 0}));
    EXPECT_EQ(b.state->string("version.extraFolders"), "2");
    EXPECT_TRUE(b.get("extraFolders").has_value());
}

TEST_F(SyncEngineTest, APausedEngineRefusesPassesUntilResumed) {
    std::vector<std::string> told;
    a.engine->onStatus = [&](const std::string& line) { told.push_back(line); };
    const auto reason = SyncEngine::mismatch("a@x.org", " B@Y.org\t");
    ASSERT_TRUE(reason.has_value());
    a.engine->setPausedBecause(reason);
    EXPECT_EQ(a.engine->status(), "Your Ostrel account is a@x.org but your Vault is b@y.org.");
    auto refused = a.engine->sync();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), SyncError::paused(*reason).error());
    EXPECT_TRUE(calls("items").empty());
    a.engine->setPausedBecause(std::nullopt);
    EXPECT_EQ(a.engine->status(), *reason);
    EXPECT_TRUE(a.engine->sync().ok());
    EXPECT_EQ(told.back(), "Up to date");
}

TEST(SyncEngineWords, MismatchTable) {
    const struct {
        std::optional<std::string> account, vault;
        std::optional<std::string> reason;
    } rows[] = {
        {"A@x.org ", "a@X.org", std::nullopt},
        {std::nullopt, "a@x.org", std::nullopt},
        {"  ", "a@x.org", std::nullopt},
        {"a@x.org", "b@x.org", "Your Ostrel account is a@x.org but your Vault is b@x.org."},
    };
    for (const auto& row : rows) EXPECT_EQ(SyncEngine::mismatch(row.account, row.vault), row.reason);
    const std::string id = SyncEngine::newDeviceID();
    EXPECT_TRUE(platform::isUUID(id));
    EXPECT_EQ(id.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(SyncEngine::defaultSyncedWords(1), "Synced 1 document");
    EXPECT_EQ(SyncEngine::defaultSyncedWords(0), "Up to date");
}

// The first pass is held inside its read until two more calls have come and
// gone: both return zeros at once, and exactly one more pass follows, whose
// outcome the first caller receives.
TEST_F(SyncEngineTest, CallsDuringAPassGiveOneMorePassHandedOverToTheFirstCaller) {
    a.put("preferences", preferences({{"menuBar", true}}, 1, a.device));
    std::mutex lock;
    std::condition_variable moved;
    bool entered = false, release = false;
    int reads = 0;
    a.engine->read = [&](const std::string& doc) -> std::optional<SyncBody> {
        std::optional<SyncBody> body = a.get(doc);
        std::unique_lock guard(lock);
        if (doc == "preferences" && ++reads == 1) {
            entered = true;
            moved.notify_all();
            moved.wait(guard, [&] { return release; });
        }
        return body;
    };
    platform::Result<SyncOutcome> first = SyncOutcome{};
    std::thread runner([&] { first = a.engine->sync(); });
    {
        std::unique_lock guard(lock);
        moved.wait(guard, [&] { return entered; });
    }
    a.put("preferences", preferences({{"menuBar", false}}, 2, a.device));
    EXPECT_EQ(a.sync(), SyncOutcome{});
    EXPECT_EQ(a.sync(), SyncOutcome{});
    {
        std::lock_guard guard(lock);
        release = true;
    }
    moved.notify_all();
    runner.join();
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->pushed, 1);  // the second pass sent the newer body
    EXPECT_EQ(calls("items").size(), 2u);
    EXPECT_EQ(calls("put").size(), 2u);
}

TEST_F(SyncEngineTest, TwoThreadsCallingAtOnceNeverOverlapPasses) {
    a.put("bytesFreed", SyncBody::counters({{a.device, 0}}));
    std::atomic<int> inside{0}, most{0};
    a.engine->read = [&](const std::string& doc) {
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {}
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --inside;
        return a.get(doc);
    };
    std::atomic<std::int64_t> counter{0};
    auto hammer = [&] {
        for (int i = 0; i < 40; ++i) {
            a.put("bytesFreed", SyncBody::counters({{a.device, ++counter}}));
            auto outcome = a.engine->sync();
            EXPECT_TRUE(outcome.ok());
        }
    };
    std::thread one(hammer), two(hammer);
    one.join();
    two.join();
    EXPECT_EQ(most.load(), 1);
    a.sync();
    b.sync();
    EXPECT_EQ(b.get("bytesFreed")->total(), 80);
}

TEST_F(SyncEngineTest, ABurstOfChangesGivesOnePassAndStopDropsAPendingOne) {
    a.put("preferences", preferences({{"menuBar", true}}, 1, a.device));
    a.engine->debounce = 0.2;
    std::mutex lock;
    std::condition_variable done;
    int passes = 0;
    a.engine->onStatus = [&](const std::string&) {
        std::lock_guard guard(lock);
        ++passes;
        done.notify_all();
    };
    for (int i = 0; i < 5; ++i) a.engine->changed();
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(10), [&] { return passes == 1; }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(calls("items").size(), 1u);

    a.engine->changed();
    a.engine->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(calls("items").size(), 1u);
    auto after = a.engine->sync();
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(*after, SyncOutcome{});
}

TEST_F(SyncEngineTest, FetchAllAndRestoreMergeWithoutSending) {
    a.put("preferences", preferences({{"menuBar", false}}, 100, a.device));
    a.put("bytesFreed", SyncBody::counters({{a.device, 9}}));
    a.sync();
    b.put("bytesFreed", SyncBody::counters({{b.device, 2}}));
    auto all = b.engine->fetchAll();
    ASSERT_TRUE(all.ok());
    EXPECT_EQ(all->size(), 2u);
    EXPECT_FALSE(b.get("preferences").has_value());  // nothing applied yet
    const std::size_t puts = calls("put").size();
    auto restored = b.engine->restore(*all);
    ASSERT_TRUE(restored.ok());
    EXPECT_EQ(*restored, 2);
    EXPECT_EQ(b.get("bytesFreed")->total(), 11);
    EXPECT_EQ(calls("put").size(), puts);
    // The next pass lists the rows again and sends only what the merge added.
    EXPECT_EQ(b.sync(), (SyncOutcome{2, 1, 0}));
    a.sync();
    EXPECT_EQ(a.get("bytesFreed")->total(), 11);
}

}  // namespace
