/*
 * Runs GitActions against real repositories in a temporary folder: switchPlan looks at the working
 * copy and says where a switch would go and what blocks it, and switchToMain carries that plan
 * out. The fixture leaves "feature" checked out and pushed, and each test then bends that state
 * before asking for a plan. A plan holds names and counts taken at one moment, so some tests build
 * one by hand or run it after the repository has changed. Outcomes keep switching and updating
 * apart, because a switch can succeed while the update doesn't. Messages are compared as text,
 * which is why the language is forced.
 */
#include "git/GitActions.h"

#include "language/L.h"

#include "GitRepos.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::commitFile;
using git_repos::commits;
using git_repos::currentBranch;
using testing_support::git;
using git_repos::head;
using testing_support::tryGit;
using GitActions::SwitchPlan;
using GitActions::SwitchOutcome;

const std::string oneFileEn =
    "1 file has changes that aren't saved to Git yet. Commit it first, so nothing is lost.";
const std::string oneFileAr = "في ملف واحد تغييرات لم تُحفظ في Git بعد. أودِعه أولًا حتى لا يضيع شيء.";

// A working repository with main pushed to a bare "origin", and a branch
// "feature" (pushed too, so nothing blocks) checked out.
class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: feature starts from the main that is already pushed, gets a commit of
        // its own, and is pushed last. Without that push the commit would exist only here, and
        // every plan would start out blocked.
        git_repos::pushedToOrigin(origin, work);
        git(work, {"switch", "-q", "-c", "feature"});
        commitFile(work, "f.txt", "f");
        git(work, {"push", "-q", "origin", "feature"});
    }

    // Puts new work on the online main from another clone.
    void pushFromElsewhere(const std::string& file) { git_repos::pushFromElsewhere(home, origin, file); }

    // Members are built in the order written, so home has to stand before the two paths made from
    // it. English is in force from the start; a test that wants Arabic puts a second scoped object
    // on top.
    L::ScopedLanguageForTesting english{false};
    testing_support::GitHome home;
    const std::string origin = home / "origin.git";
    const std::string work = home / "work";
};

TEST_F(SwitchTest, FeatureToMainWithNothingInTheWay) {
    // The plan's values in order: the branch left, the branch to go to, the number of untracked
    // entries, and the blocking sentence, if there is one.
    EXPECT_EQ(GitActions::switchPlan(work), (SwitchPlan{"feature", "main", 0, std::nullopt}));
}

TEST_F(SwitchTest, AlreadyOnTheDefaultBranchGivesNoPlan) {
    git(work, {"switch", "-q", "main"});
    EXPECT_EQ(GitActions::switchPlan(work), std::nullopt);
}

TEST_F(SwitchTest, NoPlanWithoutACurrentOrADefaultBranch) {
    git(work, {"switch", "-q", "--detach", "feature"});
    EXPECT_EQ(GitActions::switchPlan(work), std::nullopt) << "detached head";
    // Back on a branch, so that the next empty plan can come only from the missing default and not
    // from the detached head.
    git(work, {"switch", "-q", "feature"});
    git(work, {"branch", "-m", "main", "stable"});
    EXPECT_EQ(GitActions::switchPlan(work), std::nullopt) << "no main, master, trunk, nor origin/HEAD";
    EXPECT_EQ(GitActions::switchPlan(home.dir().mkdir("plain")), std::nullopt) << "not a repository";
}

struct DefaultCase {
    std::vector<std::string> localBranches;   // renamed or made beside "feature"
    std::optional<std::string> originHead;    // the branch refs/remotes/origin/HEAD names
    std::string expected;
};

TEST_F(SwitchTest, DefaultBranchLocalNamesFirstThenTheRemotesDefault) {
    const std::vector<DefaultCase> cases = {
        {{"main"}, std::nullopt, "main"},
        {{"master"}, std::nullopt, "master"},
        {{"trunk"}, std::nullopt, "trunk"},
        {{"trunk", "master"}, std::nullopt, "master"},
        {{"trunk", "master", "main"}, std::nullopt, "main"},
        {{"master"}, "main", "master"},  // local candidates come first
        {{}, "main", "main"},
        {{}, "develop", "develop"},
        {{}, "release/2.0", "release/2.0"},  // the whole name, slashes and all
    };
    // The commit is noted before main is deleted, because each row makes its branches from it. Git
    // allows the deletion since feature is the branch checked out.
    const std::string base = head(work, "refs/heads/main");
    git(work, {"branch", "-D", "main"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Every row starts with none of the three candidates. Deleting a branch that doesn't exist
        // fails in git, and here that is expected, hence tryGit.
        for (const std::string name : {"main", "master", "trunk"})
            tryGit(work, {"branch", "-D", name});
        // A default left by an earlier row would otherwise decide the later ones. This removes the
        // pointer itself, not the remote branch it names.
        tryGit(work, {"symbolic-ref", "--delete", "refs/remotes/origin/HEAD"});
        for (const auto& name : c.localBranches) git(work, {"branch", name, base});
        if (c.originHead) {
            // The remote branch is made first; a symbolic ref alone would point at nothing and
            // couldn't be resolved to a commit.
            git(work, {"update-ref", "refs/remotes/origin/" + *c.originHead, base});
            git(work, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/" + *c.originHead});
        }
        const auto plan = GitActions::switchPlan(work);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->from, "feature");
        // The "release/2.0" row catches a name cut at its last slash, which would give "2.0".
        EXPECT_EQ(plan->to, c.expected);
    }
}

// A local branch named "origin/main" makes git's short name of origin's
// default "remotes/origin/main"; a tag named "feature" makes the current
// branch's "heads/feature". Neither may leak into the plan.
TEST_F(SwitchTest, AmbiguousShortNamesDoNotLeakIntoThePlan) {
    // With main renamed no local candidate is left, so the target has to come from origin's
    // default, the name that is ambiguous here.
    git(work, {"branch", "-m", "main", "old"});
    // git remote set-head refuses a branch that has no remote-tracking ref, so this comes before
    // it.
    git(work, {"update-ref", "refs/remotes/origin/main", head(work, "refs/heads/old")});
    git(work, {"remote", "set-head", "origin", "main"});
    git(work, {"branch", "origin/main", "old"});
    git(work, {"tag", "feature"});
    EXPECT_EQ(GitActions::switchPlan(work), (SwitchPlan{"feature", "main", 0, std::nullopt}));
}

TEST_F(SwitchTest, UntrackedFilesAreCountedAndNeverBlock) {
    git_repos::write(work, "new1.txt", "x");
    // This file sits in a folder that is itself untracked, and that folder counts as one entry:
    // new1.txt, notes/ and new3.txt make 3.
    home.dir().write("work/notes/new2.txt", "x");
    git_repos::write(work, "new3.txt", "x");
    // git shows an untracked folder as one line.
    EXPECT_EQ(GitActions::switchPlan(work), (SwitchPlan{"feature", "main", 3, std::nullopt}));
}

struct BlockerCase {
    std::string name;
    int modified = 0;       // tracked files changed
    int untracked = 0;
    int localCommits = 0;   // commits on feature that no remote has
    std::optional<std::string> english;
    std::optional<std::string> arabic;
};

TEST_F(SwitchTest, BlockersInBothLanguages) {
    // Changed files are reported ahead of local commits: one changed file with two local commits
    // gives the file sentence. Untracked files stay out of the number, so two changed and one
    // untracked say 2, not 3.
    const std::vector<BlockerCase> cases = {
        {"nothing", 0, 1, 0, std::nullopt, std::nullopt},
        {"one changed file", 1, 0, 0, oneFileEn, oneFileAr},
        {"one changed beats local work", 1, 0, 2, oneFileEn, oneFileAr},
        {"two changed, one untracked", 2, 1, 0,
         "2 files have changes that aren't saved to Git yet. Commit them first, so nothing is lost.",
         "في ٢ ملفات تغييرات لم تُحفظ في Git بعد. أودِعها أولًا حتى لا يضيع شيء."},
        {"twelve changed", 12, 0, 0,
         "12 files have changes that aren't saved to Git yet. Commit them first, so nothing is lost.",
         "في ١٢ ملفات تغييرات لم تُحفظ في Git بعد. أودِعها أولًا حتى لا يضيع شيء."},
        {"work only on this computer", 0, 0, 2,
         "feature has work that's only on this computer. Save it online first (the step above).",
         "في \u2068feature\u2069 عمل موجود على هذا الحاسوب فقط. احفظه على الإنترنت أولًا (الخطوة السابقة)."},
    };
    // Twelve is the largest number of changed files a row asks for. They are committed and pushed
    // first, so that writing to them counts as a change to a tracked file and the commits
    // themselves don't count as local work.
    for (int i = 0; i < 12; ++i) commitFile(work, "tracked" + std::to_string(i) + ".txt", "before");
    git(work, {"push", "-q", "origin", "feature"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Going back to origin/feature drops both the edits and the local commits of the row
        // before; clean then takes the untracked files, which reset leaves in place.
        git(work, {"reset", "-q", "--hard", "origin/feature"});
        git(work, {"clean", "-q", "-fd"});
        // Commits come before the loose edits, so the files meant to stay uncommitted don't exist
        // yet when these are made.
        commits(work, "local.txt", c.localCommits);
        for (int i = 0; i < c.modified; ++i)
            git_repos::write(work, "tracked" + std::to_string(i) + ".txt", "after");
        for (int i = 0; i < c.untracked; ++i) git_repos::write(work, "loose" + std::to_string(i), "x");
        for (const bool arabic : {false, true}) {
            L::ScopedLanguageForTesting language(arabic);
            // The blocking sentence is worded when the plan is made, so each language needs a plan
            // of its own.
            const auto plan = GitActions::switchPlan(work);
            ASSERT_TRUE(plan);
            EXPECT_EQ(plan->untracked, c.untracked);
            EXPECT_EQ(plan->blocker, arabic ? c.arabic : c.english);
            // blockedBy gives the reason without words; it must be present exactly when the
            // sentence is.
            EXPECT_EQ(plan->blockedBy.has_value(), plan->blocker.has_value());
        }
    }
}

TEST_F(SwitchTest, WorkOnlyOnThisComputerBlocksWhenThereIsNoRemoteAtAll) {
    // Removing a remote also removes its remote-tracking branches, so the commit that SetUp pushed
    // now counts as being on no remote.
    git(work, {"remote", "remove", "origin"});
    const auto plan = GitActions::switchPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->blocker,
              "feature has work that's only on this computer. Save it online first (the step above).");
    EXPECT_EQ(plan->blockedBy, GitActions::SwitchBlock::localOnlyWork);
}

TEST_F(SwitchTest, SwitchesAndCatchesUpWithTheOnlineCopy) {
    // The online main is now one step ahead of the local one, so "updated" has to mean a real
    // pull.
    pushFromElsewhere("theirs.txt");
    git_repos::write(work, "loose.txt", "travels along");
    const auto plan = GitActions::switchPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(GitActions::switchToMain(*plan, work),
              (SwitchOutcome{true, true, "Now on main, up to date with the online copy."}));
    EXPECT_EQ(currentBranch(work), "main");
    // Compared with the bare repository itself, since the message alone wouldn't prove that the
    // new commit arrived.
    EXPECT_EQ(head(work), head(origin, "refs/heads/main"));
    EXPECT_TRUE(std::filesystem::exists(work + "/loose.txt"));
}

TEST_F(SwitchTest, SwitchWithoutARemote) {
    git(work, {"remote", "remove", "origin"});
    // Built by hand: without a remote, switchPlan would block this for local-only work and the
    // switch would not be tried.
    const SwitchPlan plan{"feature", "main", 0, std::nullopt};
    L::ScopedLanguageForTesting arabic(true);
    const auto result = GitActions::switchToMain(plan, work);
    EXPECT_TRUE(result.switched);
    // Having nothing to update from leaves updated false but doesn't undo the switch or count
    // against it.
    EXPECT_FALSE(result.updated);
    EXPECT_EQ(L::plain(result.message), "أنت الآن على main. لا توجد نسخة على الإنترنت للتحديث منها.");
    EXPECT_EQ(currentBranch(work), "main");
}

TEST_F(SwitchTest, DivergedDefaultBranchIsSwitchedToButLeftAsItWas) {
    pushFromElsewhere("theirs.txt");
    git(work, {"switch", "-q", "main"});
    // Main now has one commit here and another online, neither an ancestor of the other, so no
    // fast-forward is possible. The hash is kept to show later that main didn't move.
    const std::string mine = commitFile(work, "mine.txt", "mine");
    git(work, {"switch", "-q", "feature"});
    const auto plan = GitActions::switchPlan(work);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->blocker, std::nullopt);  // only the current branch's work counts
    EXPECT_EQ(GitActions::switchToMain(*plan, work),
              (SwitchOutcome{true, false,
                            "Now on main. It couldn't be updated as a simple step forward, so it was "
                            "left as it was: Both this computer and the online copy have new work on it, so "
                            "they weren't combined automatically. Nothing was changed."}));
    EXPECT_EQ(currentBranch(work), "main");
    EXPECT_EQ(head(work), mine);
}

TEST_F(SwitchTest, BlockedPlanIsNotRun) {
    // SetUp committed f.txt, so this is a change to a tracked file and it blocks; a new file would
    // not.
    git_repos::write(work, "f.txt", "changed");
    const auto plan = GitActions::switchPlan(work);
    ASSERT_TRUE(plan);
    ASSERT_TRUE(plan->blocker);
    // The plan's own sentence comes back as the message, and git is not asked to switch.
    EXPECT_EQ(GitActions::switchToMain(*plan, work), (SwitchOutcome{false, false, *plan->blocker}));
    EXPECT_EQ(currentBranch(work), "feature");
}

TEST_F(SwitchTest, GitsRefusalToOverwriteFilesIsReported) {
    // main tracks b.txt; feature has an untracked b.txt of its own.
    git(work, {"switch", "-q", "main"});
    commitFile(work, "b.txt", "tracked on main");
    git(work, {"push", "-q", "origin", "main"});
    // Leaving main takes its tracked b.txt out of the folder, so the file written next is an
    // untracked one on feature.
    git(work, {"switch", "-q", "feature"});
    git_repos::write(work, "b.txt", "my own");
    const auto plan = GitActions::switchPlan(work);
    // The clash isn't foreseen: the plan counts b.txt as one untracked file and lets it pass. It
    // comes to light when git itself refuses.
    ASSERT_EQ(plan, (SwitchPlan{"feature", "main", 1, std::nullopt}));
    // One plan can be run twice because a refused switch leaves both the branch and the files as
    // they were.
    for (const bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        const auto result = GitActions::switchToMain(*plan, work);
        EXPECT_FALSE(result.switched);
        EXPECT_EQ(L::plain(result.message),
                  arabic ? "تعذّر على Git الانتقال إلى main: كانت بعض الملفات ستُستبدل. لم يتغير شيء."
                         : "Git couldn't switch to main: Some files would be overwritten. Nothing was changed.");
    }
    EXPECT_EQ(currentBranch(work), "feature");
}

TEST_F(SwitchTest, StalePlanToAMissingBranchCarriesGitsWords) {
    const SwitchPlan plan{"feature", "gone", 0, std::nullopt};
    // The reason after the colon is git's own, without the "fatal:" that git puts before it.
    EXPECT_EQ(GitActions::switchToMain(plan, work),
              (SwitchOutcome{false, false, "Git couldn't switch to gone: invalid reference: gone"}));
}

TEST_F(SwitchTest, DefaultOnlyOnlineIsMadeLocally) {
    git(work, {"branch", "-D", "main"});
    git(work, {"fetch", "-q", "origin"});
    git(work, {"remote", "set-head", "origin", "main"});
    // Pushed after the fetch, so origin/main here is one commit behind. The local main is made
    // from that older commit and still has to be pulled forward to match the online one.
    pushFromElsewhere("theirs.txt");
    const auto plan = GitActions::switchPlan(work);
    ASSERT_EQ(plan, (SwitchPlan{"feature", "main", 0, std::nullopt}));
    EXPECT_EQ(GitActions::switchToMain(*plan, work),
              (SwitchOutcome{true, true, "Now on main, up to date with the online copy."}));
    EXPECT_EQ(head(work), head(origin, "refs/heads/main"));
}

// A remote whose name begins with a dash is never handed to git as an
// option: git pull drops the "--" on its way to git fetch, so no pull runs.
TEST_F(SwitchTest, DashRemoteIsNotPulledFrom) {
    pushFromElsewhere("theirs.txt");
    // The "--" keeps git from reading the new name "-x" as an option of the rename itself.
    git(work, {"remote", "rename", "--", "origin", "-x"});
    const std::string before = head(work, "refs/heads/main");
    const auto plan = GitActions::switchPlan(work);
    ASSERT_TRUE(plan);
    const auto result = GitActions::switchToMain(*plan, work);
    EXPECT_EQ(result,
              (SwitchOutcome{true, false,
                            "Now on main. It couldn't be updated as a simple step forward, so it was "
                            "left as it was: Git would read the remote's name \"-x\" as an option."}));
    // An unmoved main shows that no pull ran, although the online copy had a newer commit to
    // offer.
    EXPECT_EQ(head(work), before);
}

}  // namespace

namespace {

// The remote's default may name a branch that begins with a dash. git will not
// make a local branch of that name, and says so about the name: it was never
// read as an option (that would be "unknown switch").
TEST_F(SwitchTest, DashDefaultBranchIsNeverAnOption) {
    git(work, {"push", "-q", "origin", "main:refs/heads/-z"});
    git(work, {"fetch", "-q", "origin"});
    git(work, {"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/-z"});
    // A local main would be preferred over the remote's default, and "-z" would never be chosen.
    git(work, {"branch", "-D", "main"});
    const auto plan = GitActions::switchPlan(work);
    ASSERT_EQ(plan, (SwitchPlan{"feature", "-z", 0, std::nullopt}));
    EXPECT_EQ(GitActions::switchToMain(*plan, work),
              (SwitchOutcome{false, false, "Git couldn't switch to -z: '-z' is not a valid branch name"}));
    EXPECT_EQ(currentBranch(work), "feature");

    // Made by hand, the branch is switched to and pulled by its full name.
    git(work, {"update-ref", "refs/heads/-z", "refs/remotes/origin/-z"});
    pushFromElsewhere("theirs.txt");
    // Puts the other clone's newer main on the online "-z", so the local branch made above is
    // behind and the pull has something to bring.
    git(home / "other", {"push", "-q", "origin", "main:refs/heads/-z"});
    // The same plan works now: it holds just the names, and the branch is looked up when the plan
    // is run.
    EXPECT_EQ(GitActions::switchToMain(*plan, work),
              (SwitchOutcome{true, true, "Now on -z, up to date with the online copy."}));
    EXPECT_EQ(currentBranch(work), "-z");
    EXPECT_EQ(head(work), head(origin, "refs/heads/-z"));
}

}  // namespace

namespace {

// Inside the Arabic sentence the branch keeps its own digits and its own
// direction; the sentence around it is Arabic.
TEST_F(SwitchTest, ArabicSentencesKeepTheBranchAsWritten) {
    // release-2 exists and can be switched to, while v3.1 is not made, so the two rows reach the
    // success and the refusal sentence.
    git(work, {"branch", "release-2", "main"});
    git(work, {"remote", "remove", "origin"});
    struct Row {
        const char* name;
        SwitchPlan plan;
        std::string arabic;  // as read, without the direction marks
        std::string branch;
    };
    const std::vector<Row> rows{
        {"no remote", {"feature", "release-2", 0, std::nullopt},
         "أنت الآن على release-2. لا توجد نسخة على الإنترنت للتحديث منها.", "release-2"},
        {"git refuses", {"feature", "v3.1", 0, std::nullopt}, "تعذّر على Git الانتقال إلى v3.1: ", "v3.1"},
    };
    L::ScopedLanguageForTesting arabic(true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string message = GitActions::switchToMain(row.plan, work).message;
        // Only the beginning is compared, because in the refusal git's own words follow the colon.
        // Both lengths are in bytes, so matching text is not cut inside a letter.
        EXPECT_EQ(L::plain(message).substr(0, row.arabic.size()), row.arabic);
        // The two marks are Unicode's first-strong isolate and its closing mark. Between them the
        // name keeps Western digits, unlike the counts in the Arabic sentences.
        EXPECT_NE(message.find("\u2068" + row.branch + "\u2069"), std::string::npos) << message;
        // The first row really did switch; the next must start from feature again, as its plan
        // says.
        git(work, {"switch", "-q", "feature"});
    }
}

}  // namespace
