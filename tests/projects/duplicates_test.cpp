/*
 * Checks three hints that a project is a copy: a name that reads like one, a root commit shared
 * with other projects, and commits already on a remote known to another project. The first two are
 * tested on hand-made projects, since ProjectDuplicates::mark needs just the URL, title and root
 * commit set here. The third uses real repositories, because its answer depends on which refs hold
 * the commits: a fixture pushes one repository to a bare remote, tests add clones, and fresh
 * reports go into Scan::markBackedUpElsewhere, which writes its findings into the list.
 */
#include "projects/ProjectDuplicates.h"

#include "ScanFixtures.h"
#include "projects/GitCheck.h"
#include "projects/Scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::commitFile;
using testing_support::git;
using testing_support::GitHome;
using scan_fixtures::newRepo;

TEST(ProjectDuplicates, NamesThatReadLikeACopy) {
    struct Case {
        const char* name;
        bool copy;
    };
    const Case cases[] = {
        {"Copy of shop", true}, {"shop_old", true},  {"shop.bak", true},     {"shop backup", true},
        {"shop 2", true},       {"shop 0", true},    {"shop 02", true},      {"SHOP ORIGINAL", true},
        {"shop", false},        {"shop2", false},    {"backup2", false},     {"shop-2", false},
        {"shop 10", false},     {"shop (1)", false}, {"2", false},           {"shop 2 ", false},
        {"", false},            {"copyright", false}, {"shop \xD9\xA2", false},  // Arabic-Indic two
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectDuplicates::looksLikeCopy(c.name), c.copy) << c.name;
}

// Without a root the project carries no git report at all, which is how a plain folder reaches the
// marking code.
Project withRoot(const std::string& url, std::optional<std::string> root) {
    Project project;
    project.url = url;
    if (root) {
        project.hasGit = true;
        project.git = GitReport{};
        project.git->rootCommit = root;
    }
    return project;
}

TEST(ProjectDuplicates, ClonesOfOneRepositoryNameEachOther) {
    // Three projects share r1 and each must list the other two in list order, never itself; r2 has
    // no partner, and the last but one has no repository.
    std::vector<Project> projects = {withRoot("/w/a", "r1"), withRoot("/w/b", "r2"), withRoot("/w/c", "r1"),
                                     withRoot("/w/shop old", std::nullopt), withRoot("/w/d", "r1")};
    // Set beforehand to show that marking leaves the field alone for a project without a twin,
    // rather than clearing it.
    projects[1].sameRepositoryAs = {"/kept/from/before"};
    ProjectDuplicates::mark(projects);
    EXPECT_EQ(projects[0].sameRepositoryAs, (std::vector<std::string>{"/w/c", "/w/d"}));
    EXPECT_EQ(projects[2].sameRepositoryAs, (std::vector<std::string>{"/w/a", "/w/d"}));
    EXPECT_EQ(projects[4].sameRepositoryAs, (std::vector<std::string>{"/w/a", "/w/c"}));
    EXPECT_EQ(projects[1].sameRepositoryAs, std::vector<std::string>{"/kept/from/before"});
    EXPECT_TRUE(projects[3].sameRepositoryAs.empty());
    EXPECT_TRUE(projects[3].looksLikeCopy);
    EXPECT_FALSE(projects[0].looksLikeCopy);
}

// The folder is plain "shop", so the mark can come only from the title.
TEST(ProjectDuplicates, TitleDecidesTheCopyName) {
    std::vector<Project> projects = {withRoot("/w/shop", std::nullopt)};
    projects[0].title = "shop copy";
    ProjectDuplicates::mark(projects);
    EXPECT_TRUE(projects[0].looksLikeCopy);
}

// Real repositories: a shared remote, clones with and without it.
class BackedUpTest : public ::testing::Test {
protected:
    // The push also creates origin/main in shop, the remote-tracking ref that shows its commits
    // are stored elsewhere.
    void SetUp() override {
        testing_support::run({"git", "init", "-q", "--bare", home / "remote.git"});
        shop = newRepo(home / "shop");
        git(shop, {"remote", "add", "origin", home / "remote.git"});
        git(shop, {"push", "-q", "origin", "main"});
    }

    Project reported(const std::string& folder) {
        Project project;
        project.url = folder;
        project.hasGit = true;
        project.git = GitCheck::report(folder, platform::Clock::now());
        return project;
    }

    // A clone of the shared remote that forgot where it came from.
    std::string localCopy(const std::string& name) {
        // Removing the remote also removes its remote-tracking refs, so the clone keeps the
        // commits but nothing in it says they were pushed.
        testing_support::run({"git", "clone", "-q", home / "remote.git", home / name});
        git(home / name, {"remote", "remove", "origin"});
        return home / name;
    }

    GitHome home;
    std::string shop;
};

TEST_F(BackedUpTest, LocalCopyWhoseCommitsArePushedElsewhere) {
    std::string copy = localCopy("shop copy");
    std::vector<Project> projects = {reported(copy), reported(shop)};
    Scan::markBackedUpElsewhere(projects);
    EXPECT_EQ(projects[0].backedUpVia, "shop");
    EXPECT_EQ(projects[0].notSyncedVia, 0);
    EXPECT_FALSE(projects[1].backedUpVia.has_value());  // it has a remote: never a candidate

    // These commits exist only in the copy. The shared history still leads to shop, and the three
    // new ones are counted as not synced.
    for (int i = 0; i < 3; ++i) commitFile(copy, "f" + std::to_string(i), "x");
    // Reports are snapshots, so they must be taken again to include the new commits.
    projects = {reported(copy), reported(shop)};
    Scan::markBackedUpElsewhere(projects);
    EXPECT_EQ(projects[0].backedUpVia, "shop");
    EXPECT_EQ(projects[0].notSyncedVia, 3);
}

TEST_F(BackedUpTest, FirstHolderInListOrderWins) {
    std::string copy = localCopy("copy");
    testing_support::run({"git", "clone", "-q", home / "remote.git", home / "second"});
    // Both second and shop have the copy's commits on their remote; second is listed first and is
    // the one named.
    std::vector<Project> projects = {reported(home / "second"), reported(copy), reported(shop)};
    Scan::markBackedUpElsewhere(projects);
    EXPECT_EQ(projects[1].backedUpVia, "second");
}

TEST_F(BackedUpTest, CommitsOnlyOnLocalBranchesDoNotCount) {
    std::string solo = newRepo(home / "solo");
    std::string holder = newRepo(home / "holder");
    git(holder, {"remote", "add", "origin", home / "remote.git"});
    // Puts solo's commits on a local branch of holder. Holder does have a remote, but nothing was
    // pushed there, so its having the commits is no proof of a backup.
    git(holder, {"fetch", "-q", solo, "main:imported"});
    std::vector<Project> projects = {reported(solo), reported(holder)};
    Scan::markBackedUpElsewhere(projects);
    EXPECT_FALSE(projects[0].backedUpVia.has_value());
    EXPECT_EQ(projects[0].notSyncedVia, 0);
}

// A fresh repository has no commit that could be looked for in another project.
TEST_F(BackedUpTest, EmptyRepositoryIsNeverACandidate) {
    testing_support::run({"git", "init", "-q", home / "empty"});
    std::vector<Project> projects = {reported(home / "empty"), reported(shop)};
    Scan::markBackedUpElsewhere(projects);
    EXPECT_FALSE(projects[0].backedUpVia.has_value());
}

}  // namespace
