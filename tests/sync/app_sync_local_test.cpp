/*
 * Applies three synced documents to the local stores through AppDocuments, then looks at them with
 * the app's own readers. Paths travel relative to the home directory and are stored as full paths,
 * so the test checks both directions: expanded after apply(), shortened again by read().
 */
#include "sync/AppSyncLocal.h"

#include "cleanup/SpaceHistory.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "platform/Defaults.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Applied documents land in the stores the app reads, and read back the same.
TEST(LocalAppSyncState, AppliedDocumentsLandWhereTheAppReadsThem) {
    testing_support::FakeHome home;
    testing_support::TempDir dir;
    platform::Defaults store{"com.ostrel.zoru", dir.path()};
    const std::string code = home.dir().mkdir("code");
    ZoruSync::LocalAppSyncState app(store);
    int applied = 0;
    // Three documents are applied below but the count must end at 1, so folders and history do not
    // trigger this callback.
    app.onPreferencesApplied = [&] { ++applied; };
    ZoruSync::AppDocuments docs(app, nullptr, home.path(), "me");

    docs.apply("preferences", SyncBody::stampedSettings({{"menuBar", false}, {"appearance", "dark"},
                                                         {"lastDestination", "~/code"}},
                                                        VaultDate{5}, "other"));
    docs.apply("extraFolders",
               SyncBody::list({{"~/code", SyncItem(SyncJSON(SyncJSON::Object{{"path", "~/code"}}), VaultDate{5}, "o")}}));
    docs.apply("history", SyncBody::appendOnly({{"2026-12-01", SyncStamped(SyncJSON(SyncJSON::Object{
                                                                                {"day", "2026-12-01"},
                                                                                {"safeToFree", 4096}}),
                                                                            VaultDate{5}, "o")}},
                                               60));

    EXPECT_FALSE(Preferences::showsInMenuBar(store));
    // The applied document says nothing about this setting, so it must still read as true.
    EXPECT_TRUE(Preferences::checksWeekly(store));
    EXPECT_EQ(store.string("appearance"), "dark");
    EXPECT_EQ(AppDefaults::lastDestination(store), code);
    EXPECT_EQ(app.extraFolders(), std::vector<std::string>{code});
    EXPECT_EQ(SpaceHistory::load(), (std::vector<SpaceHistory::Point>{{"2026-12-01", 4096}}));
    EXPECT_EQ(applied, 1);

    auto prefs = docs.read("preferences");
    ASSERT_TRUE(prefs && prefs->asSettings());
    EXPECT_EQ(prefs->asSettings()->at("lastDestination").value, SyncJSON("~/code"));
    // The applied stamp has to survive the read. A fresh stamp would make an unchanged setting
    // look like a newer local edit and let it win over other computers' changes.
    EXPECT_EQ(prefs->asSettings()->at("menuBar").stamp, VaultDate{5}) << "unchanged since applied";
}

}  // namespace
