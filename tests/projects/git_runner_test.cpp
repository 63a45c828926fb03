/*
 * These tests pin down how GitCheck::run starts git and what it makes of the result. A replaced
 * runner either records the request and returns a prepared answer, or runs a shell script in git's
 * place to produce large output and hangs. The remaining tests run the real git on temporary
 * repositories. Whichever runner is used, it must be in place before the call and live longer than
 * the seam that installs it.
 */
#include "projects/GitCheck.h"

#include "GitTestRepo.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Records every request and answers with a fixed output.
class RecordingRunner : public platform::ProcessRunner {
public:
    // A test sets status to 0 for a run that succeeded. Left alone it stays at -1, which stands
    // for a process that never started.
    platform::ProcessOutput answer;
    std::vector<platform::ProcessRequest> requests;

    platform::ProcessOutput run(const platform::ProcessRequest& r) override {
        requests.push_back(r);
        return answer;
    }
    platform::ProcessOutput pipe(const platform::ProcessRequest& a, const platform::ProcessRequest&) override {
        // Just the first command of a pipeline is kept, so the list still grows by one per call.
        requests.push_back(a);
        return answer;
    }
};

// Runs a shell script in git's place, keeping everything else of the request
// (input, time-out, what happens to standard error).
class ScriptRunner : public platform::ProcessRunner {
public:
    explicit ScriptRunner(std::string script) : script_(std::move(script)) {}
    platform::ProcessOutput run(const platform::ProcessRequest& r) override {
        // Working on a copy keeps the time-out and input that GitCheck chose, and those are what
        // the script tests exercise.
        platform::ProcessRequest copy = r;
        copy.executable = "/bin/sh";
        copy.arguments = {"-c", script_};
        return platform::runProcess(copy);
    }
    platform::ProcessOutput pipe(const platform::ProcessRequest& a, const platform::ProcessRequest& b) override {
        return platform::runPipeline(a, b);
    }

private:
    std::string script_;
};

TEST(GitRunner, CommandLineBeginsWithSafetyThenFolder) {
    RecordingRunner fake;
    fake.answer.status = 0;
    GitCheck::ScopedRunnerForTesting seam(fake);
    (void)GitCheck::run({"rev-list", "--count", "--all"}, "/some/repo");
    ASSERT_EQ(fake.requests.size(), 1u);
    const auto& r = fake.requests[0];
    // The order is part of the expectation: git accepts -c and -C only ahead of the subcommand, so
    // the settings come first, then the folder, then the caller's words.
    const std::vector<std::string> expected = {
        "-c", "core.fsmonitor=false", "-c", "core.untrackedCache=false", "-c", "color.ui=false",
        "-c", "core.hooksPath=/dev/null", "-c", "log.showSignature=false", "-c", "diff.external=",
        "-c", "core.pager=cat", "-c", "credential.helper=", "-c", "gc.auto=0", "-c", "maintenance.auto=false",
        "-C", "/some/repo", "rev-list", "--count", "--all"};
    EXPECT_EQ(r.arguments, expected);
    EXPECT_EQ(r.executable, GitCheck::git());
    EXPECT_EQ(r.environment.at("GIT_OPTIONAL_LOCKS"), "0");
    EXPECT_EQ(r.environment.at("GIT_TERMINAL_PROMPT"), "0");
    EXPECT_EQ(r.environment.at("GIT_ASKPASS"), "/usr/bin/false");
    EXPECT_EQ(r.environment.at("LC_ALL"), "C");
    EXPECT_FALSE(r.workingDirectory.has_value());
    EXPECT_FALSE(r.captureError);
    EXPECT_EQ(r.timeout, std::chrono::milliseconds(60'000));
}

TEST(GitRunner, TextIsTrimmedAndLinesDropEmptyPieces) {
    struct Case {
        std::string raw;
        std::string text;
        std::vector<std::string> lines;
    };
    // In the last case a stray byte and a cut-off three-byte sequence each become one U+FFFD. The
    // literal is split after \xff because the "b" that follows would otherwise be read as part of
    // the hex escape.
    const std::vector<Case> cases = {
        {"first\n\n second \n", "first\n\n second", {"first", " second"}},
        {"", "", {}},
        {" \t\r\n", "", {}},
        {"\xC2\xA0value\xE3\x80\x80", "value", {"value"}},  // Unicode spaces trimmed too
        {std::string("a\xff" "b\xe2\x82\n"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD", {"a\xEF\xBF\xBD" "b\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases) {
        RecordingRunner fake;
        fake.answer.status = 0;
        fake.answer.output = c.raw;
        GitCheck::ScopedRunnerForTesting seam(fake);
        const auto out = GitCheck::run({"x"}, "/r");
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.lines(), c.lines);
        EXPECT_TRUE(out.ok());
    }
}

TEST(GitRunner, NotARepository) {
    testing_support::GitHome home;
    const auto out = GitCheck::run({"rev-list", "--count", "--all"}, home.dir().mkdir("plain"));
    EXPECT_FALSE(out.ok());
    EXPECT_NE(out.status, -1);  // git ran and said no
    EXPECT_EQ(out.text, "");
    EXPECT_TRUE(out.lines().empty());
}

TEST(GitRunner, MissingFolderOrGitIsNotOk) {
    RecordingRunner fake;  // status -1: did not start
    GitCheck::ScopedRunnerForTesting seam(fake);
    const auto out = GitCheck::run({"status"}, "/r");
    EXPECT_EQ(out.status, -1);
    EXPECT_FALSE(out.ok());
    EXPECT_TRUE(out.lines().empty());
}

TEST(GitRunner, InputAbsentEmptyAndGiven) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    const auto none = GitCheck::run({"hash-object", "--stdin"}, repo);
    const auto empty = GitCheck::run({"hash-object", "--stdin"}, repo, std::string());
    const auto hello = GitCheck::run({"hash-object", "--stdin"}, repo, std::string("hello\n"));
    // This is the hash of an empty blob: with no input given, the child reads an immediate end of
    // file and does not wait.
    EXPECT_EQ(none.text, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
    EXPECT_EQ(empty, none);
    EXPECT_EQ(hello.text, "ce013625030ba8dba906f756967f9e9ca394464a");
}

TEST(GitRunner, InvalidUtf8FromGitIsRepairedNotDropped) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    testing_support::commitFile(repo, "bytes.bin", std::string("ok \xff\xfe end\n"));
    const auto out = GitCheck::run({"show", "HEAD:bytes.bin"}, repo);
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.text, "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(GitRunner, LargeOutputOnBothStreamsDoesNotBlock) {
    // 200 KiB on standard output and on standard error, while input is fed.
    ScriptRunner script(
        "cat >/dev/null & i=0; while [ $i -lt 3200 ]; do "
        "echo 0123456789012345678901234567890123456789012345678901234567890123; "
        "echo 0123456789012345678901234567890123456789012345678901234567890123 >&2; "
        "i=$((i+1)); done; wait");
    GitCheck::ScopedRunnerForTesting seam(script);
    // Input and both output streams each exceed a usual pipe buffer, so a runner that served them
    // one after another would stall until the 30-second limit.
    const auto out = GitCheck::run({"anything"}, "/", std::string(300'000, 'x'), 30);
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.lines().size(), 3200u);
    // Each line is 64 digits and a newline, 65 bytes. 3200 of them make 208'000, less the final
    // newline that trimming removes.
    EXPECT_EQ(out.text.size(), 3200u * 65 - 1);
}

TEST(GitRunner, RealGitWithLargeOutput) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    std::string big;
    for (int i = 0; i < 20'000; ++i) big += "line " + std::to_string(i) + "\n";
    testing_support::commitFile(repo, "big.txt", big);
    const auto out = GitCheck::run({"show", "HEAD:big.txt"}, repo);
    ASSERT_TRUE(out.ok());
    // The text is 208'890 bytes long, so it cannot fit into a 64 KiB pipe at once.
    EXPECT_GT(big.size(), 64u * 1024);
    EXPECT_EQ(out.text + "\n", big);
}

TEST(GitRunner, HangingChildIsStoppedAtTheTimeOut) {
    // The grandchild keeps the output pipe open after the child is stopped:
    // the wait must still end.
    ScriptRunner script("echo started; sleep 30 & sleep 30");
    GitCheck::ScopedRunnerForTesting seam(script);
    const auto start = std::chrono::steady_clock::now();
    const auto out = GitCheck::run({"log"}, "/", std::nullopt, 0.5);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(out.ok());
    // The bound is generous for slow machines, yet well below the 30 seconds that the script's
    // sleeps would take.
    EXPECT_LT(waited, std::chrono::seconds(20));
}

}  // namespace
