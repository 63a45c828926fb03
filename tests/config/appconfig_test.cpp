/*
 * Checks where the app looks for projects in a home folder, where its own data lies, which fixed
 * identity values it carries and how stored settings are read, with built-in values to fall back
 * on. The second half follows the total of freed bytes, which AppDefaults::noteFreed raises and
 * noteBack lowers again by what a batch had added, and then the last destination. Settings live in
 * a platform::Defaults over a temporary folder, so a second one opened with the same name and
 * folder can show what was really stored.
 */
#include "config/AppConfig.h"
#include "language/L.h"
#include "language/ZoruSync.h"
#include "platform/Defaults.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using AppConfig::Appearance;

TEST(UsualFolders, OnlyTheExistingOnesInTheFixedOrder) {
    testing_support::TempDir home;
    home.mkdir("Desktop");
    home.mkdir("Projects");
    home.write("Zoru", "a file counts too");
    home.mkdir("Documents");
    home.mkdir("developer");  // another name on a case-sensitive disk
    // Desktop was created first and is listed last, and Zoru stands before Documents, so neither
    // creation order nor the alphabet decides.
    EXPECT_EQ(AppConfig::usualFolders(home.path()),
              (std::vector<std::string>{home / "Projects", home / "Zoru", home / "Documents", home / "Desktop"}));
}

TEST(UsualFolders, LinksCountByWhatTheyPointAt) {
    testing_support::TempDir home;
    home.mkdir("elsewhere/code");
    home.symlink(home / "elsewhere/code", "Developer");
    home.symlink(home / "gone", "GitHub");  // points at nothing
    // The path of the link itself is returned, not that of its target. The dangling link is
    // dropped as if nothing were there.
    EXPECT_EQ(AppConfig::usualFolders(home.path()), (std::vector<std::string>{home / "Developer"}));
}

TEST(HomeProjects, KeepsOnlyRealProjectFoldersOutsideTheUsualOnes) {
    testing_support::TempDir home;
    home.write("Projects/package.json", "{}");   // a usual folder
    // Usual names are compared without regard to case, skipped names exactly. That is why this
    // folder drops out while "library" further down stays.
    home.write("PROJECTS/package.json", "{}");   // the same name in other letters
    home.write("documents/Cargo.toml");          // lower-case twin of the usual Documents
    home.mkdir("Documents");
    home.write("Library/package.json", "{}");    // skipped, exactly as written
    home.write("library/package.json", "{}");    // not skipped: the comparison is exact
    home.write("Applications (Parallels)/go.mod");
    home.write(".hidden/package.json", "{}");
    home.write("elsewhere/real/Cargo.toml");
    home.symlink(home / "elsewhere/real", "linked");
    home.mkdir("onlygit/.git");
    home.mkdir("plain/sub");
    home.write("notes.txt", "package.json");
    home.write("Zeta/CMakeLists.txt");

    // Three are left, each with a marker directly inside: CMakeLists.txt, package.json or a .git
    // folder. "elsewhere" has its marker one level too deep, "plain" has none, and "linked" is
    // left out although its target is a project, unlike the links among the usual folders. Capital
    // Z sorts before small l, as in a comparison by bytes.
    EXPECT_EQ(AppConfig::homeProjects(home.path()),
              (std::vector<std::string>{home / "Zeta", home / "library", home / "onlygit"}));
}

TEST(HomeProjects, UnreadableOrMissingHomeHasNone) {
    testing_support::TempDir dir;
    // A home that isn't there gives an empty list, the same as an empty one, and no error.
    EXPECT_TRUE(AppConfig::homeProjects(dir / "missing").empty());
    EXPECT_TRUE(AppConfig::homeProjects(dir.path()).empty());
}

TEST(AppConfigPlaces, DerivedDataAndSupportFolder) {
    // supportFolder takes no home as an argument, so the fake home has to supply it. derivedData
    // only needs the path it is given; the folder isn't created here.
    testing_support::FakeHome home;
    EXPECT_EQ(AppConfig::derivedData(home.path()), home.path() + "/Library/Developer/Xcode/DerivedData");
    EXPECT_EQ(AppConfig::supportFolder(), home.path() + "/.local/share/Ostrel Zoru");
    {
        // The override holds for this block. The check after it shows that the usual place returns
        // once the scope ends.
        testing_support::ScopedSupportFolder sandbox(home.path() + "/sandbox");
        EXPECT_EQ(AppConfig::supportFolder(), home.path() + "/sandbox");
    }
    EXPECT_EQ(AppConfig::supportFolder(), home.path() + "/.local/share/Ostrel Zoru");
}

TEST(AppConfigConstants, IdentityAndSkippedNames) {
    EXPECT_EQ(AppConfig::appName, "Ostrel Zoru");
    EXPECT_EQ(AppConfig::bundleID, "com.ostrel.zoru");
    EXPECT_EQ(AppConfig::appleTeamID, "Q7KX3WM5TN");
    EXPECT_EQ(AppConfig::serverAppTag, "zoru");
    EXPECT_EQ(AppConfig::githubAppSlug, "ostrel-code");
    EXPECT_EQ(AppConfig::builtInGithubClientID.size(), 20u);
    // Both the count and one member are pinned, so a change to the skipped names has to be
    // repeated here.
    EXPECT_EQ(AppConfig::homeSkipped().size(), 9u);
    EXPECT_EQ(AppConfig::homeSkipped().count("Applications (Parallels)"), 1u);
}

TEST(AppConfigSettings, WebsiteAndClientIdFallBackToTheBuiltInValues) {
    testing_support::TempDir dir;
    platform::Defaults standard("com.ostrel.zoru", dir.path());
    EXPECT_EQ(AppConfig::website(standard), AppConfig::builtInWebsite);
    EXPECT_EQ(AppConfig::githubClientID(standard), AppConfig::builtInGithubClientID);

    // A trailing slash is cut off, and plain http is accepted only for this computer. In the row
    // with an @, URL syntax makes the text before it user info and the text after it the host, so
    // looking at the start of the string would wrongly take that site for a local one.
    const std::pair<const char*, std::string> sites[] = {
        {"https://example.org/", "https://example.org"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9000/", "http://localhost:9000"},
        {"http://example.org", std::string(AppConfig::builtInWebsite)},      // plain http off this computer
        {"http://127.0.0.1@evil.example", std::string(AppConfig::builtInWebsite)},
        {"ftp://example.org", std::string(AppConfig::builtInWebsite)},
        {"", std::string(AppConfig::builtInWebsite)},
    };
    for (const auto& [stored, expected] : sites) {
        standard.set("website", stored);
        EXPECT_EQ(AppConfig::website(standard), expected) << stored;
    }
    standard.set("githubClientID", "Iv1.0123456789abcdef");
    EXPECT_EQ(AppConfig::githubClientID(standard), "Iv1.0123456789abcdef");
    standard.set("githubClientID", "");
    EXPECT_EQ(AppConfig::githubClientID(standard), AppConfig::builtInGithubClientID);
}

TEST(ChosenAppearance, SwitchesThenTheStoredValue) {
    testing_support::TempDir dir;
    platform::Defaults standard("com.ostrel.zoru", dir.path());
    using Args = std::vector<std::string>;
    struct Case {
        Args arguments;
        const char* stored;  // null: not stored
        std::optional<Appearance> expected;
    };
    // A switch beats the stored value, and with both switches --light wins in either order.
    // Matching is exact: a stored "Dark" gives no choice, and neither does "--darker" or a bare
    // "dark" as an argument.
    const Case cases[] = {
        {{"--dark"}, "light", Appearance::dark},
        {{"--dark", "--light"}, nullptr, Appearance::light},
        {{"--light", "--dark"}, "dark", Appearance::light},
        {{}, "dark", Appearance::dark},
        {{}, "light", Appearance::light},
        {{}, "Dark", std::nullopt},
        {{}, nullptr, std::nullopt},
        {{"--darker", "dark"}, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        // The rows share one store, so a row without a stored value must clear what the row before
        // it left.
        if (c.stored) standard.set("appearance", c.stored);
        else standard.remove("appearance");
        EXPECT_EQ(AppConfig::chosenAppearance(c.arguments, standard), c.expected);
    }
}

class AppDefaultsStore : public ::testing::Test {
protected:
    // Declared before store, which is built from its path.
    testing_support::TempDir dir;
    // Notes with no callback set, for tests where the sync side doesn't matter.
    const ZoruSync::Notes noSync;
    platform::Defaults store{"com.ostrel.zoru.demo", dir.path()};
};

TEST_F(AppDefaultsStore, NoteFreedAddsAndTellsSync) {
    EXPECT_EQ(AppDefaults::freed(store), 0);
    int syncCalls = 0;
    // Only the first callback is filled in. It counts the calls, one expected for each noteFreed.
    const ZoruSync::Notes sync{[&] { ++syncCalls; }, {}};
    store.set("bytesFreed", 1000);
    AppDefaults::noteFreed(store, 100, sync);
    AppDefaults::noteFreed(store, 50, sync);
    EXPECT_EQ(AppDefaults::freed(store), 1150);
    // Reads through a second Defaults, so the total isn't held by the store object alone.
    EXPECT_EQ(platform::Defaults("com.ostrel.zoru.demo", dir.path()).integer("bytesFreed"), 1150);
    EXPECT_EQ(syncCalls, 2);
}

TEST_F(AppDefaultsStore, TotalBeyondThirtyTwoBits) {
    // Each amount is already above 2^32, which is 4,294,967,296, so a 32-bit step anywhere would
    // spoil the sum.
    AppDefaults::noteFreed(store, 5'000'000'000, noSync);
    AppDefaults::noteFreed(store, 5'000'000'000, noSync);
    EXPECT_EQ(AppDefaults::freed(store), 10'000'000'000);
}

TEST_F(AppDefaultsStore, TotalStopsAtTheLargestCountInsteadOfWrapping) {
    const std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // Only 10 bytes of room remain, so adding 100 would overflow by 90. Signed overflow is
    // undefined in C++, which means the limit has to be applied before the addition.
    store.set("bytesFreed", largest - 10);
    AppDefaults::noteFreed(store, 100, noSync);
    EXPECT_EQ(AppDefaults::freed(store), largest);
    AppDefaults::noteFreed(store, 1, noSync);
    EXPECT_EQ(AppDefaults::freed(store), largest);
}

TEST_F(AppDefaultsStore, NoteFreedWithoutSyncEngineDoesNothingMore) {
    AppDefaults::noteFreed(store, 7, noSync);
    EXPECT_EQ(AppDefaults::freed(store), 7);
}

// Undo takes back what it put back, only what its batch added, never below zero.
TEST_F(AppDefaultsStore, ItemsBackFromTheTrashAreNoLongerFreed) {
    struct Back {
        std::string batch;
        std::int64_t bytes;
        std::int64_t total;  // after it
    };
    // Each row begins with batches A and B at 11.7 billion each, 23.4 billion together. Asking for
    // 99 billion of A takes off only its 11.7, and one more byte then takes nothing because A is
    // used up. An unknown batch, zero or a negative amount changes nothing. In the last row the
    // total has dropped to 0.4 billion, so taking 11.7 stops at 0.
    struct Case {
        const char* name;
        // Added to the total by a direct write once both batches are noted, so the record of
        // batches knows nothing of it.
        std::int64_t before;  // counted before the batches
        std::vector<Back> backs;
    } cases[] = {
        {"both undone", 0, {{"B", 11'700'000'000, 11'700'000'000}, {"A", 11'700'000'000, 0}}},
        {"one item of a batch", 0, {{"A", 1'000'000'000, 22'400'000'000}}},
        {"more than the batch counted", 0, {{"A", 99'000'000'000, 11'700'000'000}, {"A", 1, 11'700'000'000}}},
        {"a batch never counted", 0, {{"X", 5'000'000'000, 23'400'000'000}}},
        {"nothing back", 0, {{"A", 0, 23'400'000'000}, {"A", -5, 23'400'000'000}}},
        {"a total lowered meanwhile", -23'000'000'000, {{"A", 11'700'000'000, 0}, {"B", 11'700'000'000, 0}}},
    };
    for (const auto& c : cases) {
        // The total and the record of batches are cleared together; a leftover record would let
        // one row take back bytes noted in another.
        store.remove("bytesFreed");
        store.remove("bytesFreedBatches");
        AppDefaults::noteFreed(store, 11'700'000'000, "A", noSync);
        AppDefaults::noteFreed(store, 11'700'000'000, "B", noSync);
        EXPECT_EQ(AppDefaults::freed(store), 23'400'000'000) << c.name;
        store.set("bytesFreed", AppDefaults::freed(store) + c.before);
        for (const auto& back : c.backs) {
            AppDefaults::noteBack(store, back.batch, back.bytes, noSync);
            EXPECT_EQ(AppDefaults::freed(store), back.total) << c.name << " " << back.batch;
        }
    }
    // The record survives a restart.
    store.remove("bytesFreed");
    store.remove("bytesFreedBatches");
    AppDefaults::noteFreed(store, 700, "C", noSync);
    // Plays the app after a restart. The 700 bytes come off only if the batch record was stored
    // along with the total, since an unknown batch takes nothing back.
    platform::Defaults again("com.ostrel.zoru.demo", dir.path());
    AppDefaults::noteBack(again, "C", 700, noSync);
    EXPECT_EQ(AppDefaults::freed(again), 0);
}

TEST_F(AppDefaultsStore, LastDestination) {
    EXPECT_EQ(AppDefaults::lastDestination(store), std::nullopt);
    ASSERT_TRUE(AppDefaults::setLastDestination(store, "/media/backup/Ostrel Zoru archives").ok());
    EXPECT_EQ(AppDefaults::lastDestination(store), "/media/backup/Ostrel Zoru archives");
    // Pins the key as well, and that the path is stored unchanged.
    EXPECT_EQ(store.string("lastDestination"), "/media/backup/Ostrel Zoru archives");
}

// A Linux folder name may hold bytes that are no UTF-8 text; the settings file
// cannot, so such a destination is refused and what was stored stays.
TEST_F(AppDefaultsStore, ADestinationWhoseNameIsNotTextIsRefused) {
    L::ScopedLanguageForTesting english(false);
    ASSERT_TRUE(AppDefaults::setLastDestination(store, "/media/backup/Archive").ok());
    // A second value in the same store, to show that the refused write leaves its neighbours
    // alone.
    AppDefaults::noteFreed(store, 5, noSync);

    // In UTF-8 the byte 0xE9 opens a sequence of three bytes. Here the string ends right after it,
    // so it is not valid text.
    auto refused = AppDefaults::setLastDestination(store, "/media/backup/Archiv\xE9");

    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "The folder couldn't be remembered as the last destination.");
    EXPECT_EQ(AppDefaults::lastDestination(store), "/media/backup/Archive");
    EXPECT_EQ(AppDefaults::freed(store), 5);
}

}  // namespace
