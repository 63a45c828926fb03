#include "projects/GitFacts.h"

#include "projects/GitCheck.h"

#include "GitTestRepo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>

namespace {

using testing_support::commitFile;
using testing_support::git;
using testing_support::initRepo;

// Counts the git children; the real runner answers.
class CountingRunner : public platform::ProcessRunner {
public:
    std::atomic<int> count{0};
    platform::ProcessOutput run(const platform::ProcessRequest& r) override {
        ++count;
        return platform::systemRunner().run(r);
    }
    platform::ProcessOutput pipe(const platform::ProcessRequest& a, const platform::ProcessRequest& b) override {
        count += 2;
        return platform::systemRunner().pipe(a, b);
    }
};

class GitFactsTest : public ::testing::Test {
protected:
    void SetUp() override { GitFacts::reset(); }
    void TearDown() override { GitFacts::reset(); }

    // The remembered report, and how many git children it took.
    std::pair<GitReport, int> remembered(const std::string& folder, platform::TimePoint when) {
        CountingRunner counting;
        platform::git::ScopedRunnerForTesting seam(counting);
        GitReport r = GitFacts::report(folder, when);
        return {r, counting.count.load()};
    }

    testing_support::GitHome home;
    git_test::LargeFileCacheInHome cache{home};
    const platform::TimePoint now = platform::fromSecondsSince1970(1'720'000'000);
};

// Every kind of change that can alter an answer, made one after the other to
// one repository: after each the remembered report equals git asked afresh,
// and without a change it is given without asking git at all.
TEST_F(GitFactsTest, NeverStaleWhateverChanges) {
    const std::string origin = testing_support::initBareRepo(home / "origin.git");
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "aaaa", 1'710'000'000);
    commitFile(repo, "b.txt", "bbbb", 1'710'000'100);
    git(repo, {"remote", "add", "origin", origin});
    git(repo, {"push", "-q", "origin", "main"});
    git(repo, {"branch", "feature"});
    home.dir().write("repo/.gitignore", "ignored/\n");
    git(repo, {"add", ".gitignore"});
    git(repo, {"commit", "-q", "-m", "ignore"});
    const auto write = [&](const std::string& relative, const std::string& text) { home.dir().write("repo/" + relative, text); };

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"nothing yet", [] {}},
        {"a commit", [&] { commitFile(repo, "c.txt", "cccc"); }},
        {"a tracked file edited, same size", [&] { write("a.txt", "AAAA"); }},
        {"a tracked file edited back", [&] { write("a.txt", "aaaa"); }},
        {"an untracked file", [&] { write("new.txt", "n"); }},
        {"an untracked file deep down", [&] { write("deep/er/still/x.txt", "x"); }},
        {"a file in an ignored folder", [&] { write("ignored/x.txt", "x"); }},
        {"the ignore rules", [&] { write(".gitignore", "ignored/\ndeep/\n"); }},
        {"the user's global ignore file", [&] { write("../.config/git/ignore", "new.txt\n"); }},
        {"a file staged", [&] { git(repo, {"add", "new.txt", "-f"}); }},
        {"a tracked file deleted", [&] { std::filesystem::remove(repo + "/b.txt"); }},
        {"a checkout", [&] { git(repo, {"checkout", "-q", "-f", "feature"}); }},
        {"a branch created", [&] { git(repo, {"branch", "extra", "main"}); }},
        {"a branch moved", [&] { git(repo, {"update-ref", "refs/heads/extra", "main~1"}); }},
        {"a branch deleted", [&] { git(repo, {"branch", "-D", "extra"}); }},
        {"refs packed", [&] { git(repo, {"pack-refs", "--all"}); }},
        {"a remote added", [&] { git(repo, {"remote", "add", "backup", "https://u:p@example.com/o/r.git"}); }},
        {"a remote's address changed", [&] { git(repo, {"config", "remote.origin.url", "git@host:o/r.git"}); }},
        {"a push", [&] {
             git(repo, {"config", "remote.origin.url", origin});
             git(repo, {"push", "-q", "origin", "feature"});
         }},
        {"a stash", [&] {
             write("a.txt", "zzzz");
             git(repo, {"stash", "-q"});
         }},
        {"a setting in an included file", [&] {
             write("../extra.gitconfig", "[remote \"origin\"]\n\turl = https://elsewhere.example/x.git\n");
             git(repo, {"config", "include.path", home / "extra.gitconfig"});
         }},
        {"the included file edited", [&] {
             write("../extra.gitconfig", "[remote \"origin\"]\n\turl = https://third.example/y.git\n");
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        const auto [first, asked] = remembered(repo, now);
        EXPECT_EQ(first, GitCheck::report(repo, now));
        const auto [again, askedAgain] = remembered(repo, now);
        EXPECT_EQ(again, first);
        EXPECT_EQ(askedAgain, 0) << "nothing changed, git is not asked";
    }
}

// Stale branches are judged against the moment of each call, not the moment
// git was asked.
TEST_F(GitFactsTest, TimePassingMakesBranchesStaleWithoutAskingGit) {
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a", 1'700'000'000);
    git(repo, {"checkout", "-q", "-b", "idle"});
    commitFile(repo, "idle.txt", "i", 1'710'000'000);  // not merged into main
    git(repo, {"checkout", "-q", "main"});
    commitFile(repo, "b.txt", "b", 1'715'000'000);
    const auto when = platform::fromSecondsSince1970(1'710'000'000 + 90 * 86'400);
    const auto later = when + std::chrono::seconds(1);

    EXPECT_TRUE(remembered(repo, when).first.staleBranches.empty());
    const auto [stale, asked] = remembered(repo, later);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(stale, GitCheck::report(repo, later));
    EXPECT_EQ(stale.staleBranches, std::vector<std::string>{"idle"});
}

// The backed-up-elsewhere questions are remembered per repository state too.
TEST_F(GitFactsTest, NewestAndMissingCommitsFollowBothRepositories) {
    const std::string origin = testing_support::initBareRepo(home / "origin.git");
    const std::string a = initRepo(home / "a");
    commitFile(a, "1.txt", "1");
    git(a, {"remote", "add", "origin", origin});
    git(a, {"push", "-q", "origin", "main"});
    const std::string b = home / "b";
    testing_support::run({"git", "clone", "-q", origin, b});

    const auto check = [&](const char* name, std::optional<int> expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GitFacts::newest(a), GitCheck::newest(a));
        EXPECT_EQ(GitFacts::commitsMissing(GitFacts::newest(a), b), expected);
        CountingRunner counting;
        platform::git::ScopedRunnerForTesting seam(counting);
        EXPECT_EQ(GitFacts::commitsMissing(GitFacts::newest(a), b), expected);
        EXPECT_EQ(counting.count.load(), 0);
    };
    check("the same commits", 0);
    commitFile(a, "2.txt", "2");
    check("a new commit in the candidate", 1);
    git(a, {"push", "-q", "origin", "main"});
    git(b, {"fetch", "-q"});
    check("the holder fetched it", 0);
    git(b, {"update-ref", "-d", "refs/remotes/origin/main"});
    check("the holder's remote-tracking branch gone", std::nullopt);
}

}  // namespace
