// The git runner: one locked-down way to ask git anything.
#include "projects/GitCheck.h"

#include "platform/Text.h"
#include "projects/detail/Text.h"

#include <atomic>
#include <chrono>
#include <cmath>

namespace GitCheck {
namespace {

std::atomic<platform::ProcessRunner*> installed{nullptr};

std::chrono::milliseconds toMilliseconds(double seconds) {
    if (!(seconds > 0)) return std::chrono::milliseconds(1);  // 0 would mean "no time-out"
    const double ms = std::ceil(seconds * 1000.0);
    if (ms > 1e15) return std::chrono::milliseconds(static_cast<long long>(1e15));
    return std::chrono::milliseconds(static_cast<long long>(ms));
}

}  // namespace

std::vector<std::string> Output::lines() const { return projects::detail::split(text, '\n'); }

std::string git() {
    static const std::string path =
        platform::findExecutable("git", "/usr/bin/git").value_or("/usr/bin/git");
    return path;
}

const std::vector<std::string>& safety() {
    static const std::vector<std::string> arguments = {
        "-c", "core.fsmonitor=false", "-c", "core.untrackedCache=false", "-c", "color.ui=false"};
    return arguments;
}

std::map<std::string, std::string> environment() {
    return {{"GIT_OPTIONAL_LOCKS", "0"},
            {"GIT_TERMINAL_PROMPT", "0"},
            {"GIT_ASKPASS", "/usr/bin/false"},
            {"LC_ALL", "C"}};
}

platform::ProcessRequest request(const std::vector<std::string>& args, const std::string& folder) {
    platform::ProcessRequest r;
    r.executable = git();
    r.arguments = safety();
    r.arguments.push_back("-C");
    r.arguments.push_back(folder);
    r.arguments.insert(r.arguments.end(), args.begin(), args.end());
    r.environment = environment();
    r.captureError = false;
    return r;
}

Output run(const std::vector<std::string>& args, const std::string& folder,
           const std::optional<std::string>& input, double timeout) {
    platform::ProcessRequest r = request(args, folder);
    // The child layer always gives a pipe that is closed after the input, so
    // an absent input reads as an immediate end of input, like the null device.
    if (input) r.input = *input;
    r.timeout = toMilliseconds(timeout);
    const platform::ProcessOutput out = runner().run(r);
    const int status = out.timedOut ? (out.status == 0 ? -1 : out.status) : out.status;
    return Output(status, projects::detail::trimmed(platform::text::repairUTF8(out.output)));
}

platform::ProcessRunner& runner() {
    platform::ProcessRunner* r = installed.load();
    return r ? *r : platform::systemRunner();
}

ScopedRunnerForTesting::ScopedRunnerForTesting(platform::ProcessRunner& runner)
    : previous_(installed.exchange(&runner)) {}

ScopedRunnerForTesting::~ScopedRunnerForTesting() { installed.store(previous_); }

}  // namespace GitCheck
