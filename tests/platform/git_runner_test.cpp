/*
 * Checks what platform::git asks of a process for each mode, and what it makes of the process's
 * answer. Some tests build a request without running it, or let a recording fake catch the
 * requests that read and readStatus send. Others run real git in a fixture repository, or a shell
 * script in its place, so that pipes, time-outs and byte repair go through the real process code.
 * A fake takes effect through a ScopedServices object, which has to be made before the git call
 * and lasts to the end of its scope.
 */
#include "platform/GitRunner.h"

#include "testing/GitFixture.h"
#include "testing/ProcessFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using testing_support::RecordingRunner;

// Runs a shell script in git's place, keeping everything else of the request
// (input, time-out, what happens to standard error).
testing_support::ScriptedRunner shellInstead(std::string script) {
    // The script is moved into the lambda because the returned runner is called long after this
    // function's parameter is gone.
    return testing_support::ScriptedRunner([script = std::move(script)](const platform::ProcessRequest& request) {
        // The request is const, so a copy is changed, and just its program and arguments. The
        // time-out test below therefore runs under the limit and the process group that read
        // itself chose.
        platform::ProcessRequest copy = request;
        copy.executable = "/bin/sh";
        copy.arguments = {"-c", script};
        return std::optional(platform::runProcess(copy));
    });
}

// Each mode's safety settings as they must stay. A mode may gain settings;
// losing any of these fails.
struct ModeRow {
    const char* name;
    platform::git::Mode mode;
    std::vector<std::string> arguments;                 // each "-c" pair, in the command line
    std::map<std::string, std::string> environment;     // set
    std::vector<std::string> unset;                     // taken out of the inherited environment
};

// The rows are built on the first call and kept in a static, so the reference handed out stays
// valid for the whole run. Tool mode has no settings of its own to check, just names that must be
// gone from what it inherits.
const std::vector<ModeRow>& modeRows() {
    const std::map<std::string, std::string> app = {{"GIT_OPTIONAL_LOCKS", "0"},
                                                     {"GIT_TERMINAL_PROMPT", "0"},
                                                     {"GIT_ASKPASS", "/usr/bin/false"},
                                                     {"LC_ALL", "C"}};
    const std::vector<std::string> appArguments = {"core.fsmonitor=false", "core.untrackedCache=false",
                                                   "color.ui=false"};
    // Read mode starts from the three settings it shares with write mode and adds seven. Those ten
    // are the ten "-c" pairs that the command-line test below spells out in order, so a new read
    // setting changes both places.
    std::vector<std::string> readArguments = appArguments;
    for (const char* setting : {"core.hooksPath=/dev/null", "log.showSignature=false", "diff.external=",
                                "core.pager=cat", "credential.helper=", "gc.auto=0", "maintenance.auto=false"})
        readArguments.push_back(setting);
    static const std::vector<ModeRow> rows = {
        {"read", platform::git::Mode::read, readArguments, app, {}},
        {"write", platform::git::Mode::write, appArguments, app, {}},
        {"tool", platform::git::Mode::tool, {}, {},
         {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_PREFIX", "OSTREL_GIT_GRANT", "GITHUB_TOKEN",
          "OSTREL_GITHUB_TOKEN"}},
    };
    return rows;
}

// Whether "-c <setting>" comes before the first of `command` in `arguments`.
bool setBefore(const std::vector<std::string>& arguments, const std::string& setting, const std::string& command) {
    // The position matters: git takes "-c name=value" as configuration just before its subcommand,
    // and after it "-c" is the subcommand's own option. If the command is missing, find returns
    // the end and the whole list is searched.
    const auto end = std::find(arguments.begin(), arguments.end(), command);
    // Testing it + 1 against end keeps the value in front of the command too, and testing it first
    // keeps an empty range from being stepped past.
    for (auto it = arguments.begin(); it != end && it + 1 != end; ++it)
        if (*it == "-c" && *(it + 1) == setting) return true;
    return false;
}

TEST(GitModes, EachModeKeepsItsSafetySettings) {
    for (const auto& row : modeRows()) {
        SCOPED_TRACE(row.name);
        const auto r = platform::git::request(row.mode, {"status"}, "/some/repo");
        for (const auto& setting : row.arguments) EXPECT_TRUE(setBefore(r.arguments, setting, "status")) << setting;
        for (const auto& [name, value] : row.environment) {
            // An ASSERT, because at() on the next line would throw for a missing name and hide
            // which row and name failed.
            ASSERT_TRUE(r.environment.count(name)) << name;
            EXPECT_EQ(r.environment.at(name), value) << name;
        }
        for (const auto& name : row.unset) {
            EXPECT_NE(std::find(r.unsetEnvironment.begin(), r.unsetEnvironment.end(), name), r.unsetEnvironment.end())
                << name;
            // Being listed for removal is not enough: the same name must not also be set again by
            // the request.
            EXPECT_FALSE(r.environment.count(name)) << name;
        }
        EXPECT_FALSE(r.clearEnvironment);
        EXPECT_EQ(r.arguments.back(), "status");
    }
}

// How each mode finds git, where it runs it, what becomes of its standard
// error, its process group and its time-out.
TEST(GitModes, ProgramFolderErrorsAndTimeOut) {
    using platform::git::Mode;
    const auto read = platform::git::request(Mode::read, {"log"}, "/r");
    const auto write = platform::git::request(Mode::write, {"push"}, "/r");
    const auto tool = platform::git::request(Mode::tool, {"log"}, "/r");
    for (const auto* r : {&read, &write}) {
        EXPECT_EQ(r->executable, platform::git::program());
        const auto at = std::find(r->arguments.begin(), r->arguments.end(), "-C");
        // Guards the next line, which reads the element after "-C".
        ASSERT_NE(at, r->arguments.end());
        EXPECT_EQ(*(at + 1), "/r");
        // These two modes hand the folder to git through "-C", so the child's own working
        // directory is left alone. Tool mode below does the reverse: no "-C", but a working
        // directory.
        EXPECT_FALSE(r->workingDirectory.has_value());
        EXPECT_TRUE(r->ownProcessGroup);  // a time-out ends what git started too
        EXPECT_FALSE(r->shareInput);
        EXPECT_TRUE(r->input.empty());
    }
    EXPECT_EQ(read.timeout, std::chrono::seconds(60));
    EXPECT_FALSE(read.captureError);
    EXPECT_EQ(write.timeout, std::chrono::seconds(1800));
    EXPECT_TRUE(write.captureError);

    // env looks its first argument up on PATH, so tool mode runs the git the user's shell would
    // find, and "git" leads the arguments. The other modes use the path from program().
    EXPECT_EQ(tool.executable, "/usr/bin/env");
    EXPECT_EQ(tool.arguments, (std::vector<std::string>{"git", "log"}));
    EXPECT_EQ(tool.workingDirectory, "/r");
    EXPECT_TRUE(tool.shareError);
    EXPECT_FALSE(tool.ownProcessGroup);
    EXPECT_EQ(tool.timeout.count(), 0);
    // An empty folder must leave the working directory unset instead of passing on an empty path.
    EXPECT_FALSE(platform::git::request(Mode::tool, {"log"}, "").workingDirectory.has_value());
}

TEST(GitRunner, CommandLineBeginsWithSafetyThenFolder) {
    RecordingRunner fake;
    // The fake's answer starts with status -1, which stands for a process that did not start; a
    // test of a normal run has to set 0 first.
    fake.answer.status = 0;
    platform::ScopedServices seam(testing_support::withRunner(fake));
    (void)platform::git::read({"rev-list", "--count", "--all"}, "/some/repo");
    ASSERT_EQ(fake.requests().size(), 1u);
    const auto r = fake.requests()[0];
    const std::vector<std::string> expected = {
        "-c", "core.fsmonitor=false", "-c", "core.untrackedCache=false", "-c", "color.ui=false",
        "-c", "core.hooksPath=/dev/null", "-c", "log.showSignature=false", "-c", "diff.external=",
        "-c", "core.pager=cat", "-c", "credential.helper=", "-c", "gc.auto=0", "-c", "maintenance.auto=false",
        "-C", "/some/repo", "rev-list", "--count", "--all"};
    EXPECT_EQ(r.arguments, expected);
    EXPECT_EQ(r.executable, platform::git::program());
    EXPECT_EQ(r.environment.at("GIT_OPTIONAL_LOCKS"), "0");
    EXPECT_EQ(r.environment.at("GIT_TERMINAL_PROMPT"), "0");
    EXPECT_EQ(r.environment.at("GIT_ASKPASS"), "/usr/bin/false");
    EXPECT_EQ(r.environment.at("LC_ALL"), "C");
    EXPECT_FALSE(r.workingDirectory.has_value());
    EXPECT_FALSE(r.captureError);
    EXPECT_EQ(r.timeout, std::chrono::milliseconds(60'000));
}

// A status whose filters the caller already read gets the very request the
// runner makes after listing them itself, without that child; anything but
// a status is refused.
TEST(GitRunner, StatusWithKnownFiltersIsMadeSafeTheSameWay) {
    RecordingRunner fake;
    fake.answer.status = 0;
    // The length is given because the text holds NUL bytes and would otherwise end at the first.
    // "filter.lfs.clean" and its NUL make 17 bytes, "filter.my.tool.process" and its NUL 23,
    // together 40. The second name has a dot of its own, so the filter is what stands between
    // "filter." and the last dot: "my.tool".
    fake.answer.output = std::string("filter.lfs.clean\0filter.my.tool.process\0", 40);
    platform::ScopedServices seam(testing_support::withRunner(fake));
    (void)platform::git::read({"status", "--porcelain"}, "/some/repo");
    // Two requests for one status: the first lists the filters, the second is the status itself.
    // It is copied out here because the fake is cleared before the second half.
    ASSERT_EQ(fake.requests().size(), 2u);
    const platform::ProcessRequest listed = fake.requests()[1];

    fake.clear();
    (void)platform::git::readStatus({"status", "--porcelain"}, "/some/repo", {"lfs", "my.tool"});
    ASSERT_EQ(fake.requests().size(), 1u);
    const auto known = fake.requests()[0];
    EXPECT_EQ(known.arguments, listed.arguments);
    EXPECT_EQ(known.environment, listed.environment);
    EXPECT_EQ(known.environment.at("GIT_CONFIG_COUNT"), "8");
    EXPECT_EQ(known.timeout, listed.timeout);
    EXPECT_NE(std::find(known.arguments.begin(), known.arguments.end(), "--ignore-submodules=dirty"),
              known.arguments.end());

    fake.clear();
    EXPECT_FALSE(platform::git::readStatus({"log", "-1"}, "/some/repo", {}).ok());
    // The refusal must come before any process is started, so nothing may reach the runner.
    EXPECT_TRUE(fake.requests().empty());
}

TEST(GitRunner, TextIsTrimmedAndLinesDropEmptyPieces) {
    struct Case {
        std::string raw;
        std::string text;
        std::vector<std::string> lines;
    };
    // Text is trimmed at both ends, while lines keep their inner blanks: " second" keeps its
    // leading space and the empty line before it goes. In the last row the lone 0xff becomes one
    // replacement character, and so does the cut-off pair e2 82. The literals are split there
    // because a hex escape would swallow a following "b".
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
        platform::ScopedServices seam(testing_support::withRunner(fake));
        const auto out = platform::git::read({"x"}, "/r");
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.lines(), c.lines);
        EXPECT_TRUE(out.ok());
    }
}

TEST(GitRunner, NotARepository) {
    testing_support::GitHome home;
    const auto out = platform::git::read({"rev-list", "--count", "--all"}, home.dir().mkdir("plain"));
    EXPECT_FALSE(out.ok());
    EXPECT_NE(out.status, -1);  // git ran and said no
    EXPECT_EQ(out.text, "");
    EXPECT_TRUE(out.lines().empty());
}

TEST(GitRunner, MissingFolderOrGitIsNotOk) {
    RecordingRunner fake;  // status -1: did not start
    platform::ScopedServices seam(testing_support::withRunner(fake));
    const auto out = platform::git::read({"status"}, "/r");
    EXPECT_EQ(out.status, -1);
    EXPECT_FALSE(out.ok());
    EXPECT_TRUE(out.lines().empty());
}

TEST(GitRunner, InputAbsentEmptyAndGiven) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    // With no input given, git must meet an end of file and not the test's own standard input, or
    // hash-object would wait for typing. Its answer is then the well-known hash of an empty blob,
    // the same as for an empty string.
    const auto none = platform::git::read({"hash-object", "--stdin"}, repo);
    const auto empty = platform::git::read({"hash-object", "--stdin"}, repo, std::string());
    const auto hello = platform::git::read({"hash-object", "--stdin"}, repo, std::string("hello\n"));
    EXPECT_EQ(none.text, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
    EXPECT_EQ(empty, none);
    EXPECT_EQ(hello.text, "ce013625030ba8dba906f756967f9e9ca394464a");
}

TEST(GitRunner, InvalidUtf8FromGitIsRepairedNotDropped) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    // Two bad bytes in a row become two replacement characters, one for each, and the good text
    // around them stays.
    testing_support::commitFile(repo, "bytes.bin", std::string("ok \xff\xfe end\n"));
    const auto out = platform::git::read({"show", "HEAD:bytes.bin"}, repo);
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.text, "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}

TEST(GitRunner, LargeOutputOnBothStreamsDoesNotBlock) {
    // 200 KiB on standard output and on standard error, while input is fed.
    auto script = shellInstead(
        "cat >/dev/null & i=0; while [ $i -lt 3200 ]; do "
        "echo 0123456789012345678901234567890123456789012345678901234567890123; "
        "echo 0123456789012345678901234567890123456789012345678901234567890123 >&2; "
        "i=$((i+1)); done; wait");
    platform::ScopedServices seam(testing_support::withRunner(script));
    // Each echo writes 64 characters and a line feed, so 3200 rounds put 208,000 bytes on each
    // stream, more than a Linux pipe holds by default. A runner that drained one stream to its end
    // before the other would hang until the 30 second limit.
    const auto out = platform::git::read({"anything"}, "/", std::string(300'000, 'x'), 30);
    EXPECT_TRUE(out.ok());
    EXPECT_EQ(out.lines().size(), 3200u);
    // The last line feed is trimmed from the text, hence one byte fewer than 3200 times 65.
    EXPECT_EQ(out.text.size(), 3200u * 65 - 1);
}

TEST(GitRunner, RealGitWithLargeOutput) {
    testing_support::GitHome home;
    const std::string repo = testing_support::initRepo(home / "repo");
    std::string big;
    for (int i = 0; i < 20'000; ++i) big += "line " + std::to_string(i) + "\n";
    testing_support::commitFile(repo, "big.txt", big);
    const auto out = platform::git::read({"show", "HEAD:big.txt"}, repo);
    ASSERT_TRUE(out.ok());
    // Makes sure the sample is larger than a default pipe, so the output cannot fit in one without
    // being read meanwhile.
    EXPECT_GT(big.size(), 64u * 1024);
    EXPECT_EQ(out.text + "\n", big);
}

TEST(GitRunner, HangingChildIsStoppedAtTheTimeOut) {
    // The grandchild keeps the output pipe open after the child is stopped:
    // the wait must still end.
    auto script = shellInstead("echo started; sleep 30 & sleep 30");
    platform::ScopedServices seam(testing_support::withRunner(script));
    const auto start = std::chrono::steady_clock::now();
    const auto out = platform::git::read({"log"}, "/", std::nullopt, 0.5);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(out.ok());
    // Far above the half second allowed, to bear a slow machine, yet below the 30 seconds of the
    // sleeps: a runner that waited for the pipe to close would fail here.
    EXPECT_LT(waited, std::chrono::seconds(20));
}

}  // namespace
