#include "platform/GitRunner.h"

#include "platform/Text.h"

#include <cmath>
#include <set>

namespace platform::git {
namespace {

using namespace std::chrono_literals;


// Every git of the app: no file-system monitor or untracked cache started on
// the user's behalf, no colour codes in answers.
const std::vector<std::string> kAppArguments = {"-c", "core.fsmonitor=false", "-c", "core.untrackedCache=false",
                                                "-c", "color.ui=false"};

// A read never starts a program that configuration names: a repository
// unpacked from elsewhere must not run its code because it was scanned.
const std::vector<std::string> kReadArguments = {
    "-c", "core.hooksPath=/dev/null", "-c", "log.showSignature=false", "-c", "diff.external=",
    "-c", "core.pager=cat",           "-c", "credential.helper=",      "-c", "gc.auto=0",
    "-c", "maintenance.auto=false"};

// No optional locks (a scan must not fight the user's own git), no question
// on a terminal or through a helper program, answers in English.
const std::map<std::string, std::string> kAppEnvironment = {{"GIT_OPTIONAL_LOCKS", "0"},
                                                             {"GIT_TERMINAL_PROMPT", "0"},
                                                             {"GIT_ASKPASS", "/usr/bin/false"},
                                                             {"LC_ALL", "C"}};

// An outer git's placement (set for its hooks and helpers) would point the
// tools' git at the wrong repository; the tools' secrets (the grant's file,
// GitHub tokens) must not reach the hooks, credential helpers and filters a
// repository chooses. A caller that means git to have one sets it again.
const std::vector<std::string> kToolUnset = {"GIT_DIR",          "GIT_WORK_TREE", "GIT_INDEX_FILE",
                                             "GIT_PREFIX",       "OSTREL_GIT_GRANT", "GITHUB_TOKEN",
                                             "OSTREL_GITHUB_TOKEN"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::chrono::milliseconds toMilliseconds(double seconds) {
    if (!(seconds > 0)) return 1ms;  // 0 would mean "no time-out"
    const double ms = std::ceil(seconds * 1000.0);
    if (ms > 1e15) return std::chrono::milliseconds(static_cast<long long>(1e15));
    return std::chrono::milliseconds(static_cast<long long>(ms));
}

// The names of the content filters the configuration defines
// ("filter.<name>.clean", ".smudge", ".process"); a name may hold dots.
// Nothing when git could not say (not even "none").
std::optional<std::set<std::string>> filterNames(const std::string& folder) {
    ProcessRequest r = request(Mode::read, {"config", "-z", "--name-only", "--get-regexp", "^filter\\."}, folder);
    const ProcessOutput out = runner().run(r);
    if (out.timedOut || (out.status != 0 && out.status != 1)) return std::nullopt;  // 1: no such key
    std::set<std::string> names;
    for (const auto& key : text::split(out.output, '\0')) {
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
void makeStatusSafe(ProcessRequest& r, const std::vector<std::string>& arguments, const std::set<std::string>& names) {
    int count = 0;
    const auto set = [&](const std::string& key, const std::string& value) {
        r.environment["GIT_CONFIG_KEY_" + std::to_string(count)] = key;
        r.environment["GIT_CONFIG_VALUE_" + std::to_string(count)] = value;
        ++count;
    };
    for (const auto& name : names) {
        for (const char* part : {"clean", "smudge", "process"}) set("filter." + name + "." + part, "");
        set("filter." + name + ".required", "false");
    }
    r.environment["GIT_CONFIG_COUNT"] = std::to_string(count);
    const auto asked = r.arguments.end() - static_cast<std::ptrdiff_t>(arguments.size());
    r.arguments.insert(asked + 1, "--ignore-submodules=dirty");
}

bool asksStatus(const std::vector<std::string>& args) { return !args.empty() && args.front() == "status"; }

}  // namespace

const Safety& safety(Mode mode) {
    static const Safety read{joined(kAppArguments, kReadArguments), kAppEnvironment, {}, 60s, Safety::Errors::dropped};
    static const Safety write{kAppArguments, kAppEnvironment, {}, 1800s, Safety::Errors::kept};
    static const Safety tool{{}, {}, kToolUnset, 0ms, Safety::Errors::shared};
    switch (mode) {
    case Mode::read: return read;
    case Mode::write: return write;
    case Mode::tool: break;
    }
    return tool;
}

std::string program() {
    static const std::string path = findExecutable("git", "/usr/bin/git").value_or("/usr/bin/git");
    return path;
}

ProcessRequest request(Mode mode, const std::vector<std::string>& args, const std::string& folder,
                       std::stop_token stop) {
    const Safety& row = safety(mode);
    ProcessRequest r;
    r.arguments = row.arguments;
    if (mode == Mode::tool) {
        // git is looked up on the PATH of the environment git is given, so a
        // caller's PATH decides which git runs.
        r.executable = "/usr/bin/env";
        r.arguments.insert(r.arguments.begin(), "git");
        if (!folder.empty()) r.workingDirectory = folder;
        r.ownProcessGroup = false;
    } else {
        r.executable = program();
        r.arguments.push_back("-C");
        r.arguments.push_back(folder);
    }
    r.arguments.insert(r.arguments.end(), args.begin(), args.end());
    r.environment = row.environment;
    r.unsetEnvironment = row.unset;
    r.timeout = row.timeout;
    r.captureError = row.errors == Safety::Errors::kept;
    r.shareError = row.errors == Safety::Errors::shared;
    r.stop = std::move(stop);
    return r;
}

ProcessRunner& runner() { return *services().processes; }

std::vector<std::string> Output::lines() const { return text::split(text, '\n'); }

namespace {

Output answered(ProcessRequest& r, const std::optional<std::string>& input, double timeout) {
    // The child layer always gives a pipe that is closed after the input, so
    // an absent input reads as an immediate end of input, like the null device.
    if (input) r.input = *input;
    r.timeout = toMilliseconds(timeout);
    const ProcessOutput out = runner().run(r);
    const int status = out.timedOut || out.stopped ? (out.status == 0 ? -1 : out.status) : out.status;
    return Output(status, std::string(text::trimUnicode(text::repairUTF8(out.output))));
}

}  // namespace

Output read(const std::vector<std::string>& args, const std::string& folder, const std::optional<std::string>& input,
            double timeout, std::stop_token stop) {
    ProcessRequest r = request(Mode::read, args, folder, std::move(stop));
    if (asksStatus(args)) {
        const auto names = filterNames(folder);
        if (!names) return Output(-1, "");
        makeStatusSafe(r, args, *names);
    }
    return answered(r, input, timeout);
}

Output readStatus(const std::vector<std::string>& args, const std::string& folder,
                  const std::set<std::string>& filters) {
    if (!asksStatus(args)) return Output(-1, "");
    ProcessRequest r = request(Mode::read, args, folder);
    makeStatusSafe(r, args, filters);
    return answered(r, std::nullopt, 60);
}

}  // namespace platform::git
