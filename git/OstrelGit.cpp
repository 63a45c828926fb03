// Finding ostrel-git, the environment it runs with, and one run of it.
#include "git/OstrelGit.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <cstdlib>
#include <mutex>
#include <utility>
#include <filesystem>

namespace OstrelGit {
namespace {

// removePrefix cuts this lead from finished lines and from an unfinished last one, so progress
// lines and failure sentences begin with their own words. The space belongs to it: "ostrel:x"
// stays whole.
constexpr std::string_view prefix = "ostrel: ";

// Reads the kernel's link to the running program, so the answer doesn't depend on the current
// folder or on how the app was started. A failed read gives an empty string, which findTool takes
// as no candidate.
std::string ownFolder() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

// Cuts one prefix, and only at the very start: "ostrel: ostrel: x" becomes "ostrel: x".
std::string removePrefix(std::string line) {
    if (std::string_view(line).substr(0, prefix.size()) == prefix) line.erase(0, prefix.size());
    return line;
}

bool isBlank(std::string_view line) { return platform::text::trimBlanks(line).empty(); }

// `defaults` may be null: the built-in web site then.
std::string missingTool(const platform::Defaults* defaults) {
    std::string domain = defaults ? AppConfig::website(*defaults) : std::string(AppConfig::builtInWebsite);
    // Only the host and what follows it are shown, so the scheme goes together with the three
    // characters of "://". A setting without a scheme stays as it is.
    if (auto scheme = domain.find("://"); scheme != std::string::npos) domain.erase(0, scheme + 3);
    return L::format("Versions is missing from this copy of Ostrel Zoru. Download Ostrel Zoru again from {domain}.",
                     "«النسخ» غير موجودة في نسخة Ostrel Zoru هذه. نزّل Ostrel Zoru مجددًا من {domain}.",
                     {{"domain", L::name(domain)}});
}

std::string couldNotStart(int code) {
    return L::format("Versions couldn't start: {reason}.", "تعذّر تشغيل «النسخ»: {reason}.",
                     {{"reason", L::word(L::systemError(code))}});
}

// The last resort of run: a status other than 0 with no line on standard error that could serve as
// the message.
std::string silentStop() {
    return L::t("Versions stopped without saying why. Nothing was changed.",
                "توقفت «النسخ» دون ذكر السبب. لم يتغيّر شيء.");
}

}  // namespace

// The test reads the sentence, not a code, so a reworded message would no longer match. Lowering
// the case first lets "Coming soon" match too.
bool isComingSoon(const platform::Error& failure) {
    return platform::text::contains(platform::text::lowerASCII(failure.message), "coming soon");
}

// Unlike isComingSoon this compares case and all, with a straight apostrophe; a curly one would
// not match.
bool isNotConnected(const platform::Error& failure) {
    return platform::text::contains(failure.message, "isn't connected");
}

platform::Error unreadable() {
    return platform::fail(L::t("Versions answered in a way Zoru couldn't read. Nothing was changed.",
                               "ردّت «النسخ» بطريقة لم يستطع Zoru قراءتها. لم يتغيّر شيء."));
}

// ---- Finding the tool --------------------------------------------------------

std::optional<std::string> findTool(const Places& places) {
    // The order of pushing is the order of preference. With the own folder "/opt/a/bin" and the
    // path "/usr/bin:bin::/bin", the candidates lie in /opt/a/bin, /usr/bin and /bin; "bin" and
    // the empty entry are dropped.
    std::vector<std::string> candidates;
    if (!places.ownFolder.empty()) candidates.push_back(platform::files::join(places.ownFolder, toolName));
    // Relative PATH entries would let the current folder choose the program.
    for (const auto& folder : platform::text::split(places.path, ':'))
        if (!folder.empty() && folder.front() == '/') candidates.push_back(platform::files::join(folder, toolName));
    // The setting names the file itself, so toolName isn't joined to it. A bare name without a
    // slash is passed over by the loop below.
    if (!places.setting.empty()) candidates.push_back(places.setting);
    // Every candidate holds a slash, so it is taken as it is: an executable
    // regular file, or nothing.
    for (const auto& candidate : candidates)
        if (candidate.find('/') != std::string::npos && platform::findExecutable(candidate)) return candidate;
    return std::nullopt;
}

// `processes` must not be null by the time run is called, since run calls through it without a
// test.
Tool::Tool(std::shared_ptr<platform::Defaults> defaults, std::shared_ptr<platform::ProcessRunner> processes,
           Variables environment)
    : defaults_(std::move(defaults)), processes_(std::move(processes)), environment_(std::move(environment)) {}

Tool::Tool(const platform::Services& services)
    : Tool(services.defaults, services.processes, services.versionsTool) {}

Places Tool::places() const {
    // getenv gives null when PATH is unset; that becomes an empty path, which adds no candidates.
    const char* path = std::getenv("PATH");
    auto setting = defaults_ ? defaults_->string(toolSettingKey) : std::nullopt;
    return {ownFolder(), path ? path : "", setting.value_or("")};
}

namespace {

// Guards testProgram, which any Tool on any thread may read while a test sets or restores it.
std::mutex testProgramLock;
// A value here replaces the lookup even when it names no executable; only an absent one lets
// findTool run.
std::optional<std::string> testProgram;

}  // namespace

ScopedToolForTesting::ScopedToolForTesting(std::string program) {
    std::lock_guard guard(testProgramLock);
    // The value in force before is kept, so scopes can nest.
    previous_ = std::exchange(testProgram, std::move(program));
}

// Puts back what was in force when this scope began, so nested scopes must end in the reverse
// order of their start; otherwise a program already given up would come back.
ScopedToolForTesting::~ScopedToolForTesting() {
    std::lock_guard guard(testProgramLock);
    testProgram = previous_;
}

std::optional<std::string> Tool::program() const {
    {
        // The inner block ends the lock before findTool searches the folders.
        std::lock_guard guard(testProgramLock);
        // Taken as the lookup takes a candidate: an executable file, or nothing.
        if (testProgram) return platform::findExecutable(*testProgram) ? testProgram : std::nullopt;
    }
    return findTool(places());
}

// Only a snapshot: run looks the program up again, and may find none even after this said true.
bool Tool::isInstalled() const { return program().has_value(); }

bool isProject(const std::string& folder) {
    return platform::files::exists(platform::files::join(folder, ".ostrel/state.json"));
}

// ---- The environment -----------------------------------------------------------

Variables testStore(const std::function<const char*(const char*)>& variable) {
    Variables out;
    // The grant is the gate: without it the other variables are ignored. Only null counts as
    // missing, so a grant set to an empty string still opens it.
    const char* grant = variable("OSTREL_GIT_GRANT");
    if (!grant) return out;
    out["OSTREL_GIT_GRANT"] = grant;
    for (const char* name : {"OSTREL_TRASH_FOLDER", "OSTREL_AUTHOR", "OSTREL_EMAIL"})
        if (const char* value = variable(name)) out[name] = value;
    // Read under another name, so the child gets its own HOME while the app keeps the one it has.
    if (const char* home = variable("OSTREL_GIT_TOOL_HOME")) out["HOME"] = home;
    return out;
}

Variables testStore() {
    return testStore([](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

// ---- Collecting standard error -----------------------------------------------

std::vector<std::string> Heard::add(std::string_view chunk) {
    // Bytes after the last line break wait here for the next chunk. "ostrel: Pack" finishes
    // nothing; "ing a\nSen" then finishes "Packing a" and leaves "Sen".
    leftover_.append(chunk);
    std::vector<std::string> finished;
    std::size_t start = 0;
    for (std::size_t end; (end = leftover_.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = removePrefix(platform::text::repairUTF8(std::string_view(leftover_).substr(start, end - start)));
        if (!isBlank(line)) finished.push_back(std::move(line));
    }
    // `start` is just past the last line break, or 0 when there was none, and then nothing is
    // erased.
    leftover_.erase(0, start);
    said_.insert(said_.end(), finished.begin(), finished.end());
    return finished;
}

std::string Heard::finish() {
    if (!isBlank(leftover_)) said_.push_back(removePrefix(platform::text::repairUTF8(leftover_)));
    // Cleared so that a second call would not count the same rest again.
    leftover_.clear();
    return said_.empty() ? std::string() : said_.back();
}

// ---- One run ---------------------------------------------------------------------

platform::Result<std::string> Tool::run(const std::vector<std::string>& arguments,
                                        const std::optional<std::string>& folder, const Progress& progress,
                                        std::stop_token stop, const Variables& secrets) const {
    auto found = program();
    if (!found) return platform::fail(missingTool(defaults_.get()));

    platform::ProcessRequest request;
    request.executable = *found;
    request.arguments = arguments;
    request.workingDirectory = folder;
    // Later assignments win: environment_ may replace this value, and `secrets` may replace both.
    request.environment["GIT_TERMINAL_PROMPT"] = "0";
    for (const auto& [name, value] : environment_) request.environment[name] = value;
    for (const auto& [name, value] : secrets) request.environment[name] = value;
    request.stop = std::move(stop);
    Heard heard;
    // Lines are collected even without a progress callback, because the last one may become the
    // failure message. The callback refers to `heard` and `progress`, so it must not be called
    // after this run returns.
    request.onError = [&](std::string_view chunk) {
        for (const auto& line : heard.add(chunk))
            if (progress) progress(line);
    };

    const platform::ProcessOutput out = processes_->run(request);
    // Comes before the outcome is judged, since a failure sentence may end without a line break
    // and would still be in the leftover.
    const std::string last = heard.finish();
    // Tested first, so a run the caller stopped is never reported as a failed start or by its exit
    // status.
    if (out.stopped) return platform::stoppedError();
    if (out.startError) return platform::fail(couldNotStart(out.startError), out.startError);
    if (out.status == 0) return out.output;
    // Standard error "Fetching x" and then "ostrel: No space" with status 1 gives the message "No
    // space" and the code 1.
    return platform::fail(last.empty() ? silentStop() : last, out.status);
}

}  // namespace OstrelGit
