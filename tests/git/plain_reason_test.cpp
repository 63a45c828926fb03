#include "git/GitActions.h"

#include "language/L.h"

#include "GitRepos.h"
#include "testing/ProcessFakes.h"

#include <gtest/gtest.h>

namespace {

const std::string signIn =
    "Git couldn't sign in to the online copy. Push once from Terminal or your Git app so your computer "
    "remembers the sign-in, then try again.";
const std::string unreachable = "The online copy couldn't be reached. Check your internet and try again.";
const std::string overwritten = "Some files would be overwritten. Nothing was changed.";
const std::string diverged =
    "Both this computer and the online copy have new work on it, so they weren't combined automatically. "
    "Nothing was changed.";

struct ReasonCase {
    std::string output;
    std::string expected;
};

TEST(PlainReasonTest, KnownTroubleInPlainWordsElseGitsOwn) {
    const std::vector<ReasonCase> cases = {
        {"To host\nremote: PERMISSION DENIED to someone.\nfatal: unable to access 'x'", signIn},
        {"fatal: could not read Username for 'https://example.com': terminal prompts disabled", signIn},
        {"remote: Authentication Failed", signIn},
        {"fatal: unable to access 'https://example.com/': Could not resolve host: example.com", unreachable},
        {"error: Your local changes to the following files would be overwritten by checkout:\n\ta.txt",
         overwritten},
        {"hint: Diverging branches can't be fast-forwarded\nfatal: Not possible to fast-forward, aborting.",
         diverged},
        {"fatal: refusing: divergent", diverged},
        // The first group that matches decides, whatever the order in the output.
        {"error: would be overwritten\nfatal: permission denied", signIn},
        // Git's own words: the first fatal or error message, hints never.
        {"hint: Updates were rejected\nhint: see git help\nfatal:   'x' does not appear to be a git repository  \n"
         "fatal: Could not read from remote repository.",
         "'x' does not appear to be a git repository"},
        {"To ../origin.git\nerror: src refspec nope does not match any", "src refspec nope does not match any"},
        {"error:\nfatal: the real reason", "the real reason"},
        // Otherwise the first line that is not a hint, a fetch heading or a ref line.
        {"\n  \nhint: a hint\nFrom ../origin\n * branch main -> FETCH_HEAD\n\t  Something odd happened \t\nlater",
         "Something odd happened"},
        {"hint: only a hint\nFrom x\n* y", "Git said no."},
        {"", "Git said no."},
        // Case matters for git's own words: "Fatal:" is not git's prefix.
        {"Fatal: shouting", "Fatal: shouting"},
    };
    L::ScopedLanguageForTesting english(false);
    for (const auto& c : cases) EXPECT_EQ(GitActions::plainReason(c.output), c.expected) << c.output;
}

TEST(PlainReasonTest, ArabicSentences) {
    L::ScopedLanguageForTesting arabic(true);
    const std::vector<ReasonCase> cases = {
        {"Permission denied (publickey).",
         "تعذّر على Git تسجيل الدخول إلى النسخة على الإنترنت. ارفع مرة واحدة من Terminal أو من تطبيق Git "
         "لديك حتى يتذكر الحاسوب تسجيل الدخول، ثم حاول مجددًا."},
        {"Could not resolve host", "تعذّر الوصول إلى النسخة على الإنترنت. تحقّق من اتصالك بالإنترنت وحاول مجددًا."},
        {"would be overwritten", "كانت بعض الملفات ستُستبدل. لم يتغير شيء."},
        {"Not possible to fast-forward",
         "في هذا الحاسوب وفي النسخة على الإنترنت عمل جديد عليه، فلم يُدمجا تلقائيًا. لم يتغير شيء."},
        {"hint: nothing else", "رفض Git."},
        // Git's own words stay as git wrote them.
        {"fatal: invalid reference: x", "invalid reference: x"},
    };
    for (const auto& c : cases) EXPECT_EQ(GitActions::plainReason(c.output), c.expected) << c.output;
}

// Records the request and answers with a prepared output.
using testing_support::RecordingRunner;

TEST(WriteRunnerTest, RunsLockedDownGitWithATimeLimitAndKeepsBothStreams) {
    platform::ProcessOutput answer;
    answer.status = 1;
    answer.output = "out\xff line\n";
    answer.error = "error: first\n";
    RecordingRunner fake(answer);
    platform::ScopedServices guard(testing_support::withRunner(fake));

    const auto out = GitActions::run({"push", "--porcelain"}, "/some/folder");
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.text, "error: first\nout\xEF\xBF\xBD line\n");  // repaired, not trimmed

    ASSERT_EQ(fake.requests().size(), 1u);
    const auto r = fake.requests()[0];
    EXPECT_EQ(r.executable, platform::git::program());
    std::vector<std::string> expected = platform::git::safety(platform::git::Mode::write).arguments;
    expected.insert(expected.end(), {"-C", "/some/folder", "push", "--porcelain"});
    EXPECT_EQ(r.arguments, expected);
    EXPECT_EQ(r.environment, platform::git::safety(platform::git::Mode::write).environment);
    EXPECT_TRUE(r.captureError);
    EXPECT_TRUE(r.input.empty());
    EXPECT_EQ(r.timeout, std::chrono::seconds(1800));
}

TEST(WriteRunnerTest, GitThatCannotStartOrRunsTooLong) {
    RecordingRunner notStarted(platform::ProcessOutput{});
    platform::ScopedServices guard(testing_support::withRunner(notStarted));
    {
        L::ScopedLanguageForTesting english(false);
        EXPECT_EQ(GitActions::run({"switch", "--", "main"}, "/f"), platform::git::Output(-1, "Git couldn't start."));
    }
    {
        L::ScopedLanguageForTesting arabic(true);
        EXPECT_EQ(GitActions::run({"switch", "--", "main"}, "/f"), platform::git::Output(-1, "تعذّر تشغيل Git."));
    }
    platform::ProcessOutput late;
    late.timedOut = true;
    late.signal = 15;
    late.error = "fatal: half a message";
    RecordingRunner tooLong(late);
    platform::ScopedServices second(testing_support::withRunner(tooLong));
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(GitActions::run({"push"}, "/f"), platform::git::Output(-1, "Git took too long and was stopped."));
}

TEST(WriteRunnerTest, ActionsCarryTheLaunchFailureInTheirSentences) {
    RecordingRunner notStarted(platform::ProcessOutput{});
    platform::ScopedServices guard(testing_support::withRunner(notStarted));
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(GitActions::switchToMain({"feature", "main", 0, std::nullopt}, "/f"),
              (GitActions::SwitchOutcome{false, false, "Git couldn't switch to main: Git couldn't start."}));
    const GitActions::PushPlan plan{"origin", "example.com/app", {{"main", 1}, {"side", 2}}};
    EXPECT_EQ(GitActions::push(plan, "/f", {}),
              (GitActions::PushOutcome{{}, {}, {{"main", "Git couldn't start."}, {"side", "Git couldn't start."}}}));
    // Read-only questions that fail make no plan rather than a wrong one.
    EXPECT_EQ(GitActions::pushPlan("/f"), std::nullopt);
    EXPECT_EQ(GitActions::switchPlan("/f"), std::nullopt);
}

TEST(WriteRunnerTest, RealGitsErrorOutputIsKept) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    testing_support::commitFile(repo, "a.txt", "a");
    const auto out = GitActions::run({"switch", "--", "nope"}, repo);
    EXPECT_EQ(out.status, 128);
    EXPECT_EQ(out.text, "fatal: invalid reference: nope\n");
}

}  // namespace
