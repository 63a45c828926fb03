// The git runner: one locked-down way to ask git anything.
#include "projects/GitCheck.h"

#include "platform/Text.h"
#include "projects/detail/Text.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>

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

namespace {

// Read-only questions never start a program that configuration names: a
// repository unpacked from elsewhere must not run its code because it was
// scanned. (The write actions keep credential helpers and hooks: pushing
// needs them, and the user asked for it.)
const std::vector<std::string>& readOnlySafety() {
    static const std::vector<std::string> arguments = {
        "-c", "core.hooksPath=/dev/null", "-c", "log.showSignature=false", "-c", "diff.external=",
        "-c", "core.pager=cat", "-c", "credential.helper=", "-c", "gc.auto=0", "-c", "maintenance.auto=false"};
    return arguments;
}

platform::ProcessRequest readOnlyRequest(const std::vector<std::string>& args, const std::string& folder) {
    platform::ProcessRequest r = request(args, folder);
    r.arguments.insert(r.arguments.begin() + static_cast<std::ptrdiff_t>(safety().size()), readOnlySafety().begin(),
                       readOnlySafety().end());
    return r;
}

// The names of the content filters the configuration defines
// ("filter.<name>.clean", ".smudge", ".process"); a name may hold dots.
// Nothing when git could not say (not even "none").
std::optional<std::set<std::string>> filterNames(const std::string& folder) {
    platform::ProcessRequest r = readOnlyRequest({"config", "-z", "--name-only", "--get-regexp", "^filter\\."}, folder);
    r.timeout = std::chrono::seconds(60);
    const platform::ProcessOutput out = runner().run(r);
    if (out.timedOut || (out.status != 0 && out.status != 1)) return std::nullopt;  // 1: no such key
    std::set<std::string> names;
    for (const auto& key : projects::detail::split(out.output, '\0')) {
        const std::size_t last = key.rfind('.');
        if (key.rfind("filter.", 0) == 0 && last > 7) names.insert(key.substr(7, last - 7));
    }
    return names;
}

// `git status` runs the clean filter of every file whose attributes name a
// filter, and in submodules a git of their own with their own filters. Each
// filter the configuration defines is emptied (git then compares the file
// as it is) through GIT_CONFIG_COUNT, which takes any name as it stands;
// submodules are compared by their commits only.
bool makeStatusSafe(platform::ProcessRequest& r, const std::vector<std::string>& arguments,
                    const std::string& folder) {
    const auto names = filterNames(folder);
    if (!names) return false;
    int count = 0;
    const auto set = [&](const std::string& key, const std::string& value) {
        r.environment["GIT_CONFIG_KEY_" + std::to_string(count)] = key;
        r.environment["GIT_CONFIG_VALUE_" + std::to_string(count)] = value;
        ++count;
    };
    for (const auto& name : *names) {
        for (const char* part : {"clean", "smudge", "process"}) set("filter." + name + "." + part, "");
        set("filter." + name + ".required", "false");
    }
    r.environment["GIT_CONFIG_COUNT"] = std::to_string(count);
    const auto asked = r.arguments.end() - static_cast<std::ptrdiff_t>(arguments.size());
    r.arguments.insert(asked + 1, "--ignore-submodules=dirty");
    return true;
}

bool asksStatus(const std::vector<std::string>& args) { return !args.empty() && args.front() == "status"; }

}  // namespace

Output run(const std::vector<std::string>& args, const std::string& folder,
           const std::optional<std::string>& input, double timeout) {
    platform::ProcessRequest r = readOnlyRequest(args, folder);
    if (asksStatus(args) && !makeStatusSafe(r, args, folder)) return Output(-1, "");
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
