#include "ui/model/Measuring.h"

#include "language/L.h"
#include "projects/GitFacts.h"
#include "testing/GitFixture.h"
#include "testing/Records.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

using testing_support::clutterAt;

namespace {

using namespace std::chrono_literals;

TEST(Measuring, ListsUnmeasuredProjectFoldersOnly) {
    Scan::Outcome r;
    r.projects = {Project{.url = "/a", .clutter = {clutterAt("/a/x", -1), clutterAt("/a/y", 3), clutterAt("/a/z", -1)}},
                  Project{.url = "/b", .clutter = {clutterAt("/b/x", -1)}}};
    r.derivedData = clutterAt("/dd", -1);
    r.caches = {clutterAt("/c", -1)};
    EXPECT_EQ(Measuring::foldersToMeasure(r), (std::vector<std::string>{"/a/x", "/a/z", "/b/x"}));
    Measuring::mergeSize(r, "/a/z", 40);
    Measuring::mergeSize(r, "/gone", 40);  // no longer in the result: nothing happens
    EXPECT_EQ(r.projects[0].clutter[2].size, 40);
    EXPECT_EQ(Measuring::foldersToMeasure(r).size(), 2u);
}

TEST(Measuring, RefreshesAtMostEveryOnePointTwoSecondsAndAtTheEnd) {
    // Sizes every 0.5 s: the first refreshes (the past is long ago), then every third, and the last.
    auto lastShown = platform::TimePoint{};
    const auto t0 = platform::Clock::now();
    std::vector<int> refreshed;
    for (int i = 0; i < 8; ++i) {
        const auto now = t0 + i * 500ms;
        if (Measuring::refreshes(i == 7, lastShown, now)) {
            refreshed.push_back(i);
            lastShown = now;
        }
    }
    EXPECT_EQ(refreshed, (std::vector<int>{0, 3, 6, 7}));
}

TEST(Measuring, AChangedFolderBelongsToTheFirstProjectThatHoldsIt) {
    std::vector<Project> ps{Project{.url = "/p/app", .clutter = {clutterAt("/elsewhere/cache")}},
                            Project{.url = "/p/lib", .worktrees = {"/w/lib-fix"}}};
    EXPECT_EQ(Measuring::owner("/p/app", ps), 0u);
    EXPECT_EQ(Measuring::owner("/p/app/node_modules/", ps), 0u);
    EXPECT_EQ(Measuring::owner("/elsewhere/cache", ps), 0u);
    EXPECT_EQ(Measuring::owner("/w/lib-fix", ps), 1u);
    EXPECT_EQ(Measuring::owner("/p/application", ps), std::nullopt);
}

class RereadTest : public ::testing::Test {
protected:
    void SetUp() override { GitFacts::reset(); }
    void TearDown() override { GitFacts::reset(); }
    testing_support::GitHome home;  // a fixed git identity for the repositories made here
    L::ScopedLanguageForTesting en{false};
};

TEST_F(RereadTest, ReadsAProjectOnceAndAddsUnknownFoldersAsNewProjects) {
    const std::string app = home.dir().mkdir("Code/app");
    home.dir().write("Code/app/package.json", "{}");
    home.dir().write("Code/app/node_modules/x/index.js", "x");
    const std::string other = home.dir().mkdir("Code/other");
    home.dir().write("Code/other/go.mod", "module other\n");
    std::vector<Project> old{Project{.url = app, .size = 1, .backedUpVia = std::string("mirror"), .notSyncedVia = 2}};
    auto fresh = Measuring::reread({app + "/node_modules", app, other}, false, old, home.path() + "/DerivedData", home.path(),
                                   platform::Clock::now());
    ASSERT_EQ(fresh.projects.size(), 2u);
    EXPECT_EQ(fresh.projects[0].url, app);
    EXPECT_EQ(fresh.projects[0].backedUpVia, "mirror");  // marks of the full scan carry over
    EXPECT_EQ(fresh.projects[0].notSyncedVia, 2);
    EXPECT_EQ(fresh.projects[1].url, other);
    Scan::Outcome r;
    r.projects = old;
    Measuring::merge(r, fresh);
    ASSERT_EQ(r.projects.size(), 2u);
    EXPECT_GT(r.projects[0].size, 1);
    EXPECT_FALSE(r.projects[0].clutter.empty());
}

// A re-read asks git through the kept answers, so the next scan (and the
// next launch) reuses what it learnt instead of asking again.
TEST_F(RereadTest, RemembersGitsAnswersForTheNextScan) {
    const std::string repo = home.dir().mkdir("Code/repo");
    testing_support::initRepo(repo);
    testing_support::commitFile(repo, "a.txt", "a\n");
    ASSERT_EQ(GitFacts::history(repo), std::nullopt);
    auto fresh = Measuring::reread({repo}, true, {}, home.path() + "/DerivedData", home.path(), platform::Clock::now());
    ASSERT_EQ(fresh.projects.size(), 1u);
    ASSERT_TRUE(fresh.projects[0].git.has_value());
    EXPECT_TRUE(GitFacts::history(repo).has_value());
}

// An emptied build-data folder must not keep showing the bytes that are gone.
TEST_F(RereadTest, AnEmptiedDerivedDataFolderLeavesNoStaleEntry) {
    const std::string dd = home.dir().mkdir("DerivedData");
    Scan::Outcome r;
    r.derivedData = clutterAt(dd, 9'000'000'000, Clutter::Kind::derivedData);
    auto fresh = Measuring::reread({dd}, false, {}, dd, home.path(), platform::Clock::now());
    EXPECT_TRUE(fresh.derivedDataRead);
    Measuring::merge(r, fresh);
    EXPECT_EQ(r.derivedData, std::nullopt);
    // A re-read that did not touch the folder keeps the entry.
    r.derivedData = clutterAt(dd, 5, Clutter::Kind::derivedData);
    Measuring::merge(r, Measuring::Reread{});
    ASSERT_TRUE(r.derivedData.has_value());
    EXPECT_EQ(r.derivedData->size, 5);
}

}  // namespace
