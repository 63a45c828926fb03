/*
 * Checks how a project's linked git worktrees are divided into busy ones, which have changes or a
 * lock, and spare ones, which become clutter with a command to make them again. The tests create
 * worktrees with git in a temporary home, read the project with ProjectReader and pass it to
 * Worktrees::sort, which fills in the same Project. Worktrees reach it by two routes, the reader's
 * walk through the folder and git's own list, and the two must be merged without duplicates. Sizes
 * come from SizeCache, which the tests share.
 */
#include "projects/Worktrees.h"

#include "ScanFixtures.h"
#include "language/L.h"
#include "language/PathText.h"
#include "platform/Files.h"
#include "projects/ProjectReader.h"
#include "projects/SizeCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace {

using testing_support::commitFile;
using testing_support::git;
using testing_support::GitHome;
using scan_fixtures::newRepo;

class WorktreesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache outlives a test, and a size left by an earlier one would replace the -1 that
        // the tests expect for unmeasured worktrees.
        SizeCache::reset();
        repo = newRepo(home / "shop");
        // A first commit gives git worktree add something to branch from.
        commitFile(repo, "app.py", "print('shop')\n");
    }
    void TearDown() override { SizeCache::reset(); }

    Project sorted() {
        // Reads the project from disk again on each call, so edits made since the last call are
        // seen; sort then changes the project in place.
        Project project = ProjectReader::read(repo);
        Worktrees::sort(project);
        return project;
    }
    std::vector<Clutter> worktreeClutter(const Project& project) {
        std::vector<Clutter> out;
        for (const auto& c : project.clutter)
            if (c.kind == Clutter::Kind::worktree) out.push_back(c);
        return out;
    }

    GitHome home;
    L::ScopedLanguageForTesting english{false};
    std::string repo;
};

TEST_F(WorktreesTest, MainWorktreeAloneGivesNothing) {
    auto project = sorted();
    EXPECT_TRUE(Worktrees::listed(repo).empty());
    EXPECT_TRUE(project.worktrees.empty());
    EXPECT_TRUE(project.busyWorktrees.empty());
    EXPECT_TRUE(worktreeClutter(project).empty());
}

TEST_F(WorktreesTest, ChangedAndLockedWorktreesAreBusy) {
    git(repo, {"worktree", "add", "-q", "-b", "busy", home / "shop-busy"});
    std::ofstream(home / "shop-busy/app.py") << "changed\n";
    // One changed and one untracked file make the count of 2 expected below. The other worktree
    // has no changes and is busy through its lock alone, with a count of 0.
    std::ofstream(home / "shop-busy/new.txt") << "new\n";
    git(repo, {"worktree", "add", "-q", "-b", "held", home / "shop-held"});
    git(repo, {"worktree", "lock", "--reason", "on a stick", home / "shop-held"});

    // git lists linked worktrees in its folder's directory order.
    auto listed = Worktrees::listed(repo);
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], (Worktrees::Listed{home / "shop-busy", "busy", false}));
    EXPECT_EQ(listed[1], (Worktrees::Listed{home / "shop-held", "held", true}));

    auto project = sorted();
    auto busy = project.busyWorktrees;
    std::sort(busy.begin(), busy.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(busy, (std::vector<Project::BusyWorktree>{{"~/shop-busy", 2}, {"~/shop-held (locked)", 0}}));
    EXPECT_TRUE(worktreeClutter(project).empty());
    std::vector<std::string> worktrees = project.worktrees;
    std::sort(worktrees.begin(), worktrees.end());
    EXPECT_EQ(worktrees, (std::vector<std::string>{home / "shop-busy", home / "shop-held"}));
}

TEST_F(WorktreesTest, SpareWorktreesInsideAndOutsideBecomeClutter) {
    std::string inner = repo + "/wt/feature";
    std::string outer = home / "elsewhere/shop-out";
    git(repo, {"worktree", "add", "-q", "-b", "feature", inner});
    git(repo, {"worktree", "add", "-q", "-b", "out", outer});
    auto project = sorted();
    std::map<std::string, Clutter> spare;
    for (const auto& c : worktreeClutter(project)) spare[c.url] = c;
    ASSERT_EQ(spare.size(), 2u);
    ASSERT_EQ(spare.count(inner), 1u);
    // The path is relative to the repository for a worktree inside it and absolute for one
    // outside. The branch still exists, so the command names it without -b.
    EXPECT_EQ(spare[inner].rebuild, "git worktree add \"wt/feature\" feature");
    EXPECT_EQ(spare[inner].note, "Worktree of feature. The branch and its commits stay in the repository");
    EXPECT_EQ(spare[inner].size, -1);  // not in the size cache: left for later
    ASSERT_EQ(spare.count(outer), 1u);
    EXPECT_EQ(spare[outer].rebuild, "git worktree add \"" + outer + "\" out");
    // Found by the reader and listed by git: one entry, not two.
    std::vector<std::string> worktrees = project.worktrees;
    std::sort(worktrees.begin(), worktrees.end());
    EXPECT_EQ(worktrees, (std::vector<std::string>{outer, inner}));
    EXPECT_TRUE(project.busyWorktrees.empty());
}

TEST_F(WorktreesTest, SpareWorktreeShowsACachedSizeAndSortsBeforeUnmeasured) {
    git(repo, {"worktree", "add", "-q", "-b", "a", home / "wt-a"});
    git(repo, {"worktree", "add", "-q", "-b", "b", home / "wt-b"});
    // Measuring puts the size in the cache before sort looks there. It is done for wt-b so that
    // name order alone would give the wrong result.
    std::int64_t measured = SizeCache::size(home / "wt-b");
    auto spare = worktreeClutter(sorted());
    ASSERT_EQ(spare.size(), 2u);
    EXPECT_EQ(spare[0].url, home / "wt-b");
    EXPECT_EQ(spare[0].size, measured);
    EXPECT_GT(measured, 0);
    EXPECT_EQ(spare[1].size, -1);
}

TEST_F(WorktreesTest, DetachedWorktreeHasNoBranch) {
    git(repo, {"worktree", "add", "-q", "--detach", home / "shop-detached"});
    auto spare = worktreeClutter(sorted());
    ASSERT_EQ(spare.size(), 1u);
    EXPECT_EQ(spare[0].rebuild, "git worktree add \"" + home / "shop-detached" + "\"");
    EXPECT_EQ(spare[0].note, "Worktree. Its commits stay in the repository");
}

TEST_F(WorktreesTest, WorktreeDeletedByHandIsLeftOut) {
    git(repo, {"worktree", "add", "-q", "-b", "gone", home / "shop-gone"});
    // Deleting the folder leaves git's own record of the worktree behind, so listed has to drop
    // entries whose folder is gone.
    ASSERT_TRUE(platform::files::removeTree(home / "shop-gone").ok());
    EXPECT_TRUE(Worktrees::listed(repo).empty());
    auto project = sorted();
    EXPECT_TRUE(project.worktrees.empty());
    EXPECT_TRUE(worktreeClutter(project).empty());
}

TEST_F(WorktreesTest, CheckoutOfAnotherRepositoryInsideIsStillTreated) {
    std::string other = newRepo(home / "other");
    // This worktree lies inside shop but belongs to other, so shop's git does not list it and the
    // reader has to find it.
    git(other, {"worktree", "add", "-q", "-b", "lent", repo + "/lent"});
    auto project = sorted();
    auto spare = worktreeClutter(project);
    ASSERT_EQ(spare.size(), 1u);
    EXPECT_EQ(spare[0].url, repo + "/lent");
    EXPECT_EQ(spare[0].rebuild, "git worktree add \"lent\" lent");  // branch asked of the checkout itself

    std::ofstream(repo + "/lent/README.md") << "edited\n";
    auto busy = sorted();
    EXPECT_EQ(busy.busyWorktrees, (std::vector<Project::BusyWorktree>{{"lent", 1}}));
}

TEST_F(WorktreesTest, ProjectReachedThroughALinkListsEachWorktreeOnce) {
    git(repo, {"worktree", "add", "-q", "-b", "feature", repo + "/wt/feature"});
    // git reports real paths while the reader keeps the link's path, so the two must be recognised
    // as the same worktree or it would be listed twice.
    std::string link = home.dir().symlink(repo, "shop-link");
    Project project = ProjectReader::read(link);
    ASSERT_EQ(project.worktrees, std::vector<std::string>{link + "/wt/feature"});
    Worktrees::sort(project);
    auto spare = worktreeClutter(project);
    ASSERT_EQ(spare.size(), 1u);
    EXPECT_EQ(spare[0].rebuild, "git worktree add \"wt/feature\" feature");
    EXPECT_EQ(project.worktrees.size(), 1u);
}

TEST_F(WorktreesTest, NotARepositoryListsNothing) {
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(Worktrees::listed(home / "nowhere").empty());
}

}  // namespace
