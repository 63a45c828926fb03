#include "sync/SyncError.h"
#include "sync/SyncRules.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

using Kind = SyncBody::Kind;

SyncItem entry(SyncJSON::Object object) { return SyncItem(SyncJSON(std::move(object)), VaultDate{1}, "d"); }

const SyncWhitelist whitelist{"zoru",
                              {{"preferences", SyncRule(Kind::settings, std::vector<std::string>{"menuBar", "appearance"})},
                               {"extraFolders", SyncRule(Kind::list, std::vector<std::string>{"path"})},
                               {"history", SyncRule(Kind::appendOnly, std::vector<std::string>{"day", "safeToFree"}, 60)},
                               {"bytesFreed", SyncRule(Kind::counters, std::nullopt)},
                               {"free", SyncRule(Kind::settings, std::nullopt)},
                               {"closed", SyncRule(Kind::settings, std::vector<std::string>{})}}};

TEST(SyncRules, WhitelistCheckTable) {
    const std::string token = "ghp_A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8";
    struct Row {
        const char* name;
        std::string doc;
        SyncBody body;
        std::optional<SyncError> error;
    };
    const Row rows[] = {
        {"a document without a rule", "secrets", SyncBody::counters({}), SyncError::notListed("secrets")},
        {"a body of another kind", "extraFolders", SyncBody::settings({}), SyncError::kindMismatch("list", "settings")},
        {"a listed setting", "preferences", SyncBody::stampedSettings({{"menuBar", true}}, VaultDate{1}, "d"), std::nullopt},
        {"a setting off the list", "preferences", SyncBody::stampedSettings({{"lastScan", 1}}, VaultDate{1}, "d"),
         SyncError::keyNotListed("preferences", "lastScan")},
        {"no key list lets any key through", "free", SyncBody::stampedSettings({{"anything", 1}}, VaultDate{1}, "d"), std::nullopt},
        {"an empty key list refuses every key", "closed", SyncBody::stampedSettings({{"a", 1}}, VaultDate{1}, "d"),
         SyncError::keyNotListed("closed", "a")},
        {"a list entry with an extra member", "extraFolders",
         SyncBody::list({{"k", entry({{"path", "~/x"}, {"token", "y"}})}}), SyncError::keyNotListed("extraFolders", "token")},
        {"a tombstone and a non-object entry pass", "extraFolders",
         SyncBody::list({{"t", SyncItem::tombstone(VaultDate{1}, "d")}, {"s", SyncItem(SyncJSON("plain"), VaultDate{1}, "d")}}),
         std::nullopt},
        {"a history entry with an extra member", "history",
         SyncBody::appendOnly({{"d", SyncStamped(SyncJSON(SyncJSON::Object{{"day", "x"}, {"extra", 1}}), VaultDate{1}, "d")}}, 60),
         SyncError::keyNotListed("history", "extra")},
        {"a value that looks like a token", "free", SyncBody::stampedSettings({{"key", token}}, VaultDate{1}, "d"),
         SyncError::looksLikeToken("free", int(token.size()))},
        {"counter keys are scanned too", "bytesFreed", SyncBody::counters({{std::string(40, 'a'), 1}}),
         SyncError::looksLikeToken("bytesFreed", 40)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto result = whitelist.check(row.doc, row.body);
        if (!row.error) {
            EXPECT_TRUE(result.ok()) << result.error().message;
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), row.error->error());
        }
    }
}

TEST(SyncRules, TokenLookTable) {
    const std::string mixed40 = "Ab3dEf6hIj9lMn2pQr5tUv8xYz1bCd4fGh7jKl0n";
    std::string lower40 = mixed40;
    for (char& c : lower40) c = char(std::tolower(static_cast<unsigned char>(c)));
    const struct {
        std::string text;
        bool token;
    } rows[] = {
        {std::string(40, 'f'), true},
        {"0f8fad5b-d9cb-469f-a165-70867728950e", false},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", false},
        {"0f8fad5bd9cb469fa16570867728950e", true},
        {mixed40, true},
        {lower40, false},
        {"Ab3dEf6hIj9lMn2p-Qr5tUv8xYz1bCd4fG-h7jKl0n", false},
        {"Ab3dEf6hIj9lMn2p-Qr5tUv8xYz1bCd4fGh7jKl0n", true},
        {mixed40.substr(0, 31), false},
        {mixed40.substr(0, 32), true},
        {"  " + mixed40 + "\n", true},
        {"/" + mixed40, false},
        {"~/" + mixed40, false},
        {mixed40.substr(0, 20) + " " + mixed40.substr(20), false},
        {"a-long-lower-case-slug-with-dashes-and-words", false},
        {"Abcdefghijklmnopqrstuvwxyzabcdefghij", false},  // no digit
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SyncScan::looksLikeToken(row.text), row.token);
    }
}

TEST(SyncRules, PathsAreRelativeToHomeAndExpandOnAnotherComputer) {
    EXPECT_EQ(SyncPaths::relative("/Users/a", "/Users/a"), "~");
    EXPECT_EQ(SyncPaths::relative("/Users/a/", "/Users/a"), "~");
    EXPECT_EQ(SyncPaths::relative("/Users/a/Zoru/x", "/Users/a"), "~/Zoru/x");
    EXPECT_EQ(SyncPaths::relative("/Users/a/./Zoru/../Code/", "/Users/a/"), "~/Code");
    EXPECT_EQ(SyncPaths::relative("/Users/ab/x", "/Users/a"), "/Users/ab/x");
    EXPECT_EQ(SyncPaths::relative("/Volumes/Disk/x", "/Users/a"), "/Volumes/Disk/x");
    EXPECT_EQ(SyncPaths::expand("~/Zoru", "/Users/b"), "/Users/b/Zoru");
    EXPECT_EQ(SyncPaths::expand("~", "/Users/b"), "/Users/b");
    EXPECT_EQ(SyncPaths::expand("/Volumes/Disk/x", "/Users/b"), "/Volumes/Disk/x");
}

TEST(SyncRules, ExistsOnlyForFolders) {
    testing_support::TempDir home("oz-sync-home-");
    std::filesystem::create_directories(home.path() + "/Code");
    std::ofstream(home.path() + "/file") << "x";
    EXPECT_TRUE(SyncPaths::exists("~/Code", home.path()));
    EXPECT_FALSE(SyncPaths::exists("~/file", home.path()));
    EXPECT_FALSE(SyncPaths::exists("~/missing", home.path()));
    EXPECT_TRUE(SyncPaths::exists(home.path() + "/Code", "/elsewhere"));
}

TEST(SyncRules, DocumentIdsAreStableVersionFourUUIDs) {
    const std::string history = SyncID::document("zoru", "history");
    EXPECT_EQ(history, SyncID::document("zoru", "history"));
    EXPECT_NE(history, SyncID::document("zoru", "bytesFreed"));
    EXPECT_NE(history, SyncID::document("other", "history"));
    std::set<std::string> seen;
    for (const char* doc : {"preferences", "extraFolders", "history", "bytesFreed", "gitProjects"}) {
        const std::string id = SyncID::document("zoru", doc);
        SCOPED_TRACE(id);
        ASSERT_EQ(id.size(), 36u);
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
        EXPECT_TRUE(platform::isUUID(id));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 5u);
}

// The id is SHA-256 of "sync:zoru:preferences", first 16 bytes, marked.
TEST(SyncRules, DocumentIdFollowsItsDefinition) {
    // sha256sum of the text gives 099185b196c44a51bed4604ad00d1167...; its
    // bytes 6 and 8 already carry the marks.
    EXPECT_EQ(SyncID::document("zoru", "preferences"), "099185b1-96c4-4a51-bed4-604ad00d1167");
    // 0ea4d1e5c0e7241a00df1b8c565d16cc...: byte 6 (0x24) becomes 0x44, byte 8 (0x00) 0x80.
    EXPECT_EQ(SyncID::document("zoru", "history"), "0ea4d1e5-c0e7-441a-80df-1b8c565d16cc");
}

}  // namespace
