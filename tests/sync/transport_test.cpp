#include "sync/SyncError.h"
#include "sync/SyncTransport.h"

#include "platform/Defaults.h"
#include "platform/Ids.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/crypto/VaultError.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using testing_support::VaultServiceEmulator;

class SyncTransportTest : public ::testing::Test {
protected:
    json row(const std::string& id, int version) const {
        return json{{"id", id}, {"space", "zoru"}, {"data", "sealed"}, {"key", "sealed-key"}, {"type", "record"}, {"version", version}};
    }
    json stored(const platform::Result<json>& reply) const {
        EXPECT_TRUE(reply.ok()) << (reply.ok() ? "" : reply.error().message);
        return reply.ok() ? reply->at("item") : json();
    }

    VaultServiceEmulator service;
    VaultSyncTransport transport{VaultAPI(service.baseURL(), "zoru", "emulator-token")};
    const std::string id = "0ea4d1e5-c0e7-441a-80df-1b8c565d16cc";
};

TEST_F(SyncTransportTest, ListingSendsTheCursorOnlyWhenThereIsOne) {
    ASSERT_TRUE(transport.items(std::nullopt).ok());
    EXPECT_FALSE(json::parse(service.lastRequest("/api/vault/items")->body).contains("since"));
    ASSERT_TRUE(transport.items("2024-05-01T12:30:00.250Z").ok());
    EXPECT_EQ(json::parse(service.lastRequest("/api/vault/items")->body)["since"], "2024-05-01T12:30:00.250Z");
}

TEST_F(SyncTransportTest, AStaleVersionIsAConflictAndOtherErrorsPassThrough) {
    stored(transport.put(row(id, 0)));
    auto stale = transport.put(row(id, 0));
    ASSERT_FALSE(stale.ok());
    EXPECT_TRUE(SyncError::is(stale.error(), SyncError::Case::conflict));
    for (int status : {404, 503}) {
        service.answerNext("put", status, R"({"error": "Not now."})");
        auto other = transport.put(row(id, 1));
        ASSERT_FALSE(other.ok());
        auto vault = VaultError::from(other.error());
        ASSERT_TRUE(vault.has_value());
        EXPECT_EQ(vault->status(), status);
    }
}

// Taken as an empty listing at this computer's time, such an answer moved
// the cursor past rows that were never received.
TEST_F(SyncTransportTest, AReplyWithoutRowsOrClockIsNoListing) {
    const struct {
        const char* name;
        const char* body;
    } rows[] = {
        {"not JSON", "<html>busy</html>"},
        {"rows of another shape", R"({"items": "none", "now": "2024-05-01T12:30:00.250Z"})"},
        {"no rows", R"({"now": "2024-05-01T12:30:00.250Z"})"},
        {"no clock", R"({"items": []})"},
        {"a clock that is not text", R"({"items": [], "now": 1714566600})"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.answerNext("items", 200, row.body);
        auto listing = transport.items("2024-05-01T12:00:00.000Z");
        ASSERT_FALSE(listing.ok());
        EXPECT_EQ(listing.error(), unreadableSyncAnswer());
    }
}

TEST_F(SyncTransportTest, RowsThatAreNotObjectsAreLeftOutAndTheOthersKept) {
    service.answerNext("items", 200, R"({"items": [{"id": "x"}, 5, "row", {"id": "y"}], "now": "2024-05-01T12:30:00.250Z"})");
    auto listing = transport.items(std::nullopt);
    ASSERT_TRUE(listing.ok());
    ASSERT_EQ(listing->items.size(), 2u);
    EXPECT_EQ(listing->items[1]["id"], "y");
    EXPECT_EQ(listing->now, "2024-05-01T12:30:00.250Z");
}

TEST_F(SyncTransportTest, NewRowsTakeAnyVersionAndKeepTheirCreationTime) {
    const json first = stored(transport.put(row(id, 5)));
    EXPECT_EQ(first["version"], 6);
    EXPECT_FALSE(transport.put(row(id, 5)).ok());
    const json second = stored(transport.put(row(id, 6)));
    EXPECT_EQ(second["version"], 7);
    EXPECT_EQ(second["created"], first["created"]);
    EXPECT_EQ(first["created"], first["updated"]);
}

TEST_F(SyncTransportTest, StoresInOneInstantAreOneMillisecondApartAndListStrictlyAfter) {
    const platform::TimePoint frozen{std::chrono::milliseconds(1714566600250)};
    service.setClock([frozen] { return frozen; });
    const std::string other = "099185b1-96c4-4a51-bed4-604ad00d1167";
    const json one = stored(transport.put(row(id, 0)));
    const json two = stored(transport.put(row(other, 0)));
    EXPECT_EQ(one["updated"], "2024-05-01T12:30:00.250Z");
    EXPECT_EQ(two["updated"], "2024-05-01T12:30:00.251Z");

    auto after = transport.items(one["updated"].get<std::string>());
    ASSERT_TRUE(after.ok());
    ASSERT_EQ(after->items.size(), 1u);
    EXPECT_EQ(after->items[0]["id"], other);
    auto garbage = transport.items("not a date");
    ASSERT_TRUE(garbage.ok());
    EXPECT_EQ(garbage->items.size(), 2u);

    // A listing's clock is behind every later store, even in the same
    // millisecond, so the next listing from it cannot miss that store.
    auto listing = transport.items(std::nullopt);
    ASSERT_TRUE(listing.ok());
    EXPECT_EQ(listing->now, "2024-05-01T12:30:00.250Z");
    const json three = stored(transport.put(row(id, 1)));
    auto next = transport.items(listing->now);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(three["updated"], "2024-05-01T12:30:00.252Z");
    ASSERT_EQ(next->items.size(), 2u);
    EXPECT_TRUE(next->items[0]["id"] == id || next->items[1]["id"] == id);
}

TEST_F(SyncTransportTest, ForcedConflictsRefuseWellFormedPutsThenVersionsDecide) {
    service.forceConflicts(2);
    for (int i = 0; i < 2; ++i) {
        auto refused = transport.put(row(id, 0));
        ASSERT_FALSE(refused.ok());
        EXPECT_TRUE(SyncError::is(refused.error(), SyncError::Case::conflict));
    }
    EXPECT_TRUE(service.rows().empty());
    EXPECT_EQ(stored(transport.put(row(id, 0)))["version"], 1);
}

TEST(SyncState, DefaultsKeepTheEngineKeysUnderTheSpacePrefix) {
    testing_support::TempDir folder("oz-sync-defaults-");
    platform::Defaults defaults("com.ostrel.zoru", folder.path());
    SyncDefaultsState state(defaults, "zoru");
    state.set("2024-05-01T12:30:00.250Z", "cursor");
    EXPECT_EQ(defaults.string("sync.zoru.cursor"), "2024-05-01T12:30:00.250Z");
    EXPECT_EQ(state.string("cursor"), "2024-05-01T12:30:00.250Z");
    // Another store over the same file sees it: it survives a restart.
    platform::Defaults again("com.ostrel.zoru", folder.path());
    EXPECT_EQ(SyncDefaultsState(again, "zoru").string("cursor"), "2024-05-01T12:30:00.250Z");
    state.set(std::nullopt, "cursor");
    EXPECT_FALSE(defaults.string("sync.zoru.cursor").has_value());
    EXPECT_FALSE(defaults.snapshot().contains("sync.zoru.cursor"));

    SyncMemoryState memory;
    memory.set("1", "version.history");
    EXPECT_EQ(memory.string("version.history"), "1");
    memory.set(std::nullopt, "version.history");
    EXPECT_FALSE(memory.string("version.history").has_value());
}

}  // namespace
