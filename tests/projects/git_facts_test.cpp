/*
 * These tests hold the remembered git answers of GitFacts, and the Scan built on them, against
 * GitCheck, which asks git afresh. A recording runner passes requests on to the real git and
 * counts them, so a test checks both that an answer is right and what it cost. The usual path is
 * to build a repository under a temporary home, ask once to fill the memory, change something or
 * imitate a restart, then ask again and compare. GitFacts, LargeFileCache and SizeCache keep their
 * state for the whole process, so a test has to reset them wherever a cold start is meant.
 */
#include "projects/GitFacts.h"

#include "projects/GitCheck.h"
#include "projects/Scan.h"
#include "projects/SizeCache.h"

#include "GitTestRepo.h"
#include "platform/Files.h"
#include "testing/ProcessFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

namespace {

using testing_support::commitFile;
using testing_support::git;
using testing_support::initRepo;

// The memory under test is reached through static calls and so outlives a single test. It is
// dropped before and after each one, or a report learnt by one test could answer a question in the
// next.
class GitFactsTest : public ::testing::Test {
protected:
    void SetUp() override { GitFacts::reset(); }
    void TearDown() override { GitFacts::reset(); }

    // The remembered report, and how many git children it took.
    std::pair<GitReport, int> remembered(const std::string& folder, platform::TimePoint when) {
        // The recorder runs the real command and counts it. It is declared before the seam because
        // locals are destroyed in reverse order: the seam lets go of the recorder while the
        // recorder still exists.
        testing_support::RecordingRunner counting(testing_support::RecordingRunner::forReal);
        platform::ScopedServices seam(testing_support::withRunner(counting));
        // The count is read after the report is complete, and requests made once this method has
        // returned are no longer recorded. Callers can therefore ask GitCheck for comparison
        // without raising the number.
        GitReport r = GitFacts::report(folder, when);
        return {r, static_cast<int>(counting.count())};
    }

    // What a restart does to the memory: it is written out, then read back
    // by the next process.
    static void relaunch() {
        // Saving has to come before resetting, as a reset leaves nothing in memory to write. The
        // large-file cache goes the same way, because a report draws on it too and would otherwise
        // look warmer than after a real restart.
        GitFacts::save();
        GitFacts::reset();
        LargeFileCache::save();
        LargeFileCache::reset();
    }

    // How many git children the remembered report of each folder takes.
    std::vector<int> askedFor(const std::vector<std::string>& folders) {
        // Counts come back in the order of the folders given, so a test can compare them with a
        // list such as {0, 0} for a and b.
        std::vector<int> counts;
        for (const auto& folder : folders) {
            const auto [report, asked] = remembered(folder, now);
            // This comparison runs after remembered() has removed its recorder, so git's fresh
            // answer is checked without being counted.
            EXPECT_EQ(report, GitCheck::report(folder, now)) << folder;
            counts.push_back(asked);
        }
        return counts;
    }

    // The damage test reads and overwrites the kept file directly, so this path must stay the one
    // GitFacts::save() writes to.
    std::string factsFile() const { return home / "support/GitFacts.json"; }

    // Members are built in the order they are declared: the cache helper below takes the home in
    // its initializer, so the home has to stand first.
    testing_support::GitHome home;
    git_test::LargeFileCacheInHome cache{home};
    // A fixed moment, 2024-07-03 09:46:40 UTC, keeps branch ages the same on every run. A commit
    // dated 1'710'000'000 is about 115 days old by it.
    const platform::TimePoint now = platform::fromSecondsSince1970(1'720'000'000);
};

// Every kind of change that can alter an answer, made one after the other to
// one repository: after each the remembered report equals git asked afresh,
// and without a change it is given without asking git at all.
TEST_F(GitFactsTest, NeverStaleWhateverChanges) {
    const std::string origin = testing_support::initBareRepo(home / "origin.git");
    const std::string repo = initRepo(home / "repo");
    // Explicit commit dates fix the ages that the report judges branches by, whatever day the test
    // runs.
    commitFile(repo, "a.txt", "aaaa", 1'710'000'000);
    commitFile(repo, "b.txt", "bbbb", 1'710'000'100);
    git(repo, {"remote", "add", "origin", origin});
    git(repo, {"push", "-q", "origin", "main"});
    // The branch is made before the ignore file is committed, so main is one commit ahead of it.
    // The later checkout of feature thus takes .gitignore out of the working tree as well as
    // moving HEAD.
    git(repo, {"branch", "feature"});
    home.dir().write("repo/.gitignore", "ignored/\n");
    git(repo, {"add", ".gitignore"});
    git(repo, {"commit", "-q", "-m", "ignore"});
    // Paths are relative to the repository, and "../" reaches the home around it. That is how the
    // global ignore file and the included settings file are changed without touching the
    // repository folder.
    const auto write = [&](const std::string& relative, const std::string& text) { home.dir().write("repo/" + relative, text); };

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // The order matters, since each change starts from what the earlier ones left behind. Staging
    // new.txt needs -f, for instance, because the step before it listed that file in the global
    // ignore file.
    const std::vector<Change> changes = {
        {"nothing yet", [] {}},
        {"a commit", [&] { commitFile(repo, "c.txt", "cccc"); }},
        {"a tracked file edited, same size", [&] { write("a.txt", "AAAA"); }},
        {"a tracked file edited back", [&] { write("a.txt", "aaaa"); }},
        {"an untracked file", [&] { write("new.txt", "n"); }},
        {"an untracked file deep down", [&] { write("deep/er/still/x.txt", "x"); }},
        {"an ignore file inside the untracked folder", [&] { write("deep/er/.gitignore", "#\n"); }},
        // Rewritten where it is: no folder's time moves, yet "deep/" is no
        // longer untracked once everything in it is ignored.
        {"that ignore file rewritten to ignore all", [&] { std::ofstream(repo + "/deep/er/.gitignore") << "*\n"; }},
        {"a file deep in the untracked folder removed", [&] {
             // The previous step made this file ignore everything. A lone "#" is a comment that
             // matches nothing, so x.txt counts as untracked again just before it is removed, and
             // the ignore file itself keeps "deep/" listed.
             std::ofstream(repo + "/deep/er/.gitignore") << "#\n";
             std::filesystem::remove(repo + "/deep/er/still/x.txt");
         }},
        {"and written again", [&] { write("deep/er/still/x.txt", "x"); }},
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
             // An earlier step gave origin an address that cannot be reached here. The push needs
             // the local bare repository back.
             git(repo, {"config", "remote.origin.url", origin});
             git(repo, {"push", "-q", "origin", "feature"});
         }},
        {"a stash", [&] {
             // A stash needs something to put away. Afterwards a.txt reads as before, and what
             // remains changed is the stash entry itself.
             write("a.txt", "zzzz");
             git(repo, {"stash", "-q"});
         }},
        {"a setting in an included file", [&] {
             // The settings live outside the repository, so an answer about remotes has to depend
             // on the included file as well as on the repository's own config.
             write("../extra.gitconfig", "[remote \"origin\"]\n\turl = https://elsewhere.example/x.git\n");
             git(repo, {"config", "include.path", home / "extra.gitconfig"});
         }},
        {"the included file edited", [&] {
             // Nothing in the repository is touched here: the sole sign of the change is the file
             // that include.path names.
             write("../extra.gitconfig", "[remote \"origin\"]\n\turl = https://third.example/y.git\n");
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        // The first count is left unchecked, as the concern at this point is whether the answer is
        // right. The repeat below is the call that has to cost nothing.
        const auto [first, asked] = remembered(repo, now);
        EXPECT_EQ(first, GitCheck::report(repo, now));
        // The same folder at the same moment, with nothing done in between apart from GitCheck's
        // own questions: those must not make the remembered report look out of date either.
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
    // Main moves on after idle, and at the moment tested its last commit is about 32 days old.
    // Idle is the branch whose age crosses the limit.
    commitFile(repo, "b.txt", "b", 1'715'000'000);
    // Ninety days are 7'776'000 seconds, so this is 1'717'776'000. At exactly that age idle is not
    // yet stale, and one second later it is, which pins the limit as "more than" and not "at
    // least".
    const auto when = platform::fromSecondsSince1970(1'710'000'000 + 90 * 86'400);
    const auto later = when + std::chrono::seconds(1);

    // This call also fills the memory, which is what lets the next one be answered with no git
    // child at all.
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
    // The clone starts with a remote-tracking branch at the commit a has just pushed, so nothing
    // is missing in the first check.
    testing_support::run({"git", "clone", "-q", origin, b});

    // The expected number is how many of a's commits b lacks, and no value means that b gives no
    // answer. Each check asks twice: once to learn the new state, then once under the recorder.
    const auto check = [&](const char* name, std::optional<int> expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GitFacts::newest(a), GitCheck::newest(a));
        EXPECT_EQ(GitFacts::commitsMissing(GitFacts::newest(a), b), expected);
        // The recorder goes in after the first round of questions, so the zero below speaks of the
        // repeat alone.
        testing_support::RecordingRunner counting(testing_support::RecordingRunner::forReal);
        platform::ScopedServices seam(testing_support::withRunner(counting));
        EXPECT_EQ(GitFacts::commitsMissing(GitFacts::newest(a), b), expected);
        EXPECT_EQ(counting.count(), 0u);
    };
    check("the same commits", 0);
    commitFile(a, "2.txt", "2");
    check("a new commit in the candidate", 1);
    git(a, {"push", "-q", "origin", "main"});
    // A fetch moves b's remote-tracking branch but leaves its own main behind. The expected 0 thus
    // shows that commits held by the remote-tracking branch count as present.
    git(b, {"fetch", "-q"});
    check("the holder fetched it", 0);
    // The commits remain in b's object store and just the ref goes. The answer must become "none"
    // and not stay at the 0 remembered a moment ago.
    git(b, {"update-ref", "-d", "refs/remotes/origin/main"});
    check("the holder's remote-tracking branch gone", std::nullopt);
}

// A restart keeps what was learnt: an unchanged repository is not asked
// again, and one changed while the app was closed (a commit, a branch, a
// checkout, a fetch, a worktree, an edit in that worktree) is asked again and
// answers as git does.
TEST_F(GitFactsTest, KeptAcrossLaunchesUntilTheRepositoryChanges) {
    const std::string origin = testing_support::initBareRepo(home / "origin.git");
    const std::string repo = initRepo(home / "repo");
    commitFile(repo, "a.txt", "a", 1'710'000'000);
    git(repo, {"remote", "add", "origin", origin});
    git(repo, {"push", "-q", "-u", "origin", "main"});
    const std::string other = home / "other";
    // A second clone stands in for another person's computer: it pushes the commit that the fetch
    // step brings in.
    testing_support::run({"git", "clone", "-q", origin, other});
    const std::string linked = home / "linked";

    struct Change {
        const char* name;
        std::function<void()> make;
        // Whether the first question after the restart must reach git. It is false where nothing
        // happened since the last one.
        bool asksAgain;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}, false},
        {"a commit", [&] { commitFile(repo, "b.txt", "b", 1'710'000'100); }, true},
        {"nothing again", [] {}, false},
        {"a branch", [&] { git(repo, {"branch", "feature"}); }, true},
        {"a checkout", [&] { git(repo, {"checkout", "-q", "feature"}); }, true},
        {"a fetch", [&] {
             // The new commit reaches the repository through the bare origin, so the fetch moves a
             // remote-tracking branch while HEAD and the files stay put.
             commitFile(other, "c.txt", "c", 1'710'000'200);
             git(other, {"push", "-q", "origin", "main"});
             git(repo, {"fetch", "-q", "origin"});
         }, true},
        {"a worktree", [&] { git(repo, {"worktree", "add", "-q", "-b", "side", linked}); }, true},
        {"nothing at last", [] {}, false},
    };
    (void)remembered(repo, now);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        // What gets saved here was learnt before the change. The next process therefore reads back
        // a record that is out of date, and has to notice that by itself.
        relaunch();
        const auto [report, asked] = remembered(repo, now);
        EXPECT_EQ(report, GitCheck::report(repo, now));
        if (change.asksAgain)
            EXPECT_GT(asked, 0);
        else
            EXPECT_EQ(asked, 0);
    }

    // The linked worktree's changes and the repository's list of worktrees
    // are kept too, and asked again once the worktree is edited.
    const auto counted = [&] {
        testing_support::RecordingRunner counting(testing_support::RecordingRunner::forReal);
        platform::ScopedServices seam(testing_support::withRunner(counting));
        const int changed = GitFacts::changes(linked);
        const std::string listing = GitFacts::worktreeListing(repo);
        // This direct question to git runs while the recorder is in place. The count of 0 expected
        // below holds because the test helper does not go through the replaced runner.
        EXPECT_EQ(listing, testing_support::git(repo, {"worktree", "list", "--porcelain"}));
        return std::make_pair(changed, static_cast<int>(counting.count()));
    };
    const auto gitCount = [&] {
        // Porcelain status prints one line per changed path, so the number of lines is the number
        // of changes to expect.
        return static_cast<int>(platform::git::read({"status", "--porcelain"}, linked).lines().size());
    };
    (void)counted();
    relaunch();
    EXPECT_EQ(counted(), std::make_pair(0, 0));
    // The file is edited in the linked worktree, not in the main one. It is tracked there, so the
    // edit makes exactly one change.
    home.dir().write("linked/a.txt", "edited");
    relaunch();
    const auto [changed, asked] = counted();
    EXPECT_EQ(changed, gitCount());
    EXPECT_EQ(changed, 1);
    EXPECT_GT(asked, 0);
}

// The kept file is only a shortcut: an entry damaged while still reading as
// JSON is dropped alone, and a file of another format or none at all is
// ignored whole. No damage gives an answer git would not.
TEST_F(GitFactsTest, DamagedKeptFileNeverAnswers) {
    const std::string a = initRepo(home / "a");
    commitFile(a, "a.txt", "a");
    const std::string b = initRepo(home / "b");
    commitFile(b, "b.txt", "b");
    (void)askedFor({a, b});
    relaunch();
    // Proof that the undamaged file answers for both folders. Without it, a later "not asked" or
    // "asked again" would say nothing about the damage.
    ASSERT_EQ(askedFor({a, b}), (std::vector<int>{0, 0}));
    GitFacts::save();
    const std::string kept = *platform::files::readFile(factsFile());

    struct Damage {
        const char* name;
        std::function<std::string(nlohmann::json)> make;
        // One flag per folder, in the order passed to askedFor: true where the damage must send
        // the question back to git.
        std::vector<bool> askedAgain;  // a, b
    };
    const std::vector<Damage> damages = {
        {"one value changed", [&](nlohmann::json json) {
             // The real count is 1. A 7 has the right type and reads without complaint, so the
             // entry has to be refused for its content and not its shape.
             json["reports"][a]["value"]["commitCount"] = 7;
             return json.dump();
         }, {true, false}},
        {"one entry's shape broken", [&](nlohmann::json json) {
             // A number where the branch name belongs breaks the entry of b alone, and a must
             // still be answered from the file.
             json["reports"][b]["value"]["branch"] = 3;
             return json.dump();
         }, {false, true}},
        {"another format", [&](nlohmann::json json) {
             json["format"] = 999;
             return json.dump();
         }, {true, true}},
        {"cut short", [&](nlohmann::json json) {
             // Half of the text lacks the closing brace, so it cannot be parsed and neither entry
             // survives.
             const std::string text = json.dump();
             return text.substr(0, text.size() / 2);
         }, {true, true}},
        {"not an object", [](nlohmann::json) { return std::string("[1, 2]"); }, {true, true}},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Each damage starts from the text kept above, so damages do not add up from one case to
        // the next.
        ASSERT_TRUE(platform::files::writeAtomically(factsFile(), damage.make(nlohmann::json::parse(kept))).ok());
        GitFacts::reset();
        const auto counts = askedFor({a, b});
        // Just zero or more than zero is compared, as the exact number of children is not the
        // point. askedFor has already checked each report against git.
        for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i] > 0, damage.askedAgain[i]) << i;
    }
}

// The few children a repository's answers come from give exactly what the
// questions asked one at a time give, in the states where a shortcut could
// go wrong.
TEST_F(GitFactsTest, FoldedQuestionsAnswerAsEachQuestionAlone) {
    const std::string origin = testing_support::initBareRepo(home / "origin.git");
    // Both memories are emptied first, so the count is the full cost of a repository never seen
    // before. The limit is an upper bound: fewer children are welcome, more mean that the folding
    // has come undone.
    const auto answersMatch = [&](const std::string& repo, int mostChildren) {
        GitFacts::reset();
        LargeFileCache::reset();
        const auto [report, asked] = remembered(repo, now);
        EXPECT_EQ(report, GitCheck::report(repo, now));
        EXPECT_LE(asked, mostChildren);
    };
    struct Case {
        const char* name;
        std::function<std::string()> make;
        int mostChildren;
    };
    const std::vector<Case> cases = {
        {"no commit yet", [&] { return initRepo(home / "empty"); }, 5},
        {"branches, merged and stale, pushed and not", [&] {
             const std::string r = initRepo(home / "plain");
             commitFile(r, "a.txt", "a", 1'600'000'000);
             git(r, {"branch", "old"});
             commitFile(r, "b.txt", "b", 1'710'000'000);
             git(r, {"checkout", "-q", "-b", "idle", "old"});
             commitFile(r, "i.txt", "i", 1'600'000'100);
             git(r, {"checkout", "-q", "main"});
             git(r, {"remote", "add", "origin", origin});
             git(r, {"push", "-q", "origin", "old"});
             git(r, {"fetch", "-q", "origin"});
             // The remote's default branch becomes "old" although the checked-out branch is main,
             // so the two cannot be mistaken for each other unnoticed.
             git(r, {"remote", "set-head", "origin", "old"});
             git(r, {"tag", "-a", "-m", "v", "v1"});
             home.dir().write("plain/new.txt", "n");
             home.dir().write("plain/loose/x.txt", "x");
             return r;
         }, 5},
        {"a tag named like the branch", [&] {
             const std::string r = initRepo(home / "ambiguous");
             commitFile(r, "a.txt", "a");
             // The short name "main" now fits both a tag and a branch, and git resolves such a
             // name to the tag first. One child more is allowed for this case.
             git(r, {"tag", "main"});
             return r;
         }, 6},
        {"detached HEAD", [&] {
             const std::string r = initRepo(home / "detached");
             commitFile(r, "a.txt", "a");
             commitFile(r, "b.txt", "b");
             git(r, {"checkout", "-q", "--detach", "HEAD~1"});
             return r;
         }, 5},
        {"a branch with no commit yet beside others", [&] {
             const std::string r = initRepo(home / "orphan");
             commitFile(r, "a.txt", "a");
             // HEAD names a branch that has no commit while main has one, so "HEAD has no commit"
             // must not be taken for "the repository is empty".
             git(r, {"checkout", "-q", "--orphan", "fresh"});
             return r;
         }, 6},
        {"remotes without origin, one without an address", [&] {
             const std::string r = initRepo(home / "remotes");
             commitFile(r, "a.txt", "a");
             git(r, {"remote", "add", "zeta", "https://user:pw@example.com/z/r.git"});
             // This remote has a fetch rule but no address, and the next line gives zeta a second
             // address. Both are shapes that a one-line-per-remote reading would get wrong.
             git(r, {"config", "remote.Alpha.fetch", "+refs/heads/*:refs/remotes/Alpha/*"});
             git(r, {"config", "--add", "remote.zeta.url", "git@host:z/second.git"});
             return r;
         }, 5},
        {"a stash and a merge of unrelated histories", [&] {
             const std::string r = initRepo(home / "roots");
             commitFile(r, "a.txt", "a");
             git(r, {"checkout", "-q", "--orphan", "other"});
             commitFile(r, "o.txt", "o");
             git(r, {"checkout", "-q", "main"});
             // The merge gives main two root commits, and the stash below adds commits that no
             // branch holds.
             git(r, {"merge", "-q", "--allow-unrelated-histories", "-m", "m", "other"});
             home.dir().write("roots/a.txt", "changed");
             git(r, {"stash", "-q"});
             return r;
         }, 5},
        {"a shallow clone", [&] {
             const std::string source = initRepo(home / "deep");
             for (int i = 0; i < 3; ++i) commitFile(source, std::to_string(i) + ".txt", "x");
             testing_support::run({"git", "clone", "-q", "--depth", "1", "file://" + source, home / "shallow"});
             return home / "shallow";
         }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answersMatch(c.make(), c.mostChildren);
    }
}

// A holder whose remote-tracking branch holds the candidate's commit while
// its own HEAD is an unrelated history still counts: the shortcut that skips
// unrelated holders looks at the roots behind the remote-tracking branches.
TEST_F(GitFactsTest, BackedUpByARemoteBranchOverAnUnrelatedHistory) {
    const std::string candidate = initRepo(home / "Projects/candidate");
    commitFile(candidate, "a.txt", "a");
    const std::string holder = initRepo(home / "Projects/holder");
    commitFile(holder, "h.txt", "h");
    const std::string stranger = initRepo(home / "Projects/stranger");
    commitFile(stranger, "s.txt", "s");
    // This remote is configured but was never fetched, so the stranger has no remote-tracking
    // branch and cannot count as a holder.
    git(stranger, {"remote", "add", "origin", home / "origin-never-fetched"});
    git(holder, {"remote", "add", "origin", candidate});
    git(holder, {"fetch", "-q", "origin"});

    auto result = Scan::run({.roots = {home / "Projects"}, .toolCaches = false, .home = home.path()});
    ASSERT_EQ(result.projects.size(), 3u);
    const auto& found = result.projects[0];
    // The order of the results is checked before the first one is relied on to be the candidate.
    ASSERT_EQ(found.url, candidate);
    EXPECT_EQ(found.backedUpVia, std::optional<std::string>("holder"));
    EXPECT_EQ(found.notSyncedVia, 0);
}

// The first scan after a restart asks git nothing when nothing changed:
// the reports, the linked worktree's listing and changes, and the
// backed-up check all come from the kept file, and equal the last scan's.
TEST_F(GitFactsTest, ScanAfterARestartAsksGitNothingWhenNothingChanged) {
    const std::string shop = initRepo(home / "Projects/shop");
    commitFile(shop, "a.txt", "a");
    git(shop, {"worktree", "add", "-q", "-b", "side", home / "Projects/shop-side"});
    testing_support::run({"git", "clone", "-q", shop, home / "Projects/shop copy"});
    const Scan::Options options{.roots = {home / "Projects"}, .toolCaches = false, .home = home.path()};
    const auto first = Scan::run(options);
    ASSERT_EQ(first.projects.size(), 3u);
    EXPECT_EQ(first.projects[0].backedUpVia, std::optional<std::string>("shop copy"));

    // Nothing is saved by hand here: the first scan itself has to have written what the second one
    // reads back.
    GitFacts::reset();
    LargeFileCache::reset();
    SizeCache::reset();
    testing_support::RecordingRunner counting(testing_support::RecordingRunner::forReal);
    platform::ScopedServices seam(testing_support::withRunner(counting));
    const auto again = Scan::run(options);
    EXPECT_EQ(counting.count(), 0u);
    // The zero above would also be met by a scan that found nothing, so the projects must match
    // the first scan's in full.
    EXPECT_EQ(again.projects, first.projects);
}

}  // namespace
