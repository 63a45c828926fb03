/*
 * Talks to the vault service for the tools and looks after the run's private work folder. A call
 * goes out as a JSON POST and its status is mapped to an object or a sentence, while uploads and
 * downloads are handed to platform::transfer with the wording and time limits prepared here. Both
 * report silence through tellQuiet, whose notice is shared by the whole process behind a mutex.
 * The work folder's path sits behind a second mutex: folder makes it on first use, clean lets it
 * be made again, abandon rules that out, and sweep clears what ended processes left.
 */
#include "versions/store/GitAPI.h"

#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "platform/SignedTransfer.h"
#include "versions/store/Failure.h"
#include "versions/store/Tool.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <mutex>
#include <signal.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;
namespace http = platform::http;

// How long nothing may move before a call or transfer gives up.
std::chrono::seconds idleTime() {
    // Read once, at the first use; a later change of the variable has no effect on this run.
    static const std::chrono::seconds idle = [] {
        constexpr std::chrono::seconds usual{60};
        const char* text = std::getenv(std::string(GitAPI::waitVariable).c_str());
        if (!text || !*text) return usual;
        long seconds = 0;
        for (const char* c = text; *c; ++c) {
            // Testing before the multiplication bounds the number: at most 3600 is multiplied,
            // which gives at most 36009, so a long row of digits can't overflow. The range check
            // after the loop refuses what slips past, such as "0" or "36000".
            if (*c < '0' || *c > '9' || seconds > 3600) return usual;
            seconds = seconds * 10 + (*c - '0');
        }
        return seconds >= 1 && seconds <= 3600 ? std::chrono::seconds(seconds) : usual;
    }();
    return idle;
}

// The quiet after which the user hears that the vault isn't answering: well
// within the wait, so the notice never comes only with the failure.
std::chrono::seconds quietTime() { return std::max(std::chrono::seconds(1), idleTime() / 4); }

// The lock guards both fields. told is never set back, so a notice registered after one was given
// stays silent.
struct QuietNotice {
    std::mutex lock;
    std::function<void()> notice;
    bool told = false;
};

QuietNotice& quietNotice() {
    static QuietNotice shared;
    return shared;
}

// What every exchange calls when it has gone quiet; the run's notice, once.
void tellQuiet() {
    QuietNotice& quiet = quietNotice();
    std::function<void()> notice;
    {
        std::lock_guard guard(quiet.lock);
        // Without a notice told stays false, so one registered later can still be given.
        if (quiet.told || !quiet.notice) return;
        quiet.told = true;
        notice = quiet.notice;
    }
    // Called with the lock released: a notice that itself called whenQuiet would otherwise wait
    // for a mutex its own thread holds.
    notice();
}

// The same limits and notice are set by hand on the request in GitAPI::call, so a change here
// usually belongs there too.
platform::transfer::Exchange exchange(std::stop_token stop) {
    return {idleTime(), std::move(stop), quietTime(), tellQuiet};
}
constexpr std::string_view kBadAnswer = "Bad answer from the server.";

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

std::string describe(const http::NoAnswer& noAnswer) { return noAnswer.text; }

// The status rules of an operation's answer, in their order.
platform::Result<json> answerOf(long status, const std::string& text) {
    json body = json::parse(text, nullptr, false);
    // From here on body is an object, which the lookups below need. A 404 with an HTML page thus
    // counts as one without "error" and gets the "coming soon" sentence.
    if (body.is_discarded() || !body.is_object()) body = json::object();
    if (status == 200) return body;
    // Tested before the "error" string is looked at, so the service's own text for a 401 or 503 is
    // not shown.
    if (status == 401) return failure("Your Vault connection has ended. Run: " + Tool::name() + " connect");
    if (status == 503 || (status == 404 && !body.contains("error")))
        return failure("Versions in Ostrel Vault are coming soon.");
    auto error = body.find("error");
    if (error != body.end() && error->is_string()) return failure(error->get<std::string>());
    return failure("Something went wrong. Try again.");
}

// The tools' sentences for a failed upload or download. An address the
// tools may not use is a bad answer, whatever is wrong with it.
platform::transfer::Words transferWords(bool upload) {
    platform::transfer::Words words;
    words.unusable = [](http::AddressCheck) { return failure(std::string(kBadAnswer)); };
    // upload is captured by value because these functions are kept in static objects that outlive
    // this call.
    words.noAnswer = [upload](const http::NoAnswer& noAnswer) {
        const std::string why = describe(noAnswer);
        return failure(upload ? "The upload didn't finish (" + why + "). Try again."
                              : "The download didn't finish (" + why + "). Try again.");
    };
    words.unfinished = [upload] {
        return failure(upload ? "The upload didn't finish. Try again." : "The download didn't finish. Try again.");
    };
    words.unreadable = [] { return platform::fail("The file to send couldn't be read.", EIO); };
    return words;
}

const platform::transfer::Words& uploadWords() {
    static const auto words = transferWords(true);
    return words;
}

}  // namespace

GitAPI::GitAPI(std::string server, std::string token) : server_(std::move(server)), token_(std::move(token)) {}

platform::Result<json> GitAPI::call(std::string_view operation, const json& body) const {
    // Setting a string key on an array or a number would throw, so a body of another kind is
    // replaced by an empty object.
    json payload = body.is_object() ? body : json::object();
    payload["app"] = "git";
    payload["from"] = "git";
    http::Request request;
    try {
        // dump throws when a string in the body is not valid UTF-8; that becomes a failed result
        // instead of leaving this method as an exception.
        request.body = payload.dump();
    } catch (const json::exception& error) {
        return platform::fail(error.what());
    }
    request.method = "POST";
    request.url = http::appendingPath(server_, "api/git/" + std::string(operation));
    std::string why = request.url.empty() ? "The vault service's address isn't a valid address"
                                          : http::insecureRefusal().text;
    // The address is checked before the token is put into the request, so a refused address never
    // gets it.
    if (request.url.empty() || http::checkAddress(request.url) != http::AddressCheck::ok)
        return failure("Ostrel Vault can't be reached (" + why + "). Check your connection and try again.");
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("Authorization", "Bearer " + token_);
    request.idle = idleTime();
    request.quietAfter = quietTime();
    request.onQuiet = tellQuiet;
    request.downloadLimit = platform::transfer::maxActionAnswerBytes;

    auto outcome = http::perform(request);
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome)) {
        // An answer over downloadLimit also arrives as a NoAnswer, so it has to be told apart
        // before the sentence about the connection.
        if (noAnswer->overLimit) return failure(std::string(kBadAnswer));
        return failure("Ostrel Vault can't be reached (" + describe(*noAnswer) +
                       "). Check your connection and try again.");
    }
    const auto& response = std::get<http::Response>(outcome);
    return answerOf(response.status, response.body);
}

platform::Status GitAPI::upload(const std::string& file, const json& target, std::stop_token stop) const {
    return platform::transfer::upload(file, target, uploadWords(), exchange(std::move(stop)));
}

platform::Status GitAPI::upload(std::FILE* source, std::uint64_t size, const json& target,
                                std::stop_token stop) const {
    return platform::transfer::upload(source, size, target, uploadWords(), exchange(std::move(stop)));
}

platform::Result<std::string> GitAPI::download(std::string_view address, std::uint64_t limit,
                                               std::stop_token stop, const std::string& folder) const {
    static const auto words = transferWords(false);
    // The work folder already has the process number in its name; a caller's folder need not, so
    // there the file name carries it. Work::folder() is not called in that case, so no work folder
    // is made just for this.
    std::string path = folder.empty()
                           ? platform::files::join(Work::folder(), "down-" + platform::newUUID())
                           : platform::files::join(folder, std::to_string(::getpid()) + "-down-" + platform::newUUID());
    return platform::transfer::download(address, std::move(path), limit, words, exchange(std::move(stop)));
}

void GitAPI::whenQuiet(std::function<void()> notice) {
    QuietNotice& quiet = quietNotice();
    std::lock_guard guard(quiet.lock);
    quiet.notice = std::move(notice);
}

void PrintTo(const GitAPI& api, std::ostream* out) { *out << "GitAPI(" << api.server() << ")"; }

namespace Work {
namespace {

// made means that making the folder was tried, not that it succeeded. abandoned is never cleared.
// After clean, path keeps the old name until folder() picks a new one.
struct State {
    std::mutex lock;
    std::string path;
    bool made = false;
    bool abandoned = false;
};

State& state() {
    static State shared;
    return shared;
}

constexpr std::string_view kPrefix = "ostrel-git-";

std::string candidate() {
    // ownerOf takes this name apart, so the two must change together. The first eight characters
    // of a UUID are hex digits, before its first dash.
    return platform::files::join(platform::places::tempDir(),
                                 std::string(kPrefix) + std::to_string(::getpid()) + "-" + platform::newUUID().substr(0, 8));
}

// The process number in a work folder's name "ostrel-git-<pid>-<8 hex>", or 0.
pid_t ownerOf(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
    name.remove_prefix(kPrefix.size());
    auto dash = name.find('-');
    // For "ostrel-git-4711-0a1b2c3d" the rest is "4711-0a1b2c3d": the dash is at 4 and 13 - 4 - 1
    // = 8 characters follow. Nine digits at most keep the number below 1,000,000,000, which fits a
    // 32-bit pid_t.
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || name.size() - dash - 1 != 8) return 0;
    pid_t pid = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : name.substr(dash + 1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    return pid;
}

}  // namespace

const std::string& folder() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.made || s.abandoned) return s.path;
    (void)platform::files::makeFolders(platform::places::tempDir(), 0700);
    // mkdir, not mkdir -p: a folder of that name that someone else made in
    // the shared temporary folder must not become ours.
    // When every try fails the path names a folder that was not made, so
    // writes into it fail rather than land somewhere foreign.
    for (int attempt = 0; attempt < 8; ++attempt) {
        s.path = candidate();
        // Only a name already taken is worth another try; any other error would meet the next name
        // as well.
        if (::mkdir(s.path.c_str(), 0700) == 0 || errno != EEXIST) break;
        // The next round picks a name anyway, so this counts after the eighth collision: without
        // it path would be left naming a folder that someone else made.
        s.path = candidate();
    }
    // Set after a failure too, so that every later call gets the same path instead of trying
    // again.
    s.made = true;
    return s.path;
}

void clean() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Before the first use path is empty, and after abandon there is nothing left to remove.
    if (!s.made) return;
    (void)platform::files::removeTree(s.path);
    s.made = false;
}

// Waits for a mutex and removes files, so it belongs on an ordinary thread, not inside a signal
// handler.
void abandon() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.made) (void)platform::files::removeTree(s.path);
    s.made = false;
    s.abandoned = true;
    // If folder() was never called there is no name yet, and an empty path would not name a
    // missing folder.
    if (s.path.empty()) s.path = candidate();
}

void sweep() {
    const std::string temp = platform::places::tempDir();
    for (const auto& name : platform::files::names(temp)) {
        const pid_t pid = ownerOf(name);
        // ownerOf gives 0 for foreign names, and kill with 0 would address this process's own
        // group.
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 sends nothing and only tests whether the process exists. ESRCH means it is
        // gone; EPERM means it runs under another user. If the number has been reused, the folder
        // stays for a later sweep.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or someone else's to judge
        const std::string path = platform::files::join(temp, name);
        struct stat info {};
        // Only our own folders: lstat, so a link planted under such a name is passed over.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        (void)platform::files::removeTree(path);
    }
}

}  // namespace Work
