#include "git/GitActions.h"

#include "language/L.h"
#include "projects/GitCheck.h"

#include "GitRepos.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::commitFile;
using git_repos::commits;
using testing_support::git;
using git_repos::head;
using testing_support::tryGit;
using GitActions::BranchToPush;
using GitActions::PushPlan;
using GitActions::PushOutcome;

// A working repository whose "origin" is a bare repository in the same home,
// with one commit on main already pushed (no upstream set).
class PushTest : public ::testing::Test {
protected:
    void SetUp() override { git_repos::pushedToOrigin(origin, work); }

    // Another clone that puts new work on the online main.
    void pushFromElsewhere(const std::string& file) { git_repos::pushFromElsewhere(home, origin, file); }

    std::vector<std::string> said;
    GitActions::Progress record() {
        return [this](const std::string& text) { said.push_back(text); };
    }

    L::ScopedLanguageForTesting english{false};
    testing_support::GitHome home;
    const std::string origin = home / "origin.git";
    const std::string work = home / "work";
};

TEST_F(PushTest, NothingToPushGivesNoPlan) {
    git(work, {"switch", "-q", "-c", "done"});
    git(work, {"push", "-q", "origin", "done"});
    EXPECT_EQ(GitActions::pushPlan(work), std::nullopt);
}

TEST_F(PushTest, NoRemoteGivesNoPlan) {
    git(work, {"remote", "remove", "origin"});
    commits(work, "b.txt", 2);
    EXPECT_EQ(GitActions::pushPlan(work), std::nullopt);
}

TEST_F(PushTest, NotARepositoryGivesNoPlan) {
    EXPECT_EQ(GitActions::pushPlan(home.dir().mkdir("plain")), std::nullopt);
}

TEST_F(PushTest, OneBranchAheadWithTheRemoteShownShort) {
    commits(work, "b.txt", 3);
    // The address shown is the fetch address; the pushes go to the bare one.
    git(work, {"remote", "set-url", "origin", "https://user:s3cret@example.com/team/app.git"});
    git(work, {"remote", "set-url", "--push", "origin", origin});
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (PushPlan{"origin", "example.com/team/app", {{"main", 3}}}));
    EXPECT_EQ(plan->commits(), 3);
}

TEST_F(PushTest, OnlyBranchesWithWorkNoRemoteHasInGitsOrder) {
    git(work, {"switch", "-q", "-c", "online"});
    commitFile(work, "o.txt", "o");
    git(work, {"push", "-q", "origin", "online"});
    git(work, {"switch", "-q", "-c", "zeta", "main"});
    commits(work, "z.txt", 3);
    git(work, {"switch", "-q", "-c", "beta", "main"});
    commitFile(work, "b.txt", "b");
    git(work, {"branch", "same-as-main", "main"});
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->branches, (std::vector<BranchToPush>{{"beta", 1}, {"zeta", 3}}));
    EXPECT_EQ(plan->commits(), 4);
}

TEST_F(PushTest, BranchCountsOnlyItsOwnUnpushedCommits) {
    git(work, {"switch", "-q", "-c", "first"});
    commits(work, "f.txt", 2);
    git(work, {"switch", "-q", "-c", "second"});
    commits(work, "s.txt", 3);
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->branches, (std::vector<BranchToPush>{{"first", 2}, {"second", 5}}));
}

struct RemoteCase {
    std::vector<std::string> remotes;  // added in this order, all pointing at the bare repository
    std::string expected;
};

TEST_F(PushTest, OriginPreferredElseTheFirstRemote) {
    const std::vector<RemoteCase> cases = {
        {{"upstream", "origin"}, "origin"},
        {{"origin", "upstream"}, "origin"},
        {{"upstream"}, "upstream"},
        {{"beta", "alpha"}, "alpha"},  // git lists remotes by name
    };
    commitFile(work, "b.txt", "b");
    for (const auto& c : cases) {
        for (const auto& name : git_repos::lines(git(work, {"remote"})))
            git(work, {"remote", "remove", name});
        for (const auto& name : c.remotes) git(work, {"remote", "add", name, origin});
        const auto plan = GitActions::pushPlan(work);
        ASSERT_TRUE(plan) << c.expected;
        EXPECT_EQ(plan->remote, c.expected);
    }
}

TEST_F(PushTest, PushSavesEveryBranchAndMakesItFollowItsOnlineCopy) {
    commits(work, "a.txt", 2);
    git(work, {"switch", "-q", "-c", "feature"});
    commitFile(work, "f.txt", "f");
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);

    const PushOutcome result = GitActions::push(*plan, work, record());
    EXPECT_EQ(result, (PushOutcome{{"feature", "main"}, {}, {}}));
    EXPECT_EQ(said, (std::vector<std::string>{"Saving feature", "Saving main"}));
    EXPECT_EQ(head(origin, "refs/heads/main"), head(work, "refs/heads/main"));
    EXPECT_EQ(head(origin, "refs/heads/feature"), head(work, "refs/heads/feature"));
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "origin/feature");
    EXPECT_EQ(git(work, {"rev-parse", "--abbrev-ref", "main@{upstream}"}), "origin/main");
    EXPECT_EQ(GitActions::pushPlan(work), std::nullopt);
}

TEST_F(PushTest, ProgressInArabic) {
    commitFile(work, "b.txt", "b");
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    L::ScopedLanguageForTesting arabic(true);
    GitActions::push(*plan, work, record());
    EXPECT_EQ(said, (std::vector<std::string>{"جارٍ حفظ \u2068main\u2069"}));
}

// A branch's name keeps its own digits inside an Arabic sentence.
TEST_F(PushTest, ProgressInArabicKeepsTheBranchsDigits) {
    git(work, {"switch", "-q", "-c", "release-2"});
    commitFile(work, "r.txt", "r");
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    L::ScopedLanguageForTesting arabic(true);
    GitActions::push(*plan, work, record());
    EXPECT_EQ(said, (std::vector<std::string>{"جارٍ حفظ \u2068release-2\u2069"}));
}

TEST_F(PushTest, BranchWithNewerWorkOnlineIsRefusedAndTheOthersStillGo) {
    pushFromElsewhere("theirs.txt");
    commitFile(work, "mine.txt", "mine");
    git(work, {"switch", "-q", "-c", "feature"});
    commitFile(work, "f.txt", "f");
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->branches.size(), 2u);
    const std::string onlineMain = head(origin, "refs/heads/main");
    const std::string localMain = head(work, "refs/heads/main");

    const PushOutcome result = GitActions::push(*plan, work, {});
    EXPECT_EQ(result, (PushOutcome{{"feature"}, {"main"}, {}}));
    EXPECT_EQ(head(origin, "refs/heads/main"), onlineMain);  // never forced
    EXPECT_EQ(head(work, "refs/heads/main"), localMain);
    EXPECT_NE(tryGit(work, {"config", "--get", "branch.main.merge"}).status, 0);  // no upstream
}

TEST_F(PushTest, FailedPushCarriesGitsOwnReason) {
    commitFile(work, "b.txt", "b");
    const std::string missing = home / "missing.git";
    git(work, {"remote", "set-url", "origin", missing});
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    const PushOutcome result = GitActions::push(*plan, work, {});
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_TRUE(result.pushed.empty());
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(result.failed[0].first, "main");
    EXPECT_EQ(result.failed[0].second, "'" + missing + "' does not appear to be a git repository");
}

TEST_F(PushTest, HookRejectionIsAFailureNotARefusal) {
    commitFile(work, "b.txt", "b");
    git_repos::write(origin + "/hooks", "pre-receive", "#!/bin/sh\necho 'no pushes today' >&2\nexit 1\n");
    ASSERT_EQ(::chmod((origin + "/hooks/pre-receive").c_str(), 0755), 0);
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    const PushOutcome result = GitActions::push(*plan, work, {});
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_TRUE(result.refused.empty());
    EXPECT_EQ(result.failed[0].second, "failed to push some refs to '" + origin + "'");
}

// A tag named like a branch makes git's short ref names "heads/main"; the
// plan and the push must still use the branch's own name.
TEST_F(PushTest, TagWithABranchsNameChangesNothing) {
    git(work, {"tag", "main"});
    commitFile(work, "b.txt", "b");
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->branches, (std::vector<BranchToPush>{{"main", 1}}));
    EXPECT_EQ(GitActions::push(*plan, work, {}), (PushOutcome{{"main"}, {}, {}}));
    EXPECT_EQ(head(origin, "refs/heads/main"), head(work, "refs/heads/main"));
}

// Names that begin with a dash come from the repository, and git must never
// read them as options.
TEST_F(PushTest, DashNamesAreNeverOptions) {
    // Removing "origin" drops its remote-tracking branches: main counts again.
    git(work, {"remote", "remove", "origin"});
    git(work, {"remote", "add", "--", "-x", origin});
    git(work, {"update-ref", "refs/heads/-y", "HEAD"});
    git(work, {"switch", "-q", "--", "-y"});
    commitFile(work, "y.txt", "y");
    const auto plan = GitActions::pushPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(*plan, (PushPlan{"-x", GitCheck::displayRemote(origin), {{"-y", 2}, {"main", 1}}}));
    EXPECT_EQ(GitActions::push(*plan, work, {}), (PushOutcome{{"-y", "main"}, {}, {}}));
    EXPECT_EQ(head(origin, "refs/heads/-y"), head(work, "refs/heads/-y"));
    EXPECT_EQ(git(work, {"config", "--get", "branch.-y.remote"}), "-x");
}

TEST(PushPlanTest, CommitsIsTheSumOfTheBranches) {
    EXPECT_EQ((PushPlan{"origin", "x", {}}).commits(), 0);
    EXPECT_EQ((PushPlan{"origin", "x", {{"a", 2}, {"b", 5}}}).commits(), 7);
}

}  // namespace
