/*
 * Checks the table of developer-tool caches and the lookups built on it: which folders count as
 * caches, which are big enough to offer, and what they are called. Tests that touch the disk build
 * a fake home, fill it with files of exact sizes and then ask ToolCaches about it. Table paths
 * under Library/Caches are mapped to where the tools write on this desktop, so the expected places
 * can differ from the table's. Language and environment are set by scoped objects, which must stay
 * alive while the answers are gathered.
 */
#include "projects/ToolCaches.h"

#include "language/L.h"
#include "platform/ToolPlaces.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace {

using testing_support::sparseFile;

TEST(ToolCaches, TableKeepsItsSeventeenRows) {
    L::ScopedLanguageForTesting english(false);
    const auto& rows = ToolCaches::known();
    // ASSERT rather than EXPECT, because the indexes below, up to 16, would read past the end of a
    // shorter table.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0].path, ".npm/_cacache");
    EXPECT_EQ(rows[13].name, "Playwright browsers");
    EXPECT_EQ(rows[13].rebuild, "npx playwright install");
    EXPECT_EQ(rows[16].path, "Library/Developer/CoreSimulator/Caches");
}

TEST(ToolCaches, OfferedFromExactlyTheThreshold) {
    testing_support::FakeHome home;
    const auto& dir = home.dir();
    dir.mkdir(".npm/_cacache");
    // Exactly 50'000'000 bytes is enough to be offered; pip's 49'999'999 below is one byte short,
    // so four filled folders give three results.
    sparseFile(dir / ".npm/_cacache/blob", 50'000'000);
    dir.mkdir(".cache/pip");  // Library/Caches/pip on this desktop
    sparseFile(dir / ".cache/pip/wheel", 49'999'999);
    dir.mkdir(".cargo/registry/cache");
    sparseFile(dir / ".cargo/registry/cache/crate", 60'000'000);
    dir.mkdir(".local/share/pnpm/store/v3");  // Library/pnpm/store on this desktop
    // The bytes lie in v3, yet the result is the store folder above it, so the size is a total
    // over the whole tree.
    sparseFile(dir / ".local/share/pnpm/store/v3/pkg", 50'000'000);

    const auto found = ToolCaches::find(home.path());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].url, dir / ".cargo/registry/cache");
    EXPECT_EQ(found[0].size, 60'000'000);
    // Equal sizes keep table order: npm (row 1) before pnpm (row 2).
    EXPECT_EQ(found[1].url, dir / ".npm/_cacache");
    EXPECT_EQ(found[2].url, dir / ".local/share/pnpm/store");
    for (const auto& c : found) {
        EXPECT_EQ(c.kind, Clutter::Kind::toolCache);
        // No language is fixed in this test, so the expected note goes through L::t as well.
        EXPECT_EQ(c.note, L::t("Downloaded again when it's needed", "يُنزَّل مجددًا عند الحاجة"));
    }
    EXPECT_EQ(found[2].name(), "pnpm");
}

TEST(ToolCaches, LinksAndLookalikesAreNotCaches) {
    testing_support::FakeHome home;
    const auto& dir = home.dir();
    dir.mkdir("real-uv");
    // Big enough to be offered, so when find gives nothing for .cache/uv it is because of the link
    // and not the size.
    sparseFile(dir / "real-uv/blob", 60'000'000);
    dir.symlink(dir / "real-uv", ".cache/uv");
    dir.mkdir(".gradle/caches/modules");
    dir.mkdir("elsewhere/.gradle/caches");

    EXPECT_FALSE(ToolCaches::isCache(dir / ".cache/uv", home.path()));
    EXPECT_TRUE(ToolCaches::find(home.path()).empty());
    // isCache asks about place and not size: this folder holds no files, so find passes it over,
    // but it is still a cache.
    EXPECT_TRUE(ToolCaches::isCache(dir / ".gradle/caches", home.path()));
    EXPECT_TRUE(ToolCaches::isCache(dir / ".gradle/caches/", home.path()));
    // The folder x is not made, so the dots have to be resolved in the text of the path, not by
    // the file system.
    EXPECT_TRUE(ToolCaches::isCache(home.path() + "/.gradle/x/../caches"));  // default home
    EXPECT_FALSE(ToolCaches::isCache(dir / ".gradle/caches/modules", home.path()));
    EXPECT_FALSE(ToolCaches::isCache(dir / "elsewhere/.gradle/caches", home.path()));
    EXPECT_FALSE(ToolCaches::isCache(dir / ".npm/_cacache", home.path()));  // missing
}

TEST(ToolCaches, NamesByTheEndOfThePath) {
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(ToolCaches::name("/anywhere/Library/Caches/pip"), "pip");
    EXPECT_EQ(ToolCaches::name("/home/u/.cache/pip"), "pip");
    // A trashed cache keeps its name, since what comes before the known ending does not matter and
    // nothing has to exist on disk.
    EXPECT_EQ(ToolCaches::name("/home/u/.local/share/Trash/files/x/.cache/go-build"), "Go builds");
    EXPECT_EQ(ToolCaches::name("/home/u/.local/share/pnpm/store"), "pnpm");
    EXPECT_EQ(ToolCaches::name("/home/u/stuff/pip"), "pip");  // last component
    EXPECT_EQ(ToolCaches::name("/home/u/stuff/cache"), "cache");
}

}  // namespace

namespace {

TEST(ToolCaches, ArabicShowsFiveTranslatedNames) {
    std::vector<std::string> english, arabic;
    {
        L::ScopedLanguageForTesting language(false);
        for (const auto& row : ToolCaches::known()) english.push_back(row.name);
    }
    {
        L::ScopedLanguageForTesting language(true);
        // The rows are fetched again because their names follow the language in force at the time
        // of the call.
        for (const auto& row : ToolCaches::known()) arabic.push_back(row.name);
        EXPECT_EQ(ToolCaches::name("/h/Library/Caches/go-build"), "ملفات بناء Go");
        EXPECT_EQ(ToolCaches::name("/h/.cache/puppeteer"), "متصفحات Puppeteer");
    }
    int translated = 0;
    // Each comparison adds 1 when the two names differ. The indexes pair up because both lists
    // follow the table's order.
    for (std::size_t i = 0; i < english.size(); ++i) translated += english[i] != arabic[i];
    EXPECT_EQ(translated, 5);
    EXPECT_EQ(arabic[16], "ذاكرة المحاكي المؤقتة");
    EXPECT_EQ(arabic[0], "npm");
}

}  // namespace

namespace {

TEST(ToolCaches, DesktopCacheFolderFollowsXdgCacheHome) {
    testing_support::FakeHome home;
    testing_support::TempDir elsewhere;
    platform::Environment moved = home.environment();
    moved.cacheHome = elsewhere.path();
    platform::ScopedEnvironment cacheElsewhere(moved);
    elsewhere.mkdir("yarn/v6");
    sparseFile(elsewhere / "yarn/v6/pkg", 70'000'000);
    home.dir().mkdir(".cache/yarn");  // the default place, not the one in use
    // Bigger than the 70'000'000 in use, so it would show up in the results if the default place
    // were still looked at.
    sparseFile(home.dir() / ".cache/yarn/pkg", 80'000'000);

    EXPECT_TRUE(ToolCaches::isCache(elsewhere / "yarn"));
    EXPECT_FALSE(ToolCaches::isCache(home.dir() / ".cache/yarn"));
    const auto found = ToolCaches::find();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, elsewhere / "yarn");
    EXPECT_EQ(found[0].name(), "Yarn");
    EXPECT_EQ(found[0].size, 70'000'000);
}

}  // namespace

namespace {

// Where each row lives on this desktop, under the default XDG folders; the
// places are where the tools themselves write on Linux.
TEST(ToolCaches, EveryRowHasItsDesktopPlace) {
    L::ScopedLanguageForTesting english(false);
    testing_support::FakeHome home;
    const std::vector<std::pair<std::string, std::string>> places = {
        {"npm", ".npm/_cacache"},
        {"pnpm", ".local/share/pnpm/store"},
        {"Yarn", ".cache/yarn"},
        {"Bun", ".bun/install/cache"},
        {"pip", ".cache/pip"},
        {"uv", ".cache/uv"},
        {"Homebrew", ".cache/Homebrew"},
        {"CocoaPods", ".cache/CocoaPods"},
        {"Cargo", ".cargo/registry/cache"},
        {"Gradle", ".gradle/caches"},
        {"Go builds", ".cache/go-build"},
        {"node-gyp", ".cache/node-gyp"},
        {"Electron", ".cache/electron"},
        {"Playwright browsers", ".cache/ms-playwright"},
        {"Puppeteer browsers", ".cache/puppeteer"},
        {"Xcode device support", "Library/Developer/Xcode/iOS DeviceSupport"},
        {"Simulator caches", "Library/Developer/CoreSimulator/Caches"},
    };
    const auto& rows = ToolCaches::known();
    ASSERT_EQ(rows.size(), places.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [name, place] = places[i];
        EXPECT_EQ(rows[i].name, name);
        EXPECT_EQ(ToolCaches::location(rows[i], home.path()), home.dir() / place) << name;
        // The Trash review names a cache by where it used to be.
        EXPECT_EQ(ToolCaches::name("/old/home/" + place), name) << place;
        // The table's own path must give the same name as the desktop place: Library/Caches/pip
        // and .cache/pip are both pip.
        EXPECT_EQ(ToolCaches::name("/old/home/" + rows[i].path), name) << rows[i].path;
    }
    // Only Yarn's own folder is renamed, not a longer name that begins with it.
    EXPECT_EQ(platform::toolplaces::defaultRelative("Library/Caches/Yarnish"), ".cache/Yarnish");
    EXPECT_EQ(platform::toolplaces::defaultRelative("Library/Caches/Yarn/v6"), ".cache/yarn/v6");
}

}  // namespace
