#include "versions/store/Interrupt.h"

#include "platform/Files.h"
#include "versions/store/GitAPI.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace Interrupt {
namespace {

std::stop_source& source() {
    static std::stop_source shared;
    return shared;
}

std::atomic<int> arrived{0};

sigset_t watched() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Sent by this process's parent with the parent's own kill(): the kernel's
// signals (a terminal's Ctrl+C, a closed terminal) carry no sender.
bool passedOn(const siginfo_t& info) {
    return info.si_code == SI_USER && info.si_pid != 0 && info.si_pid == ::getppid();
}

[[noreturn]] void finish(int signal) {
    endChildren();
    Work::abandon();
    ::_exit(128 + signal);
}

void watch(std::chrono::milliseconds grace) {
    sigset_t set = watched();
    int signal = 0;
    if (::sigwait(&set, &signal) != 0) return;
    arrived = signal;
    source().request_stop();
    endChildren();
    // The run may end by itself within the grace; a second signal does not
    // wait, unless it is the same interruption passed on by the process that
    // started this one: git runs a helper through a git of its own, which
    // sends on the Ctrl+C that reached both of them, and taking that for a
    // second ask ended the helper before it could put away what it had made.
    const auto until = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        siginfo_t info{};
        const int again = ::sigtimedwait(&set, &info, &wait);
        if (again < 0 && errno == EINTR) continue;
        if (again < 0 || !passedOn(info)) break;
    }
    finish(signal);
}

}  // namespace

void install(std::chrono::milliseconds grace) {
    sigset_t set = watched();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch, grace).detach();
}

std::stop_token stopToken() { return source().get_token(); }

int exitStatus() {
    int signal = arrived.load();
    return signal == 0 ? 0 : 128 + signal;
}

void endChildren() {
    // Children run in process groups of their own, so a terminal's Ctrl+C
    // never reaches them: each is named in the kernel's list per thread.
    const std::string tasks = "/proc/" + std::to_string(::getpid()) + "/task";
    for (const auto& task : platform::files::names(tasks)) {
        auto listed = platform::files::readFile(tasks + "/" + task + "/children");
        if (!listed) continue;
        std::size_t at = 0;
        while (at < listed->size()) {
            std::size_t end = listed->find(' ', at);
            if (end == std::string::npos) end = listed->size();
            const std::string number = listed->substr(at, end - at);
            at = end + 1;
            char* rest = nullptr;
            long pid = std::strtol(number.c_str(), &rest, 10);
            if (number.empty() || *rest != '\0' || pid <= 1) continue;
            if (::getpgid(static_cast<pid_t>(pid)) == static_cast<pid_t>(pid)) ::kill(static_cast<pid_t>(-pid), SIGTERM);
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
    }
}

}  // namespace Interrupt
