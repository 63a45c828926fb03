#include "platform/Process.h"

#include "platform/Fd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// After SIGTERM a child gets this long to end before SIGKILL; after SIGKILL we
// wait this long more before leaving it to a reaper thread (a child stuck in
// the kernel cannot even be killed, and must not hold the caller).
constexpr auto kTermGrace = 2s;
constexpr auto kKillGrace = 2s;
// Without a pidfd we cannot sleep until the child ends; poll at this pace.
constexpr int kReapTickMs = 20;
constexpr std::size_t kChunk = 64 * 1024;
constexpr int kStreamedPipe = 1 << 20;
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

using platform::Fd;

// Keeps pipe ends off 0, 1 and 2. When our own standard streams are closed a
// new pipe can land there, and the child's dup2 onto 0..2 would then clobber
// one end with another before it was moved into place.
int aboveStandardStreams(int fd) {
    if (fd > 2) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

// Both ends close-on-exec: children run from several threads at once, and a
// child that inherited another child's pipe end would keep it from ever
// seeing end-of-file.
struct Pipe {
    Fd read;
    Fd write;
};

std::optional<Pipe> makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    Pipe pipe{Fd(aboveStandardStreams(fds[0])), Fd(aboveStandardStreams(fds[1]))};
    if (!pipe.read.valid() || !pipe.write.valid()) return std::nullopt;
    return pipe;
}

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string_view variableName(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// Unset names are taken from the inherited environment first; the variables
// set by the request then win over anything inherited.
std::vector<std::string> childEnvironment(const ProcessRequest& request) {
    std::vector<std::string> entries;
    if (!request.clearEnvironment) {
        for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    }
    auto replacedOrUnset = [&](const std::string& entry) {
        std::string name(variableName(entry));
        return request.environment.count(name) > 0 ||
               std::find(request.unsetEnvironment.begin(), request.unsetEnvironment.end(), name) !=
                   request.unsetEnvironment.end();
    };
    std::erase_if(entries, replacedOrUnset);
    for (const auto& [name, value] : request.environment) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The program a request runs, as an absolute path: a relative one would
// otherwise be looked up again from the child's working directory.
std::optional<std::string> resolveProgram(const std::string& executable) {
    auto found = findExecutable(executable);
    if (!found || found->front() == '/') return found;
    std::error_code error;
    auto absolute = std::filesystem::absolute(*found, error);
    if (error) return std::nullopt;
    return absolute.string();
}

// -1: the child shares ours.
struct ChildStdio {
    int in;
    int out;
    int err;
};

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // The pipes become 0..2 and every other descriptor is closed, so a child
    // inherits nothing a careless open() elsewhere in the process left behind.
    bool build(ChildStdio stdio, const std::optional<std::string>& workingDirectory) {
        bool ok = onto(stdio.in, 0) && onto(stdio.out, 1) && onto(stdio.err, 2) &&
                  ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
        if (ok && workingDirectory) {
            ok = ::posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory->c_str()) == 0;
        }
        return ok;
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;

    bool onto(int fd, int standard) {
        return fd < 0 || ::posix_spawn_file_actions_adddup2(&actions_, fd, standard) == 0;
    }
};

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    // We ignore SIGPIPE ourselves, but children expect the default (a
    // `yes` whose reader went away must end). A child that leads its own
    // process group lets a time-out end the programs it started too.
    bool build(bool ownGroup) {
        sigset_t defaults;
        sigset_t mask;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigemptyset(&mask);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        if (ownGroup) flags |= POSIX_SPAWN_SETPGROUP;
        return ::posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
               ::posix_spawnattr_setsigmask(&attributes_, &mask) == 0 &&
               (!ownGroup || ::posix_spawnattr_setpgroup(&attributes_, 0) == 0) &&
               ::posix_spawnattr_setflags(&attributes_, flags) == 0;
    }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

// The child's pid, or -1 with *error set to why it did not start.
pid_t spawn(const std::string& program, const ProcessRequest& request, ChildStdio stdio, int* error) {
    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.build(stdio, request.workingDirectory) || !attributes.build(request.ownProcessGroup)) {
        *error = EINVAL;
        return -1;
    }

    std::vector<std::string> arguments{request.executable};
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> environment = childEnvironment(request);
    auto argv = pointersTo(arguments);
    auto envp = pointersTo(environment);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(),
                           envp.data());
    *error = rc;
    return rc == 0 ? pid : -1;
}

// One started child and the state of its time-out.
struct Child {
    pid_t pid = -1;
    Fd pidfd;  // readable once the child has ended; invalid where the kernel has none
    std::optional<Clock::time_point> nextStep;  // next escalation; none without a time-out
    int stage = 0;                              // 0 running, 1 SIGTERM sent, 2 SIGKILL sent
    bool ownGroup = true;
    bool reaped = false;
    bool statusKnown = false;
    bool abandoned = false;
    bool timedOut = false;
    bool stopped = false;
    int waitStatus = 0;
    int startError = 0;

    bool start(const std::string& program, const ProcessRequest& request, ChildStdio stdio) {
        pid = spawn(program, request, stdio, &startError);
        if (pid <= 0) return false;
        ownGroup = request.ownProcessGroup;
        // Called directly: glibc 2.36 declares pidfd_open without C linkage.
        pidfd = Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (request.timeout.count() > 0) nextStep = Clock::now() + request.timeout;
        return true;
    }

    bool running() const { return pid > 0 && !reaped && !abandoned; }

    void signalGroup(int signal) const {
        if (!ownGroup || ::kill(-pid, signal) != 0) ::kill(pid, signal);
    }

    void reapIfEnded() {
        if (!running()) return;
        int status = 0;
        pid_t rc = ::waitpid(pid, &status, WNOHANG);
        if (rc == pid) {
            reaped = statusKnown = true;
            waitStatus = status;
        } else if (rc < 0 && errno == ECHILD) {
            reaped = true;  // reaped behind our back (SIGCHLD ignored): status unknown
        }
    }

    // The child outlived SIGKILL: hand it to a thread that waits as long as it
    // takes, so that it does not stay a zombie once the kernel lets go of it.
    void abandon() {
        abandoned = true;
        try {
            std::thread([p = pid] {
                int status = 0;
                ::waitpid(p, &status, 0);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to spare: the zombie stays until we exit.
        }
    }

    void reportInto(ProcessOutput& out) const {
        out.timedOut = timedOut;
        out.stopped = stopped;
        out.status = -1;
        out.signal = 0;
        if (abandoned) {
            out.signal = SIGKILL;
        } else if (statusKnown && WIFEXITED(waitStatus)) {
            out.status = WEXITSTATUS(waitStatus);
        } else if (statusKnown && WIFSIGNALED(waitStatus)) {
            out.signal = WTERMSIG(waitStatus);
        }
    }
};

// One pipe end the parent serves: the write end of a child's stdin, or the
// read end of its stdout or stderr.
struct Stream {
    Fd fd;
    Child* owner = nullptr;
    bool writes = false;
    bool streamed = false;         // writing: stays open when `source` runs out, for the next piece
    std::string_view source;       // writing: what is still to be written
    std::string* sink = nullptr;   // reading: where the bytes go; nullptr drops them
    const std::function<void(std::string_view)>* handOver = nullptr;  // reading: instead of sink
};

// Wakes a Session's poll() when a stop is asked from another thread.
struct Waker {
    int fd;
    void operator()() const noexcept {
        const std::uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    }
};

// Serves every pipe of one or two children together with poll(), so that a
// child blocked writing one stream can never wait on us blocked on another,
// and carries out each child's time-out and a stop asked for.
class Session {
public:
    void add(Child& child) { children_.push_back(&child); }

    // Once `stop` is asked, every child of the session ends as at a time-out.
    void stopWith(const std::stop_token& stop) {
        if (!stop.stop_possible()) return;
        if (!wake_.valid()) wake_ = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        stops_.push_back(stop);
        if (wake_.valid()) callbacks_.emplace_back(stop, Waker{wake_.get()});
    }

    void feed(Child& child, Fd fd, std::string_view input) {
        if (input.empty()) return;  // dropping the end gives the child end-of-file at once
        setNonBlocking(fd.get());
        streams_.push_back(Stream{std::move(fd), &child, true, false, input, nullptr});
    }

    // The input written piece by piece through push(); at most one per session.
    void feedStreamed(Child& child, Fd fd) {
        setNonBlocking(fd.get());
        // A deeper pipe lets the child take a megabyte at a time, not 64 KiB:
        // far fewer turns between writer and reader. Where the system's limit
        // is lower the pipe keeps its size.
        (void)::fcntl(fd.get(), F_SETPIPE_SZ, kStreamedPipe);
        streamed_ = streams_.size();
        streams_.push_back(Stream{std::move(fd), &child, true, true, {}, nullptr});
    }

    // Writes `bytes` to the streamed input while serving every other pipe and
    // the time-outs as run() does; returns once all of them are written, or
    // false, having taken nothing more, once the child cannot take them.
    bool push(std::string_view bytes) {
        if (!streamed_) return false;
        Stream& in = streams_[*streamed_];
        in.source = bytes;
        for (;;) {
            for (Child* child : children_) child->reapIfEnded();
            if (!stopping_ && stopAsked()) beginStop(Clock::now());
            escalate(Clock::now());
            // A child that ended, or is being ended, reads nothing more; one
            // that ended of itself stopped reading before the end.
            if (in.fd.valid() && !in.owner->running() && !stopping_ && in.owner->stage == 0) cut_ = true;
            if (in.fd.valid() && (stopping_ || !in.owner->running() || in.owner->stage > 0)) in.fd.reset();
            if (!in.fd.valid()) {
                in.source = {};
                return false;
            }
            if (in.source.empty()) return true;
            waitAndServe();
        }
    }

    // The end of the streamed input: the child sees end-of-file.
    void closeStreamed() {
        if (streamed_) streams_[*streamed_].fd.reset();
    }

    // Ends every child still running as a stop does. One that ended on its
    // own is left to say why: its output is read to the end as usual.
    void abandon() {
        for (Child* child : children_) child->reapIfEnded();
        const bool anyRunning =
            std::any_of(children_.begin(), children_.end(), [](const Child* c) { return c->running(); });
        if (!stopping_ && anyRunning) beginStop(Clock::now());
    }

    bool inputCut() const { return cut_; }

    void collect(Child& child, Fd fd, std::string* sink,
                 const std::function<void(std::string_view)>* handOver = nullptr) {
        setNonBlocking(fd.get());
        if (handOver && !*handOver) handOver = nullptr;
        streams_.push_back(Stream{std::move(fd), &child, false, false, {}, sink, handOver});
    }

    void run() {
        for (;;) {
            for (Child* child : children_) child->reapIfEnded();
            if (!stopping_ && stopAsked()) beginStop(Clock::now());
            escalate(Clock::now());
            if (finished()) return;
            waitAndServe();
        }
    }

private:
    std::vector<Child*> children_;
    std::vector<Stream> streams_;
    std::vector<std::stop_token> stops_;
    bool stopping_ = false;
    std::optional<std::size_t> streamed_;  // index of the streamed input in streams_
    bool cut_ = false;                     // the child closed its input before we did
    // Declared before the callbacks, which write to it: they go first.
    Fd wake_;
    std::list<std::stop_callback<Waker>> callbacks_;

    bool stopAsked() const {
        return std::any_of(stops_.begin(), stops_.end(), [](const std::stop_token& s) { return s.stop_requested(); });
    }

    // A running child takes the time-out's path from its first step on; one
    // that already ended but whose output is not read to its end is no longer
    // listened to, and what was read of it is cut short: stopped, not done.
    void beginStop(Clock::time_point now) {
        stopping_ = true;
        for (Child* child : children_) {
            if (!child->running()) {
                if (readsOf(child)) child->stopped = true;
                closeStreamsOf(child);
                child->nextStep.reset();
            } else if (child->stage == 0) {
                child->stopped = true;
                child->nextStep = now;
            }
        }
    }

    bool finished() const {
        bool anyOpen = std::any_of(streams_.begin(), streams_.end(),
                                   [](const Stream& s) { return s.fd.valid(); });
        bool anyRunning = std::any_of(children_.begin(), children_.end(),
                                      [](const Child* c) { return c->running(); });
        return !anyOpen && !anyRunning;
    }

    bool readsOf(const Child* child) const {
        return std::any_of(streams_.begin(), streams_.end(),
                           [child](const Stream& s) { return s.owner == child && !s.writes && s.fd.valid(); });
    }

    void closeStreamsOf(const Child* child) {
        for (auto& stream : streams_) {
            if (stream.owner == child) stream.fd.reset();
        }
    }

    void escalate(Clock::time_point now) {
        for (Child* child : children_) {
            if (!child->nextStep || now < *child->nextStep) continue;
            if (!child->running()) {
                // The child ended in time but something it started still holds
                // its pipes: stop listening rather than wait past the time-out.
                closeStreamsOf(child);
                child->nextStep.reset();
            } else if (child->stage == 0) {
                if (!child->stopped) child->timedOut = true;
                child->signalGroup(SIGTERM);
                child->signalGroup(SIGCONT);  // a stopped child could not act on SIGTERM
                child->stage = 1;
                child->nextStep = now + kTermGrace;
            } else if (child->stage == 1) {
                child->signalGroup(SIGKILL);
                child->stage = 2;
                child->nextStep = now + kKillGrace;
            } else {
                closeStreamsOf(child);
                child->abandon();
                child->nextStep.reset();
            }
        }
    }

    int pollTimeoutMs(Clock::time_point now) const {
        std::optional<Clock::duration> wait;
        for (const Child* child : children_) {
            if (!child->nextStep) continue;
            auto left = std::max(Clock::duration::zero(), *child->nextStep - now);
            wait = wait ? std::min(*wait, left) : left;
        }
        int ms = -1;
        if (wait) ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
        bool blind = std::any_of(children_.begin(), children_.end(),
                                 [](const Child* c) { return c->running() && !c->pidfd.valid(); });
        if (blind && (ms < 0 || ms > kReapTickMs)) ms = kReapTickMs;
        return ms;
    }

    void waitAndServe() {
        std::vector<pollfd> fds;
        std::vector<Stream*> served;
        for (auto& stream : streams_) {
            // A streamed input with nothing to write waits for the next piece.
            if (!stream.fd.valid() || (stream.writes && stream.source.empty())) continue;
            fds.push_back({stream.fd.get(), static_cast<short>(stream.writes ? POLLOUT : POLLIN), 0});
            served.push_back(&stream);
        }
        for (const Child* child : children_) {
            if (child->running() && child->pidfd.valid()) fds.push_back({child->pidfd.get(), POLLIN, 0});
        }
        // Once stopping, the stop has been taken: the wake stays readable and
        // would only spin the loop.
        if (wake_.valid() && !stopping_) fds.push_back({wake_.get(), POLLIN, 0});
        int rc = ::poll(fds.data(), fds.size(), pollTimeoutMs(Clock::now()));
        if (rc < 0) {
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(kReapTickMs));
            return;
        }
        for (std::size_t i = 0; i < served.size(); ++i) {
            if (fds[i].revents == 0) continue;
            if (served[i]->writes) {
                if (!writeSome(*served[i])) cut_ = true;
            } else {
                readSome(*served[i]);
            }
        }
    }

    static void readSome(Stream& stream) {
        char buffer[kChunk];
        ssize_t n = ::read(stream.fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            if (stream.handOver) (*stream.handOver)(std::string_view(buffer, static_cast<std::size_t>(n)));
            else if (stream.sink) stream.sink->append(buffer, static_cast<std::size_t>(n));
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        stream.fd.reset();
    }

    // A child may stop reading at any time (EPIPE); that is its right, not
    // an error here, only told: false when the child took no more.
    static bool writeSome(Stream& stream) {
        ssize_t n = ::write(stream.fd.get(), stream.source.data(), stream.source.size());
        if (n >= 0) {
            stream.source.remove_prefix(static_cast<std::size_t>(n));
            if (stream.source.empty() && !stream.streamed) stream.fd.reset();
            return true;
        }
        if (errno == EAGAIN || errno == EINTR) return true;
        stream.fd.reset();
        stream.source = {};
        return false;
    }
};

struct ChildPipes {
    Pipe in;
    Pipe out;
    Pipe err;
};

std::optional<ChildPipes> makeChildPipes() {
    auto in = makePipe();
    auto out = makePipe();
    auto err = makePipe();
    if (!in || !out || !err) return std::nullopt;
    return ChildPipes{std::move(*in), std::move(*out), std::move(*err)};
}

// Stops a child whose partner in a pipeline could not start: it is killed at
// once, and reaped within the usual bound.
void stopAlone(Child& child, ChildPipes& pipes) {
    child.timedOut = false;
    child.signalGroup(SIGKILL);
    child.stage = 2;
    child.nextStep = Clock::now() + kKillGrace;
    Session session;
    session.add(child);
    session.collect(child, std::move(pipes.err.read), nullptr);
    session.run();
}

// The file a request reads its standard input from: an invalid descriptor
// when it names none, nothing when the file cannot be opened.
std::optional<Fd> openInputFile(const ProcessRequest& request) {
    if (!request.inputFile || request.shareInput) return Fd();
    Fd file(::open(request.inputFile->c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return std::nullopt;
    return file;
}

// The child's three streams: `input` (a pipe end or a pipeline's link) unless
// the request reads a file or shares our standard input, its own output pipe,
// and its own error pipe unless it shares our standard error.
ChildStdio stdioFor(const ProcessRequest& request, const ChildPipes& pipes, const Fd& input, const Fd& file) {
    int in = request.shareInput ? -1 : file.valid() ? file.get() : input.get();
    return {in, pipes.out.write.get(), request.shareError ? -1 : pipes.err.write.get()};
}

// What is written through the input pipe: nothing when the child reads
// elsewhere, so the pipe's end is dropped at once.
std::string_view pipedInput(const ProcessRequest& request) {
    if (request.shareInput || request.inputFile) return {};
    return request.input;
}

class SystemRunner final : public ProcessRunner {
public:
    ProcessOutput run(const ProcessRequest& request) override { return runProcess(request); }
    ProcessOutput pipe(const ProcessRequest& first, const ProcessRequest& second) override {
        return runPipeline(first, second);
    }
};

}  // namespace

void ignoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = SIG_IGN;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, nullptr);
    });
}

std::optional<std::string> findExecutable(const std::string& name, const std::string& preferred) {
    if (!preferred.empty() && isExecutableFile(preferred)) return preferred;
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (isExecutableFile(name)) return name;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : kDefaultPath;
    while (!dirs.empty()) {
        std::string_view dir = dirs.substr(0, dirs.find(':'));
        dirs.remove_prefix(std::min(dirs.size(), dir.size() + 1));
        // Empty and relative entries would let the current folder decide
        // which program runs; only absolute folders are searched.
        if (dir.empty() || dir.front() != '/') continue;
        std::string candidate = std::string(dir) + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

ProcessOutput runProcess(const ProcessRequest& request) {
    ignoreBrokenPipes();
    ProcessOutput out;
    if (request.stop.stop_requested()) {
        out.stopped = true;
        return out;
    }
    auto program = resolveProgram(request.executable);
    if (!program) {
        out.startError = ENOENT;
        return out;
    }
    auto pipes = makeChildPipes();
    if (!pipes) {
        out.startError = errno ? errno : EMFILE;
        return out;
    }
    auto file = openInputFile(request);
    if (!file) {
        out.inputUnreadable = true;
        return out;
    }

    Child child;
    if (!child.start(*program, request, stdioFor(request, *pipes, pipes->in.read, *file))) {
        out.startError = child.startError;
        return out;
    }
    // Our copies of the child's ends must go, or its output never ends.
    pipes->in.read.reset();
    pipes->out.write.reset();
    pipes->err.write.reset();
    file->reset();

    Session session;
    session.add(child);
    session.stopWith(request.stop);
    const bool streamed = request.inputStream && !request.shareInput && !request.inputFile;
    if (streamed) session.feedStreamed(child, std::move(pipes->in.write));
    else session.feed(child, std::move(pipes->in.write), pipedInput(request));
    session.collect(child, std::move(pipes->out.read), &out.output, &request.onOutput);
    session.collect(child, std::move(pipes->err.read), request.captureError ? &out.error : nullptr,
                    request.captureError ? &request.onError : nullptr);
    if (streamed) {
        const bool whole = request.inputStream([&session](std::string_view bytes) { return session.push(bytes); });
        // Ended before its input closes, so it never reads the end of a
        // half-made input as the end of a whole one.
        if (!whole) session.abandon();
        session.closeStreamed();
    }
    session.run();
    child.reportInto(out);
    out.inputCut = session.inputCut();
    return out;
}

ProcessOutput runPipeline(const ProcessRequest& first, const ProcessRequest& second, int* firstStatus) {
    ignoreBrokenPipes();
    ProcessOutput out;
    if (firstStatus) *firstStatus = -1;
    if (first.stop.stop_requested() || second.stop.stop_requested()) {
        out.stopped = true;
        return out;
    }
    auto firstProgram = resolveProgram(first.executable);
    auto secondProgram = resolveProgram(second.executable);
    auto a = firstProgram && secondProgram ? makeChildPipes() : std::nullopt;
    auto b = a ? makeChildPipes() : std::nullopt;
    if (!b) return out;

    // The link: the first's stdout pipe is the second's stdin.
    auto file = openInputFile(first);
    if (!file) {
        out.inputUnreadable = true;
        return out;
    }
    Child left;
    if (!left.start(*firstProgram, first, stdioFor(first, *a, a->in.read, *file))) return out;
    a->in.read.reset();
    a->out.write.reset();
    a->err.write.reset();
    file->reset();

    Child right;
    if (!right.start(*secondProgram, second, stdioFor(second, *b, a->out.read, Fd()))) {
        stopAlone(left, *a);
        return out;
    }
    a->out.read.reset();
    b->out.write.reset();
    b->err.write.reset();

    std::string firstError;
    Session session;
    session.add(left);
    session.add(right);
    session.stopWith(first.stop);
    session.stopWith(second.stop);
    session.feed(left, std::move(a->in.write), pipedInput(first));
    session.collect(left, std::move(a->err.read), first.captureError ? &firstError : nullptr);
    session.collect(right, std::move(b->out.read), &out.output, &second.onOutput);
    session.collect(right, std::move(b->err.read), second.captureError ? &out.error : nullptr);
    session.run();

    ProcessOutput leftOut;
    left.reportInto(leftOut);
    right.reportInto(out);
    out.error.insert(0, firstError);
    // A first child cut off by its time-out leaves the second with a short,
    // well-formed input: that must not pass for success.
    out.timedOut = out.timedOut || leftOut.timedOut;
    out.stopped = out.stopped || leftOut.stopped;
    if (firstStatus) *firstStatus = leftOut.status;
    return out;
}

ProcessRunner& systemRunner() {
    static SystemRunner runner;
    return runner;
}

bool startDetached(const ProcessRequest& request) {
    auto program = resolveProgram(request.executable);
    if (!program) return false;
    const Fd nothing(aboveStandardStreams(::open("/dev/null", O_RDWR | O_CLOEXEC)));
    if (!nothing) return false;
    Child child;
    if (!child.start(*program, request, {nothing.get(), nothing.get(), nothing.get()})) return false;
    // Nobody here waits for it: a thread reaps it whenever it ends.
    child.abandon();
    return true;
}

}  // namespace platform
