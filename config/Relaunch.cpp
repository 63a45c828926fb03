#include "config/Relaunch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Relaunch {

namespace {

// The running program's own executable, resolved; empty when unknown.
std::string ownExecutable() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    // A program replaced on disk while running (an update) reads as
    // "<path> (deleted)"; the new file at the old path is the one to start.
    const std::string deleted = " (deleted)";
    struct stat info;
    if (path.size() > deleted.size() && path.ends_with(deleted) && ::stat(path.c_str(), &info) != 0) {
        path.resize(path.size() - deleted.size());
    }
    return path;
}

// Runs in the grandchild, between fork and exec: async-signal-safe calls only.
[[noreturn]] void sleepThenExec(const char* executable, char* const* argv, timespec delay) {
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::close_range(3, ~0U, 0);  // nothing of ours leaks into the new app
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
    ::execv(executable, argv);
    ::_exit(127);
}

}  // namespace

bool launchDetached(const std::string& executable, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds delay) {
    if (executable.empty()) return false;
    // Everything the child needs is made before fork.
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(executable);
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);
    auto count = std::max<std::int64_t>(0, delay.count());
    timespec wait{static_cast<time_t>(count / 1000), static_cast<long>((count % 1000) * 1000000)};

    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The intermediate child exits at once, so the new app is nobody's
        // child and outlives us without becoming a zombie of ours.
        pid_t grandchild = ::fork();
        if (grandchild == 0) sleepThenExec(storage.front().c_str(), argv.data(), wait);
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void reopen(const Hooks& hooks) {
    const std::string executable = ownExecutable();
    if (hooks.launch) hooks.launch(executable, {});
    // A second, so the quitting app has released its single-instance socket.
    else (void)launchDetached(executable, {}, std::chrono::seconds(1));  // a failure is dropped
    if (hooks.terminate) hooks.terminate();
    else std::exit(0);
}

}  // namespace Relaunch
