#include "versions/store/Git.h"

#include "platform/Fd.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "versions/store/Failure.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

extern char** environ;

namespace Git {
namespace {

// git is found on the PATH of the environment handed to it, not of this one,
// so a caller's "PATH" in env decides which git runs.
constexpr const char* kEnv = "/usr/bin/env";
constexpr std::size_t kBlock = 64 * 1024;

// Set by an outer git for its own hooks and helpers; left in place they would
// point our git at the wrong repository.
bool isGitPlacement(std::string_view name) {
    return name == "GIT_DIR" || name == "GIT_WORK_TREE" || name == "GIT_INDEX_FILE" ||
           name == "GIT_PREFIX";
}

// The tools' own secrets: the grant's file and GitHub tokens. git runs hooks,
// credential helpers and filters of the repository's choosing, which must not
// find them; a caller that means a child to have one passes it in env.
bool isSecret(std::string_view name) {
    return name == "OSTREL_GIT_GRANT" || name == "GITHUB_TOKEN" || name == "OSTREL_GITHUB_TOKEN";
}

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& env) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        auto name = text.substr(0, text.find('='));
        if (isGitPlacement(name) || isSecret(name) || env.count(std::string(name)) > 0) continue;
        entries.emplace_back(text);
    }
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

using platform::Fd;

struct Pipe {
    Fd read, write;
};

platform::Result<Pipe> makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return platform::fail(std::string("git couldn't be started (") + std::strerror(errno) + ").", errno);
    }
    return Pipe{Fd(ends[0]), Fd(ends[1])};
}

platform::Result<Fd> openInputFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return platform::fail("The file " + path + " couldn't be opened (" + std::strerror(errno) + ").",
                              errno);
    }
    return Fd(fd);
}

// What the child gets on its three standard streams; -1 leaves ours in place.
struct Streams {
    int input = -1;
    int output = -1;
    bool quiet = false;
};

// posix_spawn with everything set up in the child before exec: streams,
// working folder, no inherited descriptors beyond the three, SIGPIPE back at
// its default so git ends quietly when a reader goes away.
platform::Result<pid_t> start(const std::vector<std::string>& args, const Options& options,
                              const Streams& streams) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.input >= 0) posix_spawn_file_actions_adddup2(&actions, streams.input, 0);
    posix_spawn_file_actions_adddup2(&actions, streams.output, 1);
    if (streams.quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (options.in) posix_spawn_file_actions_addchdir_np(&actions, options.in->c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv{"env", "git"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto environment = childEnvironment(options.env);
    auto argp = pointersTo(argv);
    auto envp = pointersTo(environment);
    pid_t pid = -1;
    int error = ::posix_spawn(&pid, kEnv, &actions, &attributes, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return platform::fail(std::string("git couldn't be started (") + std::strerror(error) + ").", error);
    }
    return pid;
}

// Feeds `data` (when given) and reads standard output to its end at the same
// time, so neither side can stall on a full pipe. Our end of the input pipe
// does not block: a blocking write waits until all of it fits, while git
// waits for us to read its output.
std::string exchange(Fd output, Fd input, std::string_view data) {
    if (input.get() >= 0) ::fcntl(input.get(), F_SETFL, ::fcntl(input.get(), F_GETFL) | O_NONBLOCK);
    std::string out;
    char block[kBlock];
    while (output.get() >= 0) {
        pollfd fds[2] = {{output.get(), POLLIN, 0}, {input.get(), POLLOUT, 0}};
        nfds_t count = input.get() >= 0 ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (count == 2 && fds[1].revents != 0) {
            ssize_t wrote = ::write(input.get(), data.data(), data.size());
            if (wrote > 0) data.remove_prefix(static_cast<std::size_t>(wrote));
            if ((wrote < 0 && errno != EINTR && errno != EAGAIN) || data.empty()) input.reset();
        }
        if (fds[0].revents != 0) {
            ssize_t got = ::read(output.get(), block, sizeof block);
            if (got > 0) out.append(block, static_cast<std::size_t>(got));
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) output.reset();
        }
    }
    return out;
}

std::int32_t waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

Options inFolder(const std::string& folder, bool quiet) {
    Options options;
    options.in = folder;
    options.quiet = quiet;
    return options;
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

platform::Result<Output> run(const std::vector<std::string>& args, const Options& options) {
    platform::ignoreBrokenPipes();
    Fd file;
    if (options.stdinFile) {
        auto opened = openInputFile(*options.stdinFile);
        if (!opened) return opened.error();
        file = std::move(opened.value());
    }
    auto output = makePipe();
    if (!output) return output.error();
    Pipe input;
    if (options.stdinData) {
        auto made = makePipe();
        if (!made) return made.error();
        input = std::move(made.value());
    }
    Streams streams{options.stdinData ? input.read.get() : file.get(), output->write.get(), options.quiet};
    auto pid = start(args, options, streams);
    if (!pid) return pid.error();
    output->write.reset();
    input.read.reset();
    file.reset();
    std::string out = exchange(std::move(output->read), std::move(input.write),
                               options.stdinData ? std::string_view(*options.stdinData) : std::string_view());
    return Output{waitFor(*pid), platform::text::repairUTF8(out)};
}

platform::Result<std::string> must(const std::vector<std::string>& args, const Options& options) {
    auto result = run(args, options);
    if (!result) return result.error();
    if (result->status != 0) {
        std::string named = "git";
        for (std::size_t i = 0; i < args.size() && i < 2; ++i) named += " " + args[i];
        return Failure(named + " failed.").error();
    }
    return trimmed(result->out);
}

platform::Result<std::map<std::string, std::string>> refs(const std::string& folder) {
    auto out = must({"for-each-ref", "--format=%(objectname) %(refname)", "refs/heads", "refs/tags"},
                    inFolder(folder, false));
    if (!out) return out.error();
    std::map<std::string, std::string> found;
    std::string_view text = *out;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto blank = line.find(' ');
        if (blank == std::string_view::npos) continue;
        auto id = line.substr(0, blank);
        auto name = line.substr(blank + 1);
        if (id.empty() || name.empty()) continue;
        found[std::string(name)] = std::string(id);
    }
    return found;
}

std::optional<std::string> head(const std::string& folder) {
    auto out = must({"symbolic-ref", "-q", "HEAD"}, inFolder(folder, true));
    if (!out || out->empty()) return std::nullopt;
    return *out;
}

bool hasObject(const std::string& id, const std::string& folder) {
    auto result = run({"cat-file", "-e", "--end-of-options", id + "^{commit}"}, inFolder(folder, true));
    return result && result->status == 0;
}

bool isAncestor(const std::string& a, const std::string& b, const std::string& folder) {
    auto result = run({"merge-base", "--is-ancestor", "--end-of-options", a, b}, inFolder(folder, true));
    return result && result->status == 0;
}

}  // namespace Git

void say(std::string_view text) {
    std::string line(text);
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        ssize_t wrote = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

std::string words(std::int64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    static constexpr const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}
