/*
 * Runs git as a child process and turns its output and exit status into results. Everything goes
 * through run, which builds the request, picks one source of standard input and sorts the outcome
 * into stopped, unreadable input, not started, or a status. must makes a non-zero status a
 * failure, and refs and head read its trimmed text; the yes-or-no questions call run directly,
 * because there the status is the answer.
 */
#include "versions/store/Git.h"

#include "versions/store/Interrupt.h"

#include "platform/GitRunner.h"
#include "platform/Text.h"
#include "versions/store/Failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace Git {
namespace {

// The input file is opened here first, so that a file that cannot be read
// is told apart from a git that cannot start.
bool readable(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

platform::Error notStarted() { return Failure("git couldn't be started.").error(); }
platform::Error unreadable(const std::string& path) {
    return Failure("The file " + path + " couldn't be opened.").error();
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
    // Text that is all white space has no first position; returning here keeps npos out of the
    // length sum below.
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string keptHeap() {
    std::string tunables = "glibc.malloc.trim_threshold=67108864";
    // With GLIBC_TUNABLES set to "a=1" the result ends in "=67108864:a=1"; an unset or empty
    // variable adds no colon.
    if (const char* own = std::getenv("GLIBC_TUNABLES"); own && *own) tunables += std::string(":") + own;
    return tunables;
}

platform::Result<Output> run(const std::vector<std::string>& args, const Options& options) {
    if (options.stdinFile && !readable(*options.stdinFile)) return unreadable(*options.stdinFile);
    // A token without a stop source can never ask for a stop, so the Interrupt token stands in for
    // it. A caller's own token is passed instead of that one, not joined with it.
    platform::ProcessRequest request = platform::git::request(platform::git::Mode::tool, args, options.in.value_or(""),
                                                                   options.stop.stop_possible() ? options.stop : Interrupt::stopToken());
    for (const auto& [name, value] : options.env) request.environment[name] = value;
    if (options.quiet) request.shareError = false;  // drained and dropped
    if (options.stdinData) request.input = *options.stdinData;
    else if (options.stdinFile) request.inputFile = *options.stdinFile;
    else if (options.stdinStream) request.inputStream = options.stdinStream;
    else request.shareInput = true;
    request.onOutput = options.onOutput;
    const platform::ProcessOutput out = platform::git::runner().run(request);
    if (out.stopped) return platform::stoppedError();
    // The file can still become unreadable after the check at the top. The dereference relies on
    // the runner reporting this only when inputFile was set.
    if (out.inputUnreadable) return unreadable(*options.stdinFile);
    if (out.status < 0 && out.signal == 0) return notStarted();
    // Signal 9 becomes 137, so a caller that only tests for zero also sees a killed git as failed.
    const std::int32_t status = out.signal != 0 ? 128 + out.signal : out.status;
    return Output{status, platform::text::repairUTF8(out.output)};
}

platform::Result<std::string> must(const std::vector<std::string>& args, const Options& options) {
    auto result = run(args, options);
    if (!result) return result.error();
    if (result->status != 0) {
        std::string named = "git";
        // Two arguments name the command, and the rest stay out of the sentence.
        for (std::size_t i = 0; i < args.size() && i < 2; ++i) named += " " + args[i];
        return Failure(named + " failed.").error();
    }
    return trimmed(result->out);
}

platform::Result<std::map<std::string, std::string>> refs(const std::string& folder) {
    // The id comes first and ref names can't hold a space, so the first blank on a line is the
    // border between them.
    auto out = must({"for-each-ref", "--format=%(objectname) %(refname)", "refs/heads", "refs/tags"},
                    inFolder(folder, false));
    if (!out) return out.error();
    std::map<std::string, std::string> found;
    std::string_view text = *out;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // must has trimmed the last line break, so the last line finds no '\n' and empties the
        // text, which ends the loop.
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
    // The suffix makes git follow an annotated tag to its commit and refuse a tree or blob;
    // --end-of-options keeps an id that starts with a dash from being read as an option.
    auto result = run({"cat-file", "-e", "--end-of-options", id + "^{commit}"}, inFolder(folder, true));
    return result && result->status == 0;
}

bool isAncestor(const std::string& a, const std::string& b, const std::string& folder) {
    // Git exits with 0 for yes and 1 for no. A commit counts as its own ancestor, so equal ids
    // give true.
    auto result = run({"merge-base", "--is-ancestor", "--end-of-options", a, b}, inFolder(folder, true));
    return result && result->status == 0;
}

}  // namespace Git
