// The git runner against the real git: arguments, environment, working
// folder, standard input from data and from a file, output capture and
// repair, exit statuses, git missing from PATH, and the four questions on
// real repositories.

#include "versions/store/Git.h"

#include "platform/Files.h"
#include "testing/GitFixture.h"
#include "testing/TempDir.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

namespace {

using testing_support::commitFile;
using testing_support::git;
using testing_support::GitHome;
using testing_support::initRepo;
using tool_tests::CapturedError;
using tool_tests::ScopedVariable;

Git::Options in(const std::string& folder) {
    Git::Options options;
    options.in = folder;
    return options;
}

// A git whose every run fails before git starts: /usr/bin/env finds no git.
Git::Options withoutGit() {
    Git::Options options;
    // Replacing PATH doesn't stop /usr/bin/env itself, which is started by its full path. It hides
    // git from it.
    options.env["PATH"] = "/nonexistent-oz-path";
    return options;
}

// An alias that runs a shell line, so a test can make git print or exit as
// it needs.
std::vector<std::string> shell(const std::string& line) {
    // `-c` sets the alias for this one run, and the leading `!` makes git hand the line to a
    // shell. The line's exit status becomes git's own, which the tests of the status rely on.
    return {"-c", "alias.oz=!" + line, "oz"};
}

TEST(GitRunner, PassesEveryArgumentUnchanged) {
    GitHome home;
    auto result = Git::run({"rev-parse", "--sq-quote", "a b", "it's", "", "--not-an-option", "$HOME"});
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->status, 0);
    // git prints a blank and then the quoted form for each argument. The empty one shows as `''`,
    // the quote in `it's` becomes `'\''`, and `$HOME` stays as written because no shell stands
    // between the runner and git.
    EXPECT_EQ(result->out, " 'a b' 'it'\\''s' '' '--not-an-option' '$HOME'\n");
}

TEST(GitRunner, NonZeroExitIsAResultWithItsOutput) {
    GitHome home;
    // The doubled backslash leaves `\n` in the line for the shell's printf to turn into a line
    // feed.
    auto result = Git::run(shell("printf 'partial\\n'; exit 3"));
    ASSERT_TRUE(result) << result.error().message;
    // A run that ends with a failure is still a result here, with its status and output; must() is
    // the one that makes an error of it.
    EXPECT_EQ(result->status, 3);
    EXPECT_EQ(result->out, "partial\n");  // not trimmed
}

TEST(GitRunner, GitMissingFromPathIsANonZeroStatus) {
    auto result = Git::run({"--version"}, withoutGit());
    ASSERT_TRUE(result) << result.error().message;
    // 127 is the status env gives when it can't find the program. The process did start, so this
    // is a result and not an error.
    EXPECT_EQ(result->status, 127);
    EXPECT_EQ(result->out, "");
}

TEST(GitRunner, RunsInTheGivenFolder) {
    GitHome home;
    auto repo = initRepo(home / "repo");
    home.dir().mkdir("repo/sub");
    auto top = Git::run({"rev-parse", "--show-toplevel"}, in(home / "repo/sub"));
    ASSERT_TRUE(top) << top.error().message;
    // The run began in `repo/sub`, and git climbed from there to the top. From the test's own
    // working folder it couldn't have found this repository.
    EXPECT_EQ(top->out, repo + "\n");
}

TEST(GitRunner, AMissingWorkingFolderFailsTheStart) {
    // Entering the folder comes before the program runs, so this is an error without a status,
    // unlike a git missing from PATH.
    auto result = Git::run({"--version"}, in("/nonexistent-oz-folder"));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("git couldn't be started"), std::string::npos);
}

// A stand-in "git" first on PATH that prints the environment it was given,
// one variable a line.
Git::Options withEnvPrinter(const testing_support::TempDir& dir) {
    // The script names env by its full path because PATH holds nothing but this folder when it
    // runs.
    auto program = dir.write("bin/git", "#!/bin/sh\nexec /usr/bin/env\n");
    // The file has to be made executable, or the search along PATH would not run it.
    EXPECT_EQ(::chmod(program.c_str(), 0755), 0);
    Git::Options options;
    options.env["PATH"] = dir / "bin";
    return options;
}

bool hasLine(const std::string& text, const std::string& line) {
    // The line feed put in front lets the first line match like the others, and the one behind
    // makes the match end with the line: `A=1` isn't found in `A=12`.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

bool namesVariable(const std::string& text, const std::string& name) {
    // The line feed in front pins the name to the start of a line. Without it GITHUB_TOKEN would
    // be found inside OSTREL_GITHUB_TOKEN.
    return ("\n" + text).find("\n" + name + "=") != std::string::npos;
}

TEST(GitRunner, RunsTheFirstGitOnThePathItIsGiven) {
    testing_support::TempDir dir;
    auto result = Git::run({"status"}, withEnvPrinter(dir));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0);
    EXPECT_TRUE(hasLine(result->out, "PATH=" + (dir / "bin"))) << result->out;
}

TEST(GitRunner, OuterGitPlacementsAreDroppedUnlessAsked) {
    testing_support::TempDir dir;
    ScopedVariable gitDir("GIT_DIR", "/outer/.git");
    ScopedVariable tree("GIT_WORK_TREE", "/outer");
    ScopedVariable index("GIT_INDEX_FILE", "/outer/index");
    ScopedVariable prefix("GIT_PREFIX", "sub/");
    ScopedVariable kept("OZ_INHERITED", "kept");

    auto plain = Git::run({}, withEnvPrinter(dir));
    ASSERT_TRUE(plain);
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_PREFIX"}) {
        EXPECT_FALSE(namesVariable(plain->out, name)) << name;
    }
    EXPECT_TRUE(hasLine(plain->out, "OZ_INHERITED=kept"));

    auto asked = withEnvPrinter(dir);
    // What the caller asks for must survive the dropping of the outer variables, even under a
    // dropped name. GIT_WORK_TREE, which wasn't asked for, stays out.
    asked.env["GIT_DIR"] = "/asked/.git";
    auto again = Git::run({}, asked);
    ASSERT_TRUE(again);
    EXPECT_TRUE(hasLine(again->out, "GIT_DIR=/asked/.git"));
    EXPECT_FALSE(namesVariable(again->out, "GIT_WORK_TREE"));
}

TEST(GitRunner, TheToolsSecretsNeverReachGitUnlessPassedOnPurpose) {
    testing_support::TempDir dir;
    ScopedVariable grant("OSTREL_GIT_GRANT", "/home/ana/grant.json");
    ScopedVariable github("GITHUB_TOKEN", "ghp_secret");
    ScopedVariable ours("OSTREL_GITHUB_TOKEN", "ghp_other");

    auto plain = Git::run({}, withEnvPrinter(dir));
    ASSERT_TRUE(plain);
    for (const char* name : {"OSTREL_GIT_GRANT", "GITHUB_TOKEN", "OSTREL_GITHUB_TOKEN"}) {
        EXPECT_FALSE(namesVariable(plain->out, name)) << name;
    }

    // The credential helper of an import is handed its token explicitly.
    auto asked = withEnvPrinter(dir);
    asked.env["OSTREL_GITHUB_TOKEN"] = "ghp_for_helper";
    auto again = Git::run({}, asked);
    ASSERT_TRUE(again);
    EXPECT_TRUE(hasLine(again->out, "OSTREL_GITHUB_TOKEN=ghp_for_helper"));
    // Handing over one token must not bring the inherited one back, although both hold a GitHub
    // token.
    EXPECT_FALSE(namesVariable(again->out, "GITHUB_TOKEN"));
}

TEST(GitRunner, OuterGitDirDoesNotRedirectRealGit) {
    GitHome home;
    auto repo = initRepo(home / "repo");
    auto other = initRepo(home / "other");
    // Were this inherited, git would use the other repository whatever folder it runs in, and a
    // command meant for one repository would work on another.
    ScopedVariable gitDir("GIT_DIR", other + "/.git");
    auto found = Git::run({"rev-parse", "--absolute-git-dir"}, in(repo));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->out, repo + "/.git\n");
}

TEST(GitRunner, EnvSetsAndReplacesVariables) {
    testing_support::TempDir dir;
    ScopedVariable replaced("OZ_REPLACED", "old");
    auto options = withEnvPrinter(dir);
    options.env["OZ_REPLACED"] = "new";
    options.env["OZ_ADDED"] = "a b";
    auto result = Git::run({}, options);
    ASSERT_TRUE(result);
    EXPECT_TRUE(hasLine(result->out, "OZ_REPLACED=new"));
    // An environment may hold the same name twice. If the new value were just added to the list,
    // env would print both lines and this check would fail.
    EXPECT_FALSE(hasLine(result->out, "OZ_REPLACED=old"));
    EXPECT_TRUE(hasLine(result->out, "OZ_ADDED=a b"));
}

TEST(GitRunner, FeedsInputFromDataAndFromAFile) {
    GitHome home;
    const std::string hello = "ce013625030ba8dba906f756967f9e9ca394464a";  // git's id of "hello\n"
    Git::Options data;
    // The same bytes go in by both routes and must give the same id. A lost or added line feed
    // would change it.
    data.stdinData = "hello\n";
    auto fromData = Git::run({"hash-object", "--stdin"}, data);
    ASSERT_TRUE(fromData);
    EXPECT_EQ(fromData->out, hello + "\n");

    Git::Options file;
    file.stdinFile = home.dir().write("input.txt", "hello\n");
    auto fromFile = Git::run({"hash-object", "--stdin"}, file);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->out, hello + "\n");
}

TEST(GitRunner, LargeInputAndOutputAtOnceDoNotStall) {
    GitHome home;
    // Three megabytes are far more than a pipe holds. `cat` stops reading once its output pipe is
    // full, so a runner that wrote all input before it read any output would wait forever.
    std::string big(3 * 1024 * 1024, '\0');
    std::mt19937 generator(7);
    // Plain letters pass the repair of UTF-8 unchanged, so the output can be compared byte for
    // byte. The fixed seed gives the same text in each run.
    for (char& c : big) c = static_cast<char>('a' + generator() % 26);
    Git::Options options;
    options.stdinData = big;
    auto echoed = Git::run(shell("cat"), options);
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->status, 0);
    EXPECT_EQ(echoed->out.size(), big.size());
    // Compared inside EXPECT_TRUE, so that a mismatch doesn't print both texts of three megabytes.
    EXPECT_TRUE(echoed->out == big);
}

TEST(GitRunner, AnInputFileThatCannotBeOpenedFailsBeforeGitStarts) {
    GitHome home;
    Git::Options options;
    options.stdinFile = home / "missing.txt";
    // The alias would leave a mark if git ran.
    auto result = Git::run(shell("touch " + (home / "ran")), options);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find(home / "missing.txt"), std::string::npos);
    EXPECT_FALSE(platform::files::exists(home / "ran"));
}

TEST(GitRunner, OutputThatIsNotUTF8IsRepaired) {
    GitHome home;
    // The octal 377 is the byte FF, which no UTF-8 text contains. The octal 303 is C3, the first
    // byte of a pair whose second byte is missing at the end.
    auto result = Git::run(shell("printf 'a\\377b\\303'"));
    ASSERT_TRUE(result);
    // Each broken byte becomes U+FFFD, written EF BF BD. The literal is split before `b` because
    // that letter is a hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(result->out, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(GitRunner, QuietDropsGitsErrorsOtherwiseTheyReachOurs) {
    GitHome home;
    for (bool quiet : {false, true}) {
        CapturedError caught(home / "stderr.txt");
        Git::Options options;
        options.quiet = quiet;
        // One line writes to both streams, so the test also sees that errors don't get into the
        // captured output and that `quiet` leaves the output alone.
        auto result = Git::run(shell("echo to-stderr >&2; echo to-stdout"), options);
        std::string error = caught.text();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->out, "to-stdout\n");
        EXPECT_EQ(error, quiet ? "" : "to-stderr\n") << "quiet: " << quiet;
    }
}

TEST(GitMust, FailureNamesAtMostTheFirstTwoArguments) {
    struct Case {
        std::vector<std::string> args;
        std::string sentence;
    } cases[] = {
        {{}, "git failed."},
        {{"init"}, "git init failed."},
        {{"cat-file", "-e"}, "git cat-file -e failed."},
        {{"merge-base", "--is-ancestor", "a", "b"}, "git merge-base --is-ancestor failed."},
    };
    for (const auto& c : cases) {
        // Without a git to be found every run ends with a status other than zero, so the sentence
        // depends on the arguments alone. Of the four arguments of merge-base the first two are
        // named and `a` and `b` are left out.
        auto result = Git::must(c.args, withoutGit());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.sentence);
    }
}

TEST(GitMust, ReturnsTheOutputTrimmed) {
    GitHome home;
    auto out = Git::must(shell("printf '  \\n\\tline one\\nline two \\n\\n'"));
    ASSERT_TRUE(out) << out.error().message;
    // Blanks, tabs and line feeds go from both ends, while the line feed between the two lines
    // stays.
    EXPECT_EQ(*out, "line one\nline two");
}

TEST(GitMust, AStartFailureIsPassedOn) {
    auto result = Git::must({"--version"}, in("/nonexistent-oz-folder"));
    ASSERT_FALSE(result);
    // The reason for the failed start is passed through and not replaced by `git --version
    // failed.`
    EXPECT_NE(result.error().message.find("git couldn't be started"), std::string::npos);
}

class GitQuestions : public ::testing::Test {
protected:
    GitHome home;
    // Members are built in the order they are declared, so `home` has to stay above `repo`, which
    // is made inside it.
    std::string repo = initRepo(home / "repo");
};

TEST_F(GitQuestions, RefsOfAnEmptyRepositoryAreNone) {
    auto refs = Git::refs(repo);
    ASSERT_TRUE(refs) << refs.error().message;
    // A repository without commits gives an empty map and counts as a success; the folder without
    // a repository further down is an error.
    EXPECT_TRUE(refs->empty());
}

TEST_F(GitQuestions, RefsNameEveryBranchAndTag) {
    auto first = commitFile(repo, "a.txt", "one");
    auto second = commitFile(repo, "a.txt", "two");
    git(repo, {"branch", "feature", first});
    git(repo, {"tag", "light", first});
    git(repo, {"tag", "-a", "-m", "note", "annotated", second});
    git(repo, {"update-ref", "refs/notes/other", second});  // neither branch nor tag
    // An annotated tag is an object of its own, and the ref names that object, not the commit it
    // points to. The expected id is therefore read from git and isn't `second`.
    auto annotated = git(repo, {"rev-parse", "refs/tags/annotated"});

    auto refs = Git::refs(repo);
    ASSERT_TRUE(refs) << refs.error().message;
    std::map<std::string, std::string> expected{{"refs/heads/main", second},
                                                {"refs/heads/feature", first},
                                                {"refs/tags/light", first},
                                                {"refs/tags/annotated", annotated}};
    EXPECT_EQ(*refs, expected);
}

TEST_F(GitQuestions, RefsOfAFolderThatIsNoRepositoryFail) {
    auto refs = Git::refs(home.dir().mkdir("plain"));
    ASSERT_FALSE(refs);
    // This is must()'s sentence with the first two arguments. The format counts as one argument
    // although it contains a blank.
    EXPECT_EQ(refs.error().message, "git for-each-ref --format=%(objectname) %(refname) failed.");
}

TEST_F(GitQuestions, HeadIsTheFullBranchRefOrNothing) {
    EXPECT_EQ(Git::head(repo), "refs/heads/main");  // an unborn branch counts
    auto first = commitFile(repo, "a.txt", "one");
    git(repo, {"checkout", "-q", "-b", "topic"});
    EXPECT_EQ(Git::head(repo), "refs/heads/topic");
    git(repo, {"checkout", "-q", "--detach", first});
    // Detached, no repository and no folder all give nothing, so a caller can't tell these cases
    // apart by this answer.
    EXPECT_EQ(Git::head(repo), std::nullopt);
    EXPECT_EQ(Git::head(home.dir().mkdir("plain")), std::nullopt);
    EXPECT_EQ(Git::head(home / "missing"), std::nullopt);
}

TEST_F(GitQuestions, HasObjectOnlyForCommitsPresent) {
    auto commit = commitFile(repo, "a.txt", "one");
    // The blob does exist in the repository. It must still be turned down, because the question is
    // about commits.
    auto blob = git(repo, {"rev-parse", "HEAD:a.txt"});
    EXPECT_TRUE(Git::hasObject(commit, repo));
    EXPECT_FALSE(Git::hasObject(blob, repo));
    EXPECT_FALSE(Git::hasObject(std::string(40, '1'), repo));
    EXPECT_FALSE(Git::hasObject(commit, home / "missing"));
}

TEST_F(GitQuestions, IsAncestorFollowsFastForwardsOnly) {
    auto first = commitFile(repo, "a.txt", "one");
    auto second = commitFile(repo, "a.txt", "two");
    // The history forks here: `second` and `side` both have `first` as their parent, so neither of
    // them is an ancestor of the other.
    git(repo, {"checkout", "-q", "-b", "side", first});
    auto side = commitFile(repo, "b.txt", "side");
    EXPECT_TRUE(Git::isAncestor(first, second, repo));
    // A commit counts as its own ancestor, so moving a branch to where it already is passes as a
    // fast-forward.
    EXPECT_TRUE(Git::isAncestor(first, first, repo));
    EXPECT_FALSE(Git::isAncestor(second, first, repo));
    EXPECT_FALSE(Git::isAncestor(side, second, repo));
    // For an unknown commit git reports an error and not a plain no. Both come out as false.
    EXPECT_FALSE(Git::isAncestor(std::string(40, '2'), second, repo));
}

}  // namespace
