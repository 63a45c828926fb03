#include "versions/store/Interrupt.h"

#include "platform/Files.h"
#include "versions/store/GitAPI.h"

#include <atomic>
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
    // The run may end by itself within the grace; a second signal does not wait.
    timespec wait{static_cast<time_t>(grace.count() / 1000), static_cast<long>(grace.count() % 1000) * 1000000L};
    siginfo_t info;
    (void)::sigtimedwait(&set, &info, &wait);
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
