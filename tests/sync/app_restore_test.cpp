/*
 * Checks how a new computer is offered what the vault already holds. Hand-built documents go
 * through summary(), which counts them and finds folders and projects absent from the home
 * directory, and question() words such counts for the user. A state store remembers that the offer
 * was answered. The last test runs engines against a vault service emulator: one device syncs, a
 * second fetches and declines, and a third reads back the merged result.
 */
#include "sync/AppRestore.h"

#include "language/L.h"
#include "sync/SyncEngine.h"
#include "testing/TempDir.h"
#include "testing/VaultServiceEmulator.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::TempDir;
using ZoruSync::GitProject;
using ZoruSync::RestoreSummary;

namespace {

SyncItem live(SyncJSON::Object value) { return SyncItem(SyncJSON(std::move(value)), VaultDate{1}, "other"); }

TEST(RestoreSummary, CountsWhatTheVaultHoldsAndWhatThisComputerLacks) {
    TempDir home;
    home.mkdir("here");
    home.mkdir("p");
    const std::map<std::string, SyncBody> all = {
        {"preferences", SyncBody::stampedSettings({{"menuBar", false}, {"appearance", "dark"}}, VaultDate{1}, "o")},
        {"extraFolders", SyncBody::list({{"~/here", live({{"path", "~/here"}})},
                                         {"~/gone", live({{"path", "~/gone"}})},
                                         {"~/dead", SyncItem::tombstone(VaultDate{2}, "o")}})},
        {"gitProjects", SyncBody::list({{"r2", live({{"name", "Zed"}, {"path", "~/zed"}})},
                                        {"r1", live({{"name", "Pea"}, {"path", "~/p"}})}})},
        {"history", SyncBody::appendOnly({{"2026-12-01", SyncStamped(SyncJSON(1), VaultDate{1}, "o")}}, 60)},
        {"bytesFreed", SyncBody::counters({{"a", 5}, {"b", 7}})},
    };
    // In order: settings, folders, missing folders, projects, missing projects, history days,
    // bytes freed. The tombstone ~/dead is not counted, so folders is 2, and ~/gone has no
    // directory in the temporary home. Project r1 sits at ~/p, which exists, so just r2 is
    // missing. Bytes freed adds up the devices: 5 + 7 = 12.
    const RestoreSummary expected{2, 2, {"~/gone"}, 2, {GitProject{"r2", "Zed", "~/zed"}}, 1, 12};
    EXPECT_EQ(ZoruSync::summary(all, home.path()), expected);
    EXPECT_TRUE(ZoruSync::summary({}, home.path()).isEmpty());
}

TEST(RestoreSummary, TheQuestionNamesEachCountInBothLanguages) {
    // A count of zero drops its phrase, and a count of one takes the singular. The Arabic row has
    // no digits, because its nouns carry one and two in their own forms.
    struct Case {
        std::string name;
        RestoreSummary summary;
        bool arabic;
        std::string question;
    } cases[] = {
        {"all four", {3, 2, {}, 1, {}, 14, 0}, false, "Restore 3 settings, 2 folders, 1 project, 14 days of history?"},
        {"some left out", {1, 3, {}, 0, {}, 2, 0}, false, "Restore 1 setting, 3 folders, 2 days of history?"},
        {"no grouping", {1200, 0, {}, 0, {}, 0, 0}, false, "Restore 1200 settings?"},
        {"arabic", {2, 1, {}, 0, {}, 0, 0}, true, "هل تريد استعادة إعدادان، مجلد واحد؟"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        L::ScopedLanguageForTesting language{row.arabic};
        EXPECT_EQ(row.summary.question(), row.question);
    }
    L::ScopedLanguageForTesting english{false};
    // Bytes freed alone must still make an offer; 2'000'000 reads as 2 MB, so the units are
    // decimal.
    const RestoreSummary onlyFreed{0, 0, {}, 0, {}, 0, 2'000'000};
    EXPECT_FALSE(onlyFreed.isEmpty());
    EXPECT_NE(onlyFreed.question().find("2 MB"), std::string::npos) << onlyFreed.question();
}

TEST(RestoreOffer, TheMarkIsKeptInTheStateStore) {
    SyncMemoryState state;
    EXPECT_FALSE(ZoruSync::hasOfferedRestore(&state));
    ZoruSync::setOfferedRestore(&state, true);
    EXPECT_TRUE(ZoruSync::hasOfferedRestore(&state));
    EXPECT_EQ(state.string("offered"), "1");
    ZoruSync::setOfferedRestore(&state, false);
    // Clearing the mark leaves no string behind, and a null store reads as not yet offered.
    EXPECT_FALSE(state.string("offered"));
    EXPECT_FALSE(ZoruSync::hasOfferedRestore(nullptr));
}

// After "Not now" the new computer's next push must not put its own bodies
// in place of what only the vault held.
TEST(RestoreOffer, DecliningLosesNothingTheVaultHeld) {
    testing_support::VaultServiceEmulator service;
    const auto key = VaultCrypto::SymmetricKey::random();
    std::map<std::string, std::map<std::string, SyncBody>> docs;
    // Each engine has its own entry in docs, but all share one key and one emulator, so they can
    // read each other's documents. The callbacks hold docs by reference, so it must outlive the
    // engines.
    const auto engineFor = [&](const std::string& device) {
        VaultSpace space("zoru", key, VaultAPI(service.baseURL(), "zoru", "emulator-token"));
        auto engine = std::make_unique<SyncEngine>(std::move(space), device, ZoruSync::whitelist());
        engine->read = [&docs, device](const std::string& doc) -> std::optional<SyncBody> {
            auto found = docs[device].find(doc);
            if (found == docs[device].end()) return std::nullopt;
            return found->second;
        };
        engine->apply = [&docs, device](const std::string& doc, const SyncBody& body) {
            docs[device].insert_or_assign(doc, body);
        };
        return engine;
    };
    auto old = engineFor("old");
    docs["old"].insert_or_assign("preferences", SyncBody::stampedSettings({{"appearance", "dark"}}, VaultDate{100}, "old"));
    docs["old"].insert_or_assign("bytesFreed", SyncBody::counters({{"old", 500}}));
    ASSERT_TRUE(old->sync().ok());

    auto fresh = engineFor("new");
    // Stamp 50 is older than the other computer's 100, but the bodies hold different settings.
    // Merging works per setting, so both survive; keeping just the newer body would lose menuBar.
    docs["new"].insert_or_assign("preferences", SyncBody::stampedSettings({{"menuBar", true}}, VaultDate{50}, "new"));
    docs["new"].insert_or_assign("bytesFreed", SyncBody::counters({{"new", 3}}));
    auto offered = fresh->fetchAll();
    ASSERT_TRUE(offered.ok());
    ASSERT_FALSE(ZoruSync::summary(*offered, "/nonexistent-home").isEmpty());
    // "Not now": nothing restored; later the next pass runs.
    ASSERT_TRUE(fresh->sync().ok());

    auto after = engineFor("later")->fetchAll();
    ASSERT_TRUE(after.ok());
    const auto& prefs = *after->at("preferences").asSettings();
    EXPECT_EQ(prefs.at("appearance").value, SyncJSON("dark"));
    EXPECT_EQ(prefs.at("menuBar").value, SyncJSON(true));
    EXPECT_EQ(after->at("bytesFreed"), SyncBody::counters({{"old", 500}, {"new", 3}}));
}

}  // namespace
