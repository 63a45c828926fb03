#include "platform/Process.h"

#include "platform/ThreadPool.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::ProcessOutput;
using platform::ProcessRequest;
using Clock = std::chrono::steady_clock;

// Shell scripts are only test fixtures here: the product never builds one.
ProcessRequest sh(const std::string& script) {
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", script};
    return request;
}

ProcessRequest program(const std::string& executable, std::vector<std::string> arguments = {}) {
    ProcessRequest request;
    request.executable = executable;
    request.arguments = std::move(arguments);
    return request;
}

// Far longer than any grace the runner allows, far shorter than the hang.
constexpr auto kHangBound = 20s;

struct Timed {
    ProcessOutput out;
    Clock::duration took;
};

Timed timedRun(const ProcessRequest& request) {
    auto start = Clock::now();
    ProcessOutput out = platform::runProcess(request);
    return {std::move(out), Clock::now() - start};
}

std::string makeInput(std::size_t size) {
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; text.size() < size; ++i) text += "line " + std::to_string(i) + "\n";
    text.resize(size);
    return text;
}

// A process that is gone or only a zombie waiting for its reaper.
bool processGone(pid_t pid) {
    auto until = Clock::now() + 10s;
    while (Clock::now() < until) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST(RunProcess, FiftyMegabytesOfOutputArriveWhole) {
    auto out = platform::runProcess(sh("yes | head -c 50000000"));
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.output.size(), 50'000'000u);
    EXPECT_EQ(std::count(out.output.begin(), out.output.end(), 'y'), 25'000'000);
    EXPECT_EQ(out.output.substr(0, 4), "y\ny\n");
}

// The child writes megabytes to stderr before it reads stdin, echoes a large
// stdin and writes to stdout and stderr again: a runner that serves one
// stream at a time blocks on one pipe while the child blocks on another.
class LargeStreams : public ::testing::TestWithParam<bool> {};

TEST_P(LargeStreams, AreServedTogetherWithoutDeadlock) {
    const bool captureError = GetParam();
    auto request = sh(
        "head -c 4000000 /dev/zero | tr '\\0' e >&2;"
        "head -c 3000000 /dev/zero | tr '\\0' o;"
        "cat;"
        "head -c 4000000 /dev/zero | tr '\\0' e >&2");
    request.input = makeInput(20'000'000);
    request.captureError = captureError;
    request.timeout = 120s;  // a deadlock fails the test instead of hanging it

    auto out = platform::runProcess(request);

    EXPECT_FALSE(out.timedOut);
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.output.size(), 3'000'000u + request.input.size());
    EXPECT_EQ(out.output.substr(0, 3'000'000), std::string(3'000'000, 'o'));
    EXPECT_TRUE(out.output.compare(3'000'000, std::string::npos, request.input) == 0);
    EXPECT_EQ(out.error, captureError ? std::string(8'000'000, 'e') : std::string());
}

INSTANTIATE_TEST_SUITE_P(CaptureError, LargeStreams, ::testing::Bool(), ::testing::PrintToStringParamName());

TEST(RunProcess, InputTheChildNeverReadsDoesNotStopUs) {
    auto request = program("true");
    request.input = makeInput(10'000'000);
    request.timeout = 60s;
    auto out = platform::runProcess(request);
    EXPECT_EQ(out.status, 0);
    EXPECT_FALSE(out.timedOut);
}

TEST(RunProcess, ArgumentsReachTheChildVerbatim) {
    auto out = platform::runProcess(
        program("printf", {"%s|", "a b", "$HOME", "*", "", "'quoted'", "semi;colon"}));
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.output, "a b|$HOME|*||'quoted'|semi;colon|");
}

struct StatusCase {
    std::string name;
    std::string script;
    int status;
    int signal;
    std::string error;
};

// The row's name, not its bytes, in the test's listing and every report line.
void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }

class ExitStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, IsReported) {
    const auto& expected = GetParam();
    auto request = sh(expected.script);
    request.timeout = 60s;  // ending in time must not count as a time-out
    auto out = platform::runProcess(request);
    EXPECT_EQ(out.status, expected.status);
    EXPECT_EQ(out.signal, expected.signal);
    EXPECT_EQ(out.error, expected.error);
    EXPECT_FALSE(out.timedOut);
    EXPECT_EQ(out.succeeded(), expected.status == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitStatus,
    ::testing::Values(StatusCase{"Zero", "exit 0", 0, 0, ""},
                      StatusCase{"OneWithMessage", "echo oops >&2; exit 1", 1, 0, "oops\n"},
                      StatusCase{"Three", "exit 3", 3, 0, ""}, StatusCase{"Max", "exit 255", 255, 0, ""},
                      StatusCase{"OwnSigkill", "kill -KILL $$", -1, SIGKILL, ""},
                      StatusCase{"OwnSigterm", "kill -TERM $$", -1, SIGTERM, ""}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

TEST(RunProcess, ProgramsThatCannotStartGiveMinusOne) {
    testing_support::TempDir dir;
    std::string plainFile = dir.write("not-executable", "#!/bin/sh\necho ran\n");
    std::vector<std::pair<std::string, ProcessRequest>> cases = {
        {"missing absolute path", program("/nonexistent/oz-missing-program")},
        {"missing name on PATH", program("oz-no-such-program-7f3a")},
        {"empty name", program("")},
        {"file without execute permission", program(plainFile)},
        {"folder", program(dir.path())},
    };
    auto badFolder = program("true");
    badFolder.workingDirectory = dir / "no-such-folder";
    cases.emplace_back("missing working folder", badFolder);

    for (auto& [name, request] : cases) {
        request.input = "some input";
        request.timeout = 30s;
        ProcessOutput out;
        ASSERT_NO_THROW(out = platform::runProcess(request)) << name;
        EXPECT_EQ(out.status, -1) << name;
        EXPECT_EQ(out.signal, 0) << name;
        EXPECT_FALSE(out.timedOut) << name;
        EXPECT_FALSE(out.succeeded()) << name;
        EXPECT_EQ(out.output, "") << name;
    }
}

TEST(RunProcess, HungChildIsStoppedAtItsTimeOutKeepingEarlierOutput) {
    auto request = sh("echo started; sleep 60");
    request.timeout = 300ms;
    auto run = timedRun(request);
    EXPECT_TRUE(run.out.timedOut);
    EXPECT_EQ(run.out.status, -1);
    EXPECT_EQ(run.out.signal, SIGTERM);
    EXPECT_EQ(run.out.output, "started\n");
    EXPECT_FALSE(run.out.succeeded());
    EXPECT_LT(run.took, kHangBound);
}

TEST(RunProcess, ChildIgnoringTermIsKilled) {
    auto request = sh("trap '' TERM; echo started; sleep 60");
    request.timeout = 300ms;
    auto run = timedRun(request);
    EXPECT_TRUE(run.out.timedOut);
    EXPECT_EQ(run.out.status, -1);
    EXPECT_EQ(run.out.signal, SIGKILL);
    EXPECT_EQ(run.out.output, "started\n");
    EXPECT_LT(run.took, kHangBound);
}

TEST(RunProcess, TimeOutAlsoEndsWhatTheChildStarted) {
    auto request = sh("sleep 60 & echo $!; wait");
    request.timeout = 300ms;
    auto run = timedRun(request);
    EXPECT_TRUE(run.out.timedOut);
    EXPECT_LT(run.took, kHangBound);
    pid_t grandchild = std::atoi(run.out.output.c_str());
    ASSERT_GT(grandchild, 0) << run.out.output;
    EXPECT_TRUE(processGone(grandchild)) << "the child's own child outlived the time-out";
}

TEST(RunProcess, TimeOutHoldsForAChildThatClosedItsPipes) {
    auto request = sh("exec <&- >&- 2>&-; sleep 60");
    request.timeout = 300ms;
    auto run = timedRun(request);
    EXPECT_TRUE(run.out.timedOut);
    EXPECT_EQ(run.out.signal, SIGTERM);
    EXPECT_LT(run.took, kHangBound);
}

// The child ends in time, but a program it left behind in a session of its
// own keeps the output pipe open: the wait still ends at the time-out.
TEST(RunProcess, LeftoverHoldingThePipeDoesNotOutlastTheTimeOut) {
    auto request = sh("setsid sleep 60 & echo $!");
    request.timeout = 500ms;
    auto run = timedRun(request);
    pid_t leftover = std::atoi(run.out.output.c_str());
    if (leftover > 0) ::kill(leftover, SIGKILL);
    EXPECT_EQ(run.out.status, 0);
    EXPECT_FALSE(run.out.timedOut);
    EXPECT_GT(leftover, 0) << run.out.output;
    EXPECT_LT(run.took, kHangBound);
}

TEST(RunProcess, EnvironmentIsSetReplacedUnsetOrCleared) {
    ::setenv("OZPROC_INHERITED", "from-parent", 1);
    struct Case {
        std::string name;
        std::map<std::string, std::string> set;
        std::vector<std::string> unset;
        bool clear;
        std::map<std::string, std::string> expected;  // the child's whole view of these names
    };
    const std::vector<Case> cases = {
        {"inherited", {}, {}, false, {{"OZPROC_INHERITED", "from-parent"}}},
        {"added", {{"OZPROC_ADDED", "a b=c"}}, {}, false,
         {{"OZPROC_INHERITED", "from-parent"}, {"OZPROC_ADDED", "a b=c"}}},
        {"replaced", {{"OZPROC_INHERITED", "child"}}, {}, false, {{"OZPROC_INHERITED", "child"}}},
        {"unset", {}, {"OZPROC_INHERITED"}, false, {}},
        {"cleared", {{"OZPROC_ONLY", "1"}}, {}, true, {{"OZPROC_ONLY", "1"}}},
    };
    for (const auto& c : cases) {
        auto request = program("/usr/bin/env");
        request.environment = c.set;
        request.unsetEnvironment = c.unset;
        request.clearEnvironment = c.clear;
        auto out = platform::runProcess(request);
        ASSERT_EQ(out.status, 0) << c.name;

        std::map<std::string, std::string> seen;
        std::istringstream lines(out.output);
        for (std::string line; std::getline(lines, line);) {
            auto eq = line.find('=');
            std::string name = line.substr(0, eq);
            if (name.rfind("OZPROC_", 0) == 0 || c.clear) seen[name] = line.substr(eq + 1);
        }
        EXPECT_EQ(seen, c.expected) << c.name;
    }
    ::unsetenv("OZPROC_INHERITED");
}

TEST(RunProcess, RunsInTheGivenWorkingFolder) {
    testing_support::TempDir dir;
    std::string inside = dir.mkdir("inner folder");
    auto request = program("pwd");
    request.workingDirectory = inside;
    auto out = platform::runProcess(request);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.output, std::filesystem::canonical(inside).string() + "\n");
}

// Children run from several threads at once; each must hold only its own
// three pipes, not another child's ends nor a descriptor we opened without
// close-on-exec (which would keep pipes from ever reaching end-of-file).
TEST(RunProcess, ChildrenInheritNothingButTheirPipes) {
    int stray = ::open("/dev/null", O_RDONLY);  // deliberately not close-on-exec
    ASSERT_GE(stray, 0);
    auto listings = platform::parallelMap<std::string>(
        32,
        [](std::size_t) {
            auto request = sh("sleep 0.05; ls /proc/$$/fd");
            request.input = "keeps a stdin pipe open for a while";
            return platform::runProcess(request).output;
        },
        8);
    ::close(stray);
    for (const auto& listing : listings) {
        std::istringstream numbers(listing);
        std::set<int> fds;
        for (int fd; numbers >> fd;) fds.insert(fd);
        EXPECT_EQ(fds, (std::set<int>{0, 1, 2})) << listing;
    }
}

// Points one of our standard streams at a file for the guard's life.
class RedirectedStream {
public:
    RedirectedStream(int stream, const std::string& file, int flags) : stream_(stream), saved_(::dup(stream)) {
        int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        ::dup2(fd, stream_);
        ::close(fd);
    }
    ~RedirectedStream() {
        ::dup2(saved_, stream_);
        ::close(saved_);
    }

private:
    int stream_;
    int saved_;
};

std::string readAll(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RunProcess, InputComesFromAFileOrOursAndAnUnreadableFileRunsNothing) {
    testing_support::TempDir dir;
    auto fromFile = sh("cat");
    fromFile.input = "not this";
    fromFile.inputFile = dir.write("in.txt", "from the file\n");
    EXPECT_EQ(platform::runProcess(fromFile).output, "from the file\n");

    auto shared = sh("cat");
    shared.input = "not this";
    shared.shareInput = true;
    {
        RedirectedStream ours(STDIN_FILENO, dir.write("ours.txt", "our own input\n"), O_RDONLY);
        EXPECT_EQ(platform::runProcess(shared).output, "our own input\n");
    }

    auto missing = sh("touch " + (dir / "ran"));
    missing.inputFile = dir / "missing.txt";
    auto out = platform::runProcess(missing);
    EXPECT_TRUE(out.inputUnreadable);
    EXPECT_EQ(out.status, -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST(RunProcess, ASharedErrorStreamIsWrittenToOursNotCaptured) {
    testing_support::TempDir dir;
    auto request = sh("echo to-ours >&2; echo out");
    request.shareError = true;
    ProcessOutput out;
    {
        RedirectedStream ours(STDERR_FILENO, dir / "err.txt", O_WRONLY | O_CREAT | O_TRUNC);
        out = platform::runProcess(request);
    }
    EXPECT_EQ(out.output, "out\n");
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(readAll(dir / "err.txt"), "to-ours\n");
}

// A child leads its own process group unless asked to stay in ours.
TEST(RunProcess, ProcessGroupIsItsOwnOrOurs) {
    for (bool own : {true, false}) {
        auto request = sh("cut -d' ' -f1,5 /proc/$$/stat");
        request.ownProcessGroup = own;
        auto out = platform::runProcess(request);
        ASSERT_EQ(out.status, 0);
        std::istringstream fields(out.output);
        long pid = 0, group = 0;
        fields >> pid >> group;
        EXPECT_EQ(group, own ? pid : static_cast<long>(::getpgrp())) << "own group: " << own;
    }
}

TEST(RunProcess, ChildGetsDefaultSigpipeWhileWeIgnoreIt) {
    auto out = platform::runProcess(program("grep", {"^SigIgn:", "/proc/self/status"}));
    ASSERT_EQ(out.status, 0);
    unsigned long long ignored = std::stoull(out.output.substr(out.output.find(':') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << out.output;

    struct sigaction ours {};
    ::sigaction(SIGPIPE, nullptr, &ours);
    EXPECT_EQ(ours.sa_handler, SIG_IGN);
}

// Polls until `done` holds or the bound passes; whether it held.
template <typename Predicate>
bool eventually(Predicate done, Clock::duration bound = kHangBound) {
    const auto end = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The program runs on after the call returns, waiting for a file the test
// makes only afterwards; meanwhile it is seen from outside: its arguments as
// they were given, /dev/null for its three streams and no other descriptor.
// Once it ends it is reaped rather than left a zombie.
TEST(StartDetached, LeavesTheProgramRunningOnNullStreamsAndReapsItWhenItEnds) {
    testing_support::TempDir dir;
    const std::string go = dir / "go", pidFile = dir / "pid";
    int stray = ::open("/dev/null", O_RDONLY);  // deliberately not close-on-exec
    ASSERT_GE(stray, 0);
    auto request = sh("echo $$ > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"\n"
                      "while [ ! -e \"$1\" ]; do sleep 0.01; done");
    request.arguments.insert(request.arguments.end(), {"sh", go, pidFile, "a b $HOME;*"});
    ASSERT_TRUE(platform::startDetached(request));
    ::close(stray);

    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(pidFile); }));
    const std::string proc = "/proc/" + std::to_string(std::stol(readAll(pidFile)));
    std::vector<std::string> arguments;
    std::istringstream cmdline(readAll(proc + "/cmdline"));
    for (std::string argument; std::getline(cmdline, argument, '\0');) arguments.push_back(argument);
    EXPECT_EQ(arguments.back(), "a b $HOME;*");
    // The shell's own redirection may hold a descriptor for a moment; between
    // its sleeps it holds only its three streams.
    std::map<std::string, std::string> streams;
    EXPECT_TRUE(eventually([&] {
        streams.clear();
        std::error_code error;
        for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd", error))
            streams[fd.path().filename()] = std::filesystem::read_symlink(fd.path(), error).string();
        return streams.size() == 3;
    }, 2s));
    EXPECT_EQ(streams, (std::map<std::string, std::string>{{"0", "/dev/null"}, {"1", "/dev/null"}, {"2", "/dev/null"}}));

    std::ofstream(go) << "go";
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(proc); })) << readAll(proc + "/status");
}

TEST(StartDetached, AProgramThatIsNotThereIsNotStarted) {
    for (const char* missing : {"/nonexistent/program", "no-such-program-anywhere"}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(platform::startDetached(program(missing)));
    }
}

TEST(FindExecutable, PrefersTheGivenPathThenLooksOnPath) {
    testing_support::TempDir dir;
    std::string fake = dir.write("fake-git", "#!/bin/sh\necho fake \"$@\"\n");
    ::chmod(fake.c_str(), 0755);
    std::string plain = dir.write("plain", "");

    EXPECT_EQ(platform::findExecutable("sh", fake), fake);
    auto fromPath = platform::findExecutable("sh", dir / "missing");
    ASSERT_TRUE(fromPath.has_value());
    EXPECT_EQ(fromPath->front(), '/');
    EXPECT_EQ(std::filesystem::path(*fromPath).filename(), "sh");
    EXPECT_NE(platform::findExecutable("sh", plain), plain);
    EXPECT_NE(platform::findExecutable("sh", dir.path()), dir.path());
    EXPECT_EQ(platform::findExecutable("oz-no-such-program-7f3a", dir / "missing"), std::nullopt);
    EXPECT_EQ(platform::findExecutable(fake), fake);

    // The found fake is what runs, with its arguments.
    auto out = platform::runProcess(program(*platform::findExecutable("git", fake), {"status", "-s"}));
    EXPECT_EQ(out.output, "fake status -s\n");
}

// Empty and relative PATH entries name the current folder, whatever it is at
// the time; only absolute folders are searched.
TEST(FindExecutable, IgnoresRelativePathEntries) {
    testing_support::TempDir dir;
    for (const char* place : {"oz-tool", "rel/oz-tool", "abs/oz-tool"}) {
        std::string file = dir.write(place, "#!/bin/sh\n");
        ::chmod(file.c_str(), 0755);
    }
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    auto savedCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    ::setenv("PATH", ":rel:.", 1);
    auto relativeOnly = platform::findExecutable("oz-tool");
    ::setenv("PATH", (":rel::" + dir / "abs").c_str(), 1);
    auto withAbsolute = platform::findExecutable("oz-tool");

    std::filesystem::current_path(savedCwd);
    ::setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(relativeOnly, std::nullopt);
    EXPECT_EQ(withAbsolute, dir / "abs/oz-tool");
}

struct PipelineCase {
    std::string name;
    ProcessRequest first;
    ProcessRequest second;
    std::string output;
    int firstStatus;
};

ProcessRequest withInput(ProcessRequest request, std::string input) {
    request.input = std::move(input);
    return request;
}

TEST(RunPipeline, JoinsTwoPrograms) {
    const std::vector<PipelineCase> cases = {
        {"count bytes", program("head", {"-c", "1000000", "/dev/zero"}), program("wc", {"-c"}), "1000000\n", 0},
        {"input flows through", withInput(program("cat"), "abc\ndef\n"), program("tr", {"a-z", "A-Z"}),
         "ABC\nDEF\n", 0},
        {"second stops reading", program("yes"), program("head", {"-c", "10"}), "y\ny\ny\ny\ny\n", -1},
        {"first fails", sh("exit 3"), program("cat"), "", 3},
    };
    for (const auto& c : cases) {
        int firstStatus = 99;
        auto out = platform::runPipeline(c.first, c.second, &firstStatus);
        EXPECT_EQ(out.status, 0) << c.name;
        EXPECT_EQ(out.output, c.output) << c.name;
        EXPECT_EQ(firstStatus, c.firstStatus) << c.name;
        EXPECT_FALSE(out.timedOut) << c.name;
    }
}

TEST(RunPipeline, CarriesTensOfMegabytes) {
    auto out = platform::runPipeline(program("head", {"-c", "30000000", "/dev/zero"}), program("cat"));
    EXPECT_EQ(out.status, 0);
    ASSERT_EQ(out.output.size(), 30'000'000u);
    EXPECT_EQ(std::count(out.output.begin(), out.output.end(), '\0'), 30'000'000);
}

TEST(RunPipeline, ErrorHoldsBothStandardErrorsInOrder) {
    auto out = platform::runPipeline(sh("echo one >&2; echo data"), sh("cat >/dev/null; echo two >&2"));
    EXPECT_EQ(out.error, "one\ntwo\n");
    EXPECT_EQ(out.output, "");
}

TEST(RunPipeline, EitherChildIsBoundByItsTimeOut) {
    auto hung = sh("sleep 60");
    hung.timeout = 300ms;

    auto start = Clock::now();
    int firstStatus = 0;
    auto firstHung = platform::runPipeline(hung, program("cat"), &firstStatus);
    EXPECT_TRUE(firstHung.timedOut) << "a cut-off first child passed for success";
    EXPECT_FALSE(firstHung.succeeded());
    EXPECT_EQ(firstStatus, -1);

    auto secondHung = platform::runPipeline(program("head", {"-c", "10", "/dev/zero"}), hung, &firstStatus);
    EXPECT_TRUE(secondHung.timedOut);
    EXPECT_EQ(secondHung.status, -1);
    EXPECT_EQ(firstStatus, 0);
    EXPECT_LT(Clock::now() - start, 2 * kHangBound);
}

TEST(RunPipeline, ProgramsThatCannotStartGiveMinusOne) {
    auto neverEnds = program("yes");
    auto badFolder = program("cat");
    badFolder.workingDirectory = "/nonexistent/oz-folder";
    const std::vector<std::pair<ProcessRequest, ProcessRequest>> cases = {
        {program("/nonexistent/oz-missing"), program("cat")},
        {neverEnds, program("/nonexistent/oz-missing")},
        {neverEnds, badFolder},  // starts the first, then must stop it
    };
    for (const auto& [first, second] : cases) {
        int firstStatus = 0;
        auto start = Clock::now();
        auto out = platform::runPipeline(first, second, &firstStatus);
        EXPECT_EQ(out.status, -1) << first.executable << " | " << second.executable;
        EXPECT_EQ(firstStatus, -1);
        EXPECT_LT(Clock::now() - start, kHangBound);
    }
}

TEST(SystemRunner, RunsRealPrograms) {
    auto& runner = platform::systemRunner();
    EXPECT_EQ(runner.run(program("echo", {"hello"})).output, "hello\n");
    EXPECT_EQ(runner.pipe(withInput(program("cat"), "b\na\n"), program("sort")).output, "a\nb\n");
}

}  // namespace

TEST(RunProcess, StreamedOutputIsHandedOverAndNotKept) {
    std::size_t bytes = 0;
    std::size_t chunks = 0;
    auto request = program("/bin/sh");
    request.arguments = {"-c", "yes 0123456789 | head -c 20000000"};
    request.onOutput = [&](std::string_view chunk) {
        bytes += chunk.size();
        ++chunks;
    };
    auto out = platform::runProcess(request);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(bytes, 20000000u);
    EXPECT_GT(chunks, 1u);
    EXPECT_TRUE(out.output.empty());
}

TEST(RunProcess, StreamedErrorArrivesWholeBesideTheOutput) {
    // Both streams well past a pipe's capacity, interleaved: neither may wait on the other.
    auto request = sh("i=0; while [ $i -lt 3000 ]; do echo \"line $i of the error\" >&2; echo out; i=$((i+1)); done; "
                      "printf 'last words' >&2; exit 3");
    std::string heard;
    request.onError = [&](std::string_view chunk) { heard.append(chunk); };
    auto out = platform::runProcess(request);
    EXPECT_EQ(out.status, 3);
    EXPECT_EQ(out.output.size(), 3000u * 4);
    EXPECT_TRUE(out.error.empty());
    EXPECT_EQ(heard.rfind("line 2999 of the error\nlast words"), heard.size() - 33);
    EXPECT_EQ(out.startError, 0);
}

TEST(RunProcess, SaysWhyAProgramDidNotStart) {
    testing_support::TempDir temp;
    const std::string plain = temp.write("plain", "not a program");
    const std::string script = temp.write("script", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    const struct {
        const char* name;
        ProcessRequest request;
        int startError;
    } rows[] = {
        {"missing program", program(temp / "none"), ENOENT},
        {"not executable", program(plain), ENOENT},
        {"missing working folder", [&] {
             auto r = program(script);
             r.workingDirectory = temp / "gone";
             return r;
         }(), ENOENT},
        {"started", program(script), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto out = platform::runProcess(row.request);
        EXPECT_EQ(out.startError, row.startError);
        EXPECT_EQ(out.status, row.startError ? -1 : 0);
    }
}

TEST(RunPipeline, SecondChildsOutputCanBeStreamed) {
    auto first = program("/bin/sh");
    first.arguments = {"-c", "yes abc | head -n 100000"};
    auto second = program("/usr/bin/cat");
    std::string seen;
    second.onOutput = [&](std::string_view chunk) { seen.append(chunk); };
    auto out = platform::runPipeline(first, second);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(seen.size(), 400000u);
    EXPECT_TRUE(out.output.empty());
}

namespace {

// A child that would run for half a minute; the stop is asked from the
// runner's own thread once its first line arrived, so the child is surely
// running by then.
ProcessRequest stoppedOnceStarted(const std::string& script, std::stop_source& source) {
    auto request = sh(script);
    request.stop = source.get_token();
    request.onOutput = [&source](std::string_view chunk) {
        if (chunk.find("started") != std::string_view::npos) source.request_stop();
    };
    return request;
}

}  // namespace

TEST(RunProcess, AStopEndsARunningChildAndIsNeverASuccess) {
    struct Row {
        const char* name;
        std::string script;
        bool ownGroup;
        int signal;
    };
    const std::vector<Row> rows = {
        {"own group", "echo started; sleep 30; echo finished", true, SIGTERM},
        {"our group", "echo started; exec sleep 30", false, SIGTERM},
        {"deaf to SIGTERM", "trap '' TERM; echo started; sleep 30; echo finished", true, SIGKILL},
        {"exits 0 when asked to end", "trap 'exit 0' TERM; echo started; sleep 30 & wait", true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::stop_source source;
        std::string seen;
        auto request = stoppedOnceStarted(row.script, source);
        request.ownProcessGroup = row.ownGroup;
        auto ask = request.onOutput;
        request.onOutput = [&](std::string_view chunk) {
            seen += chunk;
            ask(chunk);
        };
        auto out = platform::runProcess(request);
        EXPECT_TRUE(out.stopped);
        EXPECT_FALSE(out.timedOut);
        EXPECT_FALSE(out.succeeded());
        EXPECT_EQ(out.signal, row.signal);
        EXPECT_EQ(seen, "started\n");
    }
}

// The child ends while its output is still in the pipe, unread: what was read
// of it is cut short, so the run is stopped, never a success.
TEST(RunProcess, AStopAfterTheChildEndedButBeforeItsOutputWasReadIsStillAStop) {
    std::stop_source source;
    auto request = stoppedOnceStarted("echo started; sleep 0.1; echo rest", source);
    auto ask = request.onOutput;
    request.onOutput = [&](std::string_view chunk) {
        ask(chunk);
        if (source.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    };
    auto out = platform::runProcess(request);
    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.succeeded());
}

TEST(RunProcess, AStopAskedBeforehandStartsNothing) {
    testing_support::TempDir dir("oz-proc-stop-");
    const std::string marker = dir.path() + "/ran";
    std::stop_source source;
    source.request_stop();
    auto request = program("touch", {marker});
    request.stop = source.get_token();
    auto out = platform::runProcess(request);
    EXPECT_TRUE(out.stopped);
    EXPECT_FALSE(out.succeeded());
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunPipeline, AStopOnEitherSideEndsBoth) {
    struct Row {
        const char* name;
        bool onFirst;
    };
    for (const Row row : {Row{"asked through the first", true}, Row{"asked through the second", false}}) {
        SCOPED_TRACE(row.name);
        std::stop_source source;
        // The first child lives on after its output, so only the stop can end
        // the pipeline early; the second reports each line as it comes.
        auto first = sh("echo started; sleep 30");
        auto second = program("cat");
        (row.onFirst ? first : second).stop = source.get_token();
        second.onOutput = [&](std::string_view chunk) {
            if (chunk.find("started") != std::string_view::npos) source.request_stop();
        };
        int firstStatus = 0;
        auto out = platform::runPipeline(first, second, &firstStatus);
        EXPECT_TRUE(out.stopped);
        EXPECT_FALSE(out.succeeded());
        EXPECT_EQ(firstStatus, -1);
    }
}

// ---- Input made while the child runs --------------------------------------

// Hands `text` over in pieces of `piece` bytes; says how the writer answered.
struct Feeder {
    std::string text;
    std::size_t piece = 64 * 1024;
    std::size_t written = 0;
    bool refused = false;
    bool result = true;

    bool operator()(const platform::InputWriter& write) {
        while (written < text.size()) {
            const std::string_view next = std::string_view(text).substr(written, piece);
            if (!write(next)) {
                refused = true;
                return result;
            }
            written += next.size();
        }
        return result;
    }
};

// The child writes megabytes to stderr before it reads and stdout and stderr
// while it reads: a writer that waited on its input alone would block while
// the child blocks on a full output pipe.
TEST(RunProcess, StreamedInputArrivesWholeBesideLargeOutput) {
    Feeder feed{makeInput(20'000'000)};
    auto request = sh(
        "head -c 4000000 /dev/zero | tr '\\0' e >&2;"
        "cat;"
        "head -c 4000000 /dev/zero | tr '\\0' e >&2");
    request.inputStream = std::ref(feed);
    request.input = "never written";
    request.timeout = 120s;  // a deadlock fails the test instead of hanging it

    auto out = platform::runProcess(request);

    EXPECT_TRUE(out.succeeded());
    EXPECT_FALSE(out.inputCut);
    EXPECT_FALSE(feed.refused);
    EXPECT_TRUE(out.output == feed.text);
    EXPECT_EQ(out.error, std::string(8'000'000, 'e'));
}

// A child that starts reading late, then takes a little at a time, gets
// every byte, in order: the writer waits on the full pipe.
TEST(RunProcess, StreamedInputWaitsForASlowReader) {
    Feeder feed{makeInput(2'000'000), 300'000};
    auto request = sh("sleep 0.3; dd bs=512 2>/dev/null");
    request.inputStream = std::ref(feed);
    request.timeout = 60s;

    auto out = platform::runProcess(request);

    EXPECT_TRUE(out.succeeded());
    EXPECT_FALSE(feed.refused);
    EXPECT_TRUE(out.output == feed.text);
}

// A child that stops reading early (it closes its input, or ends, say after
// refusing what it read) makes the writer refuse the rest at once: the feed
// stops, the broken pipe is told, and the child's own word and status stay.
TEST(RunProcess, AChildThatStopsReadingRefusesTheRestOfAStreamedInput) {
    struct Row {
        const char* name;
        std::string script;
        int status;
        std::string output;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"takes ten bytes and ends", "head -c 10", 0, "line 0\nlin", ""},
        {"refuses what it read", "head -c 5 >/dev/null; echo 'bad input' >&2; exit 3", 3, "", "bad input\n"},
        {"closes its input and goes on", "exec 0<&-; sleep 0.3; echo done", 0, "done\n", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Feeder feed{makeInput(5'000'000)};
        auto request = sh(row.script);
        request.inputStream = std::ref(feed);
        request.timeout = 60s;

        auto out = platform::runProcess(request);

        EXPECT_TRUE(feed.refused);
        EXPECT_LT(feed.written, feed.text.size());
        EXPECT_TRUE(out.inputCut);
        EXPECT_FALSE(out.stopped);
        EXPECT_FALSE(out.timedOut);
        EXPECT_EQ(out.status, row.status);
        EXPECT_EQ(out.output, row.output);
        EXPECT_EQ(out.error, row.error);
    }
}

// A feed that could not make all of its input ends the child before the
// input closes, so the child never takes what it got for a whole input.
TEST(RunProcess, AStreamedInputLeftHalfMadeEndsTheChild) {
    Feeder feed{makeInput(100'000)};
    feed.result = false;
    auto request = sh("cat >/dev/null; echo whole");
    request.inputStream = std::ref(feed);
    request.timeout = 60s;

    const auto run = timedRun(request);

    EXPECT_TRUE(run.out.stopped);
    EXPECT_FALSE(run.out.succeeded());
    EXPECT_EQ(run.out.output, "");
    EXPECT_LT(run.took, kHangBound);
}

// A child that never reads holds the writer no longer than its time-out;
// a stop asked meanwhile does the same.
TEST(RunProcess, AStreamedInputNobodyReadsEndsAtTheTimeOutOrAStop) {
    for (const bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "stop" : "time-out");
        Feeder feed{makeInput(20'000'000)};
        std::stop_source source;
        auto request = sh("sleep 30");
        request.inputStream = std::ref(feed);
        if (byStop) {
            request.stop = source.get_token();
            request.timeout = 60s;
        } else {
            request.timeout = 300ms;
        }
        std::jthread asker;
        if (byStop) asker = std::jthread([&] {
            std::this_thread::sleep_for(300ms);
            source.request_stop();
        });

        const auto run = timedRun(request);

        EXPECT_TRUE(feed.refused);
        EXPECT_EQ(run.out.timedOut, !byStop);
        EXPECT_EQ(run.out.stopped, byStop);
        EXPECT_FALSE(run.out.succeeded());
        EXPECT_LT(run.took, kHangBound);
    }
}
