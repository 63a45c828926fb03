#include "projects/GitCheck.h"

#include "config/AppConfig.h"
#include "projects/LargeFileCache.h"

#include "GitTestRepo.h"

#include <gtest/gtest.h>

namespace {

using testing_support::commitFile;
using testing_support::git;
using testing_support::initRepo;

class GitCheckTest : public ::testing::Test {
protected:
    testing_support::GitHome home;
    git_test::LargeFileCacheInHome cache{home};
    const platform::TimePoint now = platform::fromSecondsSince1970(1'720'000'000);
};

TEST_F(GitCheckTest, NoRemote) {
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a", 1'710'000'000);
    commitFile(repo, "b.txt", "b", 1'710'000'100);
    home.dir().write("repo/new.txt", "untracked");
    home.dir().write("repo/a.txt", "changed");
    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.remoteCount, 0);
    EXPECT_EQ(r.remote, std::nullopt);
    EXPECT_EQ(r.commitCount, 2);
    EXPECT_EQ(r.unpushed, 2);
    EXPECT_EQ(r.uncommitted, 2);
    EXPECT_EQ(r.branch, "main");
    ASSERT_TRUE(r.lastCommit.has_value());
    EXPECT_EQ(platform::secondsSince1970(*r.lastCommit), 1'710'000'100);
    EXPECT_EQ(r.rootCommit, git(repo, {"rev-list", "--max-parents=0", "HEAD"}));
    EXPECT_TRUE(r.largeFiles.empty());
}

TEST_F(GitCheckTest, FreshRepositoryWithoutCommits) {
    const std::string repo = initRepo(home / "fresh");
    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.branch, "main");
    EXPECT_EQ(r.commitCount, 0);
    EXPECT_EQ(r.lastCommit, std::nullopt);
    EXPECT_EQ(r.rootCommit, std::nullopt);
    EXPECT_TRUE(r.mergedBranches.empty());
    EXPECT_TRUE(r.staleBranches.empty());
}

TEST_F(GitCheckTest, NotARepositoryGivesTheEmptyReport) {
    EXPECT_EQ(GitCheck::report(home.dir().mkdir("plain"), now), GitReport{});
}

TEST_F(GitCheckTest, OriginPreferredEvenWhenListedSecond) {
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a");
    git(repo, {"remote", "add", "aaa", "https://mirror.example/team/other.git"});
    git(repo, {"remote", "add", "origin", "https://user:s3cret@github.com/team/app.git"});
    ASSERT_EQ(git(repo, {"remote"}), "aaa\norigin");
    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.remoteCount, 2);
    EXPECT_EQ(r.remote, "github.com/team/app");
    EXPECT_EQ(r.unpushed, 1);  // no remote-tracking branch holds it yet
}

TEST_F(GitCheckTest, WithoutOriginTheFirstListedRemote) {
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a");
    git(repo, {"remote", "add", "beta", "git@host.example:team/beta.git"});
    git(repo, {"remote", "add", "alpha", "ssh://git@host.example:2222/team/alpha.git"});
    EXPECT_EQ(GitCheck::report(repo, now).remote, "host.example/team/alpha");
    git(repo, {"config", "--unset", "remote.alpha.url"});
    git(repo, {"config", "remote.alpha.fetch", "+refs/heads/*:refs/remotes/alpha/*"});
    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.remoteCount, 2);
    EXPECT_EQ(r.remote, "");  // a remote with no address: present and empty
}

TEST_F(GitCheckTest, UnpushedCountsCommitsNoRemoteHolds) {
    const std::string bare = home / "origin.git";
    testing_support::run({"git", "init", "-q", "--bare", bare});
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a");
    git(repo, {"remote", "add", "origin", bare});
    git(repo, {"push", "-q", "origin", "main"});
    commitFile(repo, "b.txt", "b");
    commitFile(repo, "c.txt", "c");
    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.unpushed, 2);
    EXPECT_EQ(r.remote, home / "origin");
}

TEST_F(GitCheckTest, DetachedHeadKeepsTheUsualNames) {
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a", 1'600'000'000);
    for (const char* name : {"master", "develop", "trunk", "old-work"}) git(repo, {"branch", name});
    commitFile(repo, "b.txt", "b", 1'600'000'100);
    git(repo, {"checkout", "-q", "--detach"});
    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.branch, std::nullopt);
    EXPECT_EQ(r.mergedBranches, (std::vector<std::string>{"old-work"}));
    EXPECT_TRUE(r.staleBranches.empty());  // merged ones are reported only as merged
}

TEST_F(GitCheckTest, CurrentBranchAndUsualNamesAreNeverListed) {
    const long long t = 1'720'000'000, old = t - 200 * 86'400;
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "base.txt", "base", old);
    // Old, unmerged branches under the usual names: stale by date, yet kept.
    for (const char* name : {"master", "develop", "trunk", "left-behind"}) {
        git(repo, {"checkout", "-q", "-b", name, "main"});
        commitFile(repo, std::string(name) + ".txt", name, old + 10);
    }
    git(repo, {"checkout", "-q", "-b", "feature", "main"});
    git(repo, {"branch", "merged-too"});
    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.branch, "feature");
    // git lists "feature" and "main" as merged into HEAD; neither is reported.
    EXPECT_EQ(r.mergedBranches, (std::vector<std::string>{"merged-too"}));
    EXPECT_EQ(r.staleBranches, (std::vector<std::string>{"left-behind"}));

    git(repo, {"checkout", "-q", "--detach", "feature"});
    const auto detached = GitCheck::report(repo, now);
    EXPECT_EQ(detached.branch, std::nullopt);
    EXPECT_EQ(detached.mergedBranches, (std::vector<std::string>{"feature", "merged-too"}));
    EXPECT_EQ(detached.staleBranches, (std::vector<std::string>{"left-behind"}));
}

TEST_F(GitCheckTest, TwoRootCommitsJoinedInOrder) {
    const std::string repo = initRepo(home / "repo");
    const std::string first = commitFile(repo, "a.txt", "a");
    git(repo, {"checkout", "-q", "--orphan", "other"});
    git(repo, {"rm", "-q", "-rf", "."});
    const std::string second = commitFile(repo, "b.txt", "b");
    git(repo, {"checkout", "-q", "main"});
    git(repo, {"merge", "-q", "--allow-unrelated-histories", "-m", "join", "other"});
    const auto r = GitCheck::report(repo, now);
    const auto [low, high] = std::minmax(first, second);
    EXPECT_EQ(r.rootCommit, low + "," + high);
}

TEST_F(GitCheckTest, MergedAndStaleAtTheNinetyDayEdge) {
    const long long t = 1'720'000'000, edge = t - 7'776'000;
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "base.txt", "base", t - 200 * 86'400);
    git(repo, {"branch", "old-merged"});
    git(repo, {"branch", "develop"});
    const std::vector<std::pair<std::string, long long>> branches = {
        {"at-edge", edge}, {"past-edge", edge - 1}, {"fresh", t - 86'400}};
    for (const auto& [name, when] : branches) {
        git(repo, {"checkout", "-q", "-b", name, "main"});
        commitFile(repo, name + ".txt", name, when);
    }
    git(repo, {"checkout", "-q", "main"});
    commitFile(repo, "head.txt", "head", t - 3600);
    git(repo, {"branch", "merged-fresh"});

    const auto r = GitCheck::report(repo, now);
    EXPECT_EQ(r.mergedBranches, (std::vector<std::string>{"merged-fresh", "old-merged"}));
    EXPECT_EQ(r.staleBranches, (std::vector<std::string>{"past-edge"}));
    EXPECT_EQ(r.branch, "main");
}

TEST(GitDisplayRemote, Forms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://user:s3cret@github.com/owner/app.git", "github.com/owner/app"},
        {"  https://token@github.com/owner/app.git\n", "github.com/owner/app"},
        {"https://github.com/owner/app?x=1#frag", "github.com/owner/app"},
        {"ssh://git@host.example:2222/owner/app.git", "host.example/owner/app"},
        {"git@github.com:owner/app.git", "github.com/owner/app"},
        {"github.com:owner/app.git", "github.com:owner/app"},
        {"/srv/git/app.git", "/srv/git/app"},
        {"/srv/git/app.GIT", "/srv/git/app.GIT"},
        {"../relative/app", "../relative/app"},
        {"", ""},
        // Ill-formed addresses still never show what comes before the host.
        {"https://user:pa ss@host.example/app.git", "host.example/app"},
        {"https://user:p@ss@host.example/app.git", "host.example/app"},
        {"https://[::1]:8080/app.git", "[::1]/app"},
        // Host and path are shown unescaped, as a URL parser hands them out.
        {"https://dev.example/org/My%20Project/_git/app", "dev.example/org/My Project/_git/app"},
        {"https://host.example/caf%C3%A9.git", "host.example/café"},
        {"https://host.example/odd%zz%4", "host.example/odd%zz%4"},
        {"https://host.example/bad%FF.git", "host.example/bad%FF"},
        // Nothing of a password shows, whatever the address looks like.
        {"https://user:to/ken@host/o/a.git", "host/o/a"},
        {"https://user:token@/x", "/x"},
        {"https://u:t@:443/x", "/x"},
        {"https://user:token@", ""},
        {"https://user:tok@en@host.example/o/a.git?x=@y", "host.example/o/a"},
        {"https://host.example:8443/o/a@v2.git", "host.example/o/a@v2"},
        {"user:pa@ss@host.example:o/a.git", "host.example/o/a"},
        {"user:to/ken@host.example:o/a.git", "host.example/o/a"},
        {"user:secret@host.example", "host.example"},
        {"git@github.com:owner/app@v2.git", "github.com/owner/app@v2"},
        {"/srv/git/app@2.git", "/srv/git/app@2"},
    };
    for (const auto& [address, shown] : cases) EXPECT_EQ(GitCheck::displayRemote(address), shown) << address;
}

TEST_F(GitCheckTest, CommitsMissingFromAnotherClone) {
    const std::string bare = home / "origin.git";
    testing_support::run({"git", "init", "-q", "--bare", bare});
    const std::string a = initRepo(home / "a");
    git(a, {"remote", "add", "origin", bare});
    for (const char* f : {"1", "2", "3"}) commitFile(a, std::string(f) + ".txt", f);
    git(a, {"push", "-q", "origin", "main"});
    const std::string b = home / "b";
    testing_support::run({"git", "clone", "-q", bare, b});
    EXPECT_EQ(GitCheck::commitsMissingFrom(a, b), 0);
    commitFile(a, "4.txt", "4");
    commitFile(a, "5.txt", "5");
    EXPECT_EQ(GitCheck::commitsMissing(GitCheck::newest(a), b), 2);
    EXPECT_EQ(GitCheck::newest(a).size(), 5u);

    // Holding the commits on local branches only does not count.
    const std::string c = initRepo(home / "c");
    git(c, {"fetch", "-q", a, "main:imported"});
    EXPECT_EQ(GitCheck::commitsMissingFrom(a, c), std::nullopt);
    EXPECT_EQ(GitCheck::commitsMissing({}, b), std::nullopt);
    EXPECT_TRUE(GitCheck::newest(home.dir().mkdir("none")).empty());
}

}  // namespace
