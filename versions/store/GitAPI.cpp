#include "versions/store/GitAPI.h"

#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "versions/store/Failure.h"
#include "versions/store/Tool.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <signal.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;
namespace http = platform::http;

constexpr std::chrono::seconds kIdle{60};
constexpr std::string_view kBadAnswer = "Bad answer from the server.";

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

std::string describe(const http::NoAnswer& noAnswer) { return noAnswer.text; }

// The status rules of an operation's answer, in their order.
platform::Result<json> answerOf(long status, const std::string& text) {
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) body = json::object();
    if (status == 200) return body;
    if (status == 401) return failure("Your Vault connection has ended. Run: " + Tool::name() + " connect");
    if (status == 503 || (status == 404 && !body.contains("error")))
        return failure("Versions in Ostrel Vault are coming soon.");
    auto error = body.find("error");
    if (error != body.end() && error->is_string()) return failure(error->get<std::string>());
    return failure("Something went wrong. Try again.");
}

// An HTTP token (a method or a header name): letters, digits and a few marks.
bool isToken(std::string_view text) {
    constexpr std::string_view marks = "!#$%&'*+-.^_`|~";
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && marks.find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool isHeaderValue(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Every pair of "headers" when all values are strings; none at all when one
// is not. Nothing when a pair could smuggle a second header or request in.
std::optional<std::vector<std::pair<std::string, std::string>>> headersOf(const json& target) {
    std::vector<std::pair<std::string, std::string>> headers;
    auto listed = target.find("headers");
    if (listed == target.end() || !listed->is_object()) return headers;
    for (const auto& [name, value] : listed->items()) {
        if (!value.is_string()) return std::vector<std::pair<std::string, std::string>>{};
        headers.emplace_back(name, value.get<std::string>());
    }
    for (const auto& [name, value] : headers) {
        if (!isToken(name) || !isHeaderValue(value)) return std::nullopt;
    }
    return headers;
}

// The address a signed target or download names, when it is one we may use;
// a plain-http address away from this computer counts as no address.
std::optional<std::string> usableAddress(const json& value) {
    if (!value.is_string()) return std::nullopt;
    std::string url = value.get<std::string>();
    if (http::checkAddress(url) != http::AddressCheck::ok) return std::nullopt;
    return url;
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

GitAPI::GitAPI(std::string server, std::string token) : server_(std::move(server)), token_(std::move(token)) {}

platform::Result<json> GitAPI::call(std::string_view operation, const json& body) const {
    json payload = body.is_object() ? body : json::object();
    payload["app"] = "git";
    payload["from"] = "git";
    http::Request request;
    try {
        request.body = payload.dump();
    } catch (const json::exception& error) {
        return platform::fail(error.what());
    }
    request.method = "POST";
    request.url = http::appendingPath(server_, "api/git/" + std::string(operation));
    std::string why = request.url.empty() ? "The vault service's address isn't a valid address"
                                          : http::insecureRefusal().text;
    if (request.url.empty() || http::checkAddress(request.url) != http::AddressCheck::ok)
        return failure("Ostrel Vault can't be reached (" + why + "). Check your connection and try again.");
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("Authorization", "Bearer " + token_);
    request.idle = kIdle;

    auto outcome = http::perform(request);
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome))
        return failure("Ostrel Vault can't be reached (" + describe(*noAnswer) +
                       "). Check your connection and try again.");
    const auto& response = std::get<http::Response>(outcome);
    return answerOf(response.status, response.body);
}

platform::Status GitAPI::upload(const std::string& file, const json& target, std::stop_token stop) const {
    File source(std::fopen(file.c_str(), "rbe"));
    if (!source) return platform::fileError(platform::FileStep::read, file, errno);
    struct stat info {};
    if (::fstat(::fileno(source.get()), &info) != 0) return platform::fileError(platform::FileStep::read, file, errno);
    auto sent = upload(source.get(), static_cast<std::uint64_t>(info.st_size), target, std::move(stop));
    if (!sent && sent.error().code == EIO && !sent.error().stopped)
        return platform::fileError(platform::FileStep::read, file, EIO);
    return sent;
}

platform::Status GitAPI::upload(std::FILE* source, std::uint64_t size, const json& target,
                                std::stop_token stop) const {
    if (!target.is_object() || !target.contains("url")) return failure(std::string(kBadAnswer));
    auto url = usableAddress(target["url"]);
    auto headers = headersOf(target);
    auto method = target.find("method");
    http::Request request;
    request.method = method != target.end() && method->is_string() ? method->get<std::string>() : "PUT";
    if (!url || !headers || !isToken(request.method)) return failure(std::string(kBadAnswer));
    request.url = *url;
    request.headers = std::move(*headers);
    request.uploadFrom = source;
    request.uploadSize = size;
    request.idle = kIdle;
    request.stop = std::move(stop);

    auto outcome = http::perform(request);
    if (std::ferror(source)) return platform::fail("The file to send couldn't be read.", EIO);
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome); noAnswer && noAnswer->stopped)
        return platform::stoppedError();
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome))
        return failure("The upload didn't finish (" + describe(*noAnswer) + "). Try again.");
    if (std::get<http::Response>(outcome).status != 200) return failure("The upload didn't finish. Try again.");
    return {};
}

platform::Result<std::string> GitAPI::download(std::string_view address, std::uint64_t limit,
                                               std::stop_token stop) const {
    auto url = usableAddress(json(std::string(address)));
    if (!url) return failure(std::string(kBadAnswer));
    std::string path = platform::files::join(Work::folder(), "down-" + platform::newUUID());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return platform::fileError(platform::FileStep::create, path, errno);
    File file(::fdopen(fd, "wb"));
    if (!file) {
        int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return platform::fileError(platform::FileStep::create, path, err);
    }

    http::Request request;
    request.url = *url;
    request.downloadTo = file.get();
    request.downloadLimit = limit;
    request.idle = kIdle;
    request.stop = std::move(stop);
    auto outcome = http::perform(request);
    const bool writeFailed = std::ferror(file.get()) != 0;
    const bool closeFailed = std::fclose(file.release()) != 0;
    auto fail = [&path](platform::Error error) -> platform::Result<std::string> {
        ::unlink(path.c_str());
        return error;
    };
    if (writeFailed || closeFailed) return fail(platform::fileError(platform::FileStep::write, path, EIO));
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome); noAnswer && noAnswer->stopped)
        return fail(platform::stoppedError());
    if (auto* noAnswer = std::get_if<http::NoAnswer>(&outcome))
        return fail(failure("The download didn't finish (" + describe(*noAnswer) + "). Try again."));
    if (std::get<http::Response>(outcome).status != 200)
        return fail(failure("The download didn't finish. Try again."));
    return path;
}

void PrintTo(const GitAPI& api, std::ostream* out) { *out << "GitAPI(" << api.server() << ")"; }

namespace Work {
namespace {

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
    return platform::files::join(platform::places::tempDir(),
                                 std::string(kPrefix) + std::to_string(::getpid()) + "-" + platform::newUUID().substr(0, 8));
}

// The process number in a work folder's name "ostrel-git-<pid>-<8 hex>", or 0.
pid_t ownerOf(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix) return 0;
    name.remove_prefix(kPrefix.size());
    auto dash = name.find('-');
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
        if (::mkdir(s.path.c_str(), 0700) == 0 || errno != EEXIST) break;
        s.path = candidate();
    }
    s.made = true;
    return s.path;
}

void clean() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.made) return;
    (void)platform::files::removeTree(s.path);
    s.made = false;
}

void abandon() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.made) (void)platform::files::removeTree(s.path);
    s.made = false;
    s.abandoned = true;
    if (s.path.empty()) s.path = candidate();
}

void sweep() {
    const std::string temp = platform::places::tempDir();
    for (const auto& name : platform::files::names(temp)) {
        const pid_t pid = ownerOf(name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or someone else's to judge
        const std::string path = platform::files::join(temp, name);
        struct stat info {};
        // Only our own folders: lstat, so a link planted under such a name is passed over.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        (void)platform::files::removeTree(path);
    }
}

}  // namespace Work
