#include "vault/VaultAPI.h"

#include "language/L.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "vault/crypto/VaultError.h"
#include "platform/Http.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;
namespace http = platform::http;

constexpr std::string_view comingSoon = "Ostrel Vault is coming soon.";
constexpr std::string_view wentWrong = "Something went wrong. Try again.";
constexpr std::string_view badAnswer = "Bad answer.";
constexpr std::string_view uploadUnfinished = "The upload didn't finish. Try again.";
constexpr std::string_view downloadUnfinished = "The download didn't finish. Try again.";

platform::Error serverError(int status, std::string_view message) {
    return VaultError::server(status, std::string(message)).error();
}

platform::Error unreachable(const http::NoAnswer& failure) {
    if (failure.stopped) return platform::stoppedError();
    return VaultError::unreachable(VaultError::describe("curl", failure.code, failure.text)).error();
}

// The status rules of an action's answer, in their order.
platform::Result<json> answerOf(long status, const std::string& text) {
    json body = json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) body = json::object();
    if (status == 503) return serverError(503, comingSoon);
    if (status == 404 && !body.contains("error")) return serverError(404, comingSoon);
    if (status == 200) return body;
    auto error = body.find("error");
    if (error != body.end() && error->is_string()) return serverError(int(status), error->get<std::string>());
    return serverError(int(status), wentWrong);
}

// An address's refusal before anything is sent, as the answer to a request
// that never went out.
std::optional<platform::Error> refusedAddress(std::string_view url) {
    switch (http::checkAddress(url)) {
    case http::AddressCheck::ok: return std::nullopt;
    case http::AddressCheck::insecure: return unreachable(http::insecureRefusal());
    case http::AddressCheck::invalid: return serverError(0, badAnswer);
    }
    return serverError(0, badAnswer);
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

bool isHeaderValue(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

// The "headers" of an upload object: every value text, else none at all.
// A name or value that would break the request line apart is no usable
// answer: the upload is refused rather than sent with a header missing.
std::optional<std::vector<std::pair<std::string, std::string>>> uploadHeaders(const json& upload) {
    std::vector<std::pair<std::string, std::string>> headers;
    auto listed = upload.find("headers");
    if (listed == upload.end() || !listed->is_object()) return headers;
    for (const auto& [name, value] : listed->items()) {
        if (!value.is_string()) return std::vector<std::pair<std::string, std::string>>{};
        headers.emplace_back(name, value.get<std::string>());
    }
    for (const auto& [name, value] : headers) {
        if (!isToken(name) || !isHeaderValue(value)) return std::nullopt;
    }
    return headers;
}

std::string textAt(const json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A new file of our own in the temporary folder: created exclusively and
// readable only by this user, since /tmp is shared.
platform::Result<std::pair<std::string, File>> newDownloadFile() {
    std::string path = platform::places::tempDir() + "/ostrel-vault-" + platform::newUUID();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return platform::fileError(platform::FileStep::create, path, errno);
    File file(::fdopen(fd, "wb"));
    if (!file) {
        int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return platform::fileError(platform::FileStep::create, path, err);
    }
    return std::pair{std::move(path), std::move(file)};
}

}  // namespace

VaultAPI::VaultAPI(std::string server, std::string from, std::optional<std::string> token)
    : VaultAPI(std::move(server), std::move(from), std::move(token), Timeouts{}) {}

VaultAPI::VaultAPI(std::string server, std::string from, std::optional<std::string> token, Timeouts timeouts)
    : server_(std::move(server)), from_(std::move(from)), token_(std::move(token)), timeouts_(timeouts) {}

platform::Result<json> VaultAPI::call(std::string_view action, const json& body) const {
    json payload = body.is_object() ? body : json::object();
    payload["app"] = "vault";
    payload["from"] = from_;
    http::Request request;
    try {
        request.body = payload.dump();
    } catch (const json::exception&) {
        return platform::fail(L::t("The request to Ostrel Vault couldn't be written.",
                                   "تعذّرت كتابة الطلب إلى Ostrel Vault."));
    }
    request.method = "POST";
    request.url = http::appendingPath(server_, "api/vault/" + std::string(action));
    if (request.url.empty()) return unreachable({3, "The vault service's address isn't a valid address"});
    if (http::checkAddress(request.url) != http::AddressCheck::ok) return unreachable(http::insecureRefusal());
    request.headers.emplace_back("Content-Type", "application/json");
    if (token_) request.headers.emplace_back("Authorization", "Bearer " + *token_);
    request.idle = timeouts_.request;

    auto outcome = http::perform(request);
    if (auto* failure = std::get_if<http::NoAnswer>(&outcome)) return unreachable(*failure);
    const http::Response& response = std::get<http::Response>(outcome);
    return answerOf(response.status, response.body);
}

platform::Status VaultAPI::upload(const std::string& file, const json& upload, std::stop_token stop) const {
    http::Request request;
    request.url = textAt(upload, "url");
    if (auto refused = refusedAddress(request.url)) return *refused;
    auto method = upload.find("method");
    request.method = method != upload.end() && method->is_string() ? method->get<std::string>() : "PUT";
    auto headers = uploadHeaders(upload);
    if (!headers || !isToken(request.method)) return serverError(0, badAnswer);
    request.headers = std::move(*headers);

    File source(std::fopen(file.c_str(), "rbe"));
    if (!source) return platform::fileError(platform::FileStep::read, file, errno);
    struct stat info {};
    if (::fstat(::fileno(source.get()), &info) != 0) return platform::fileError(platform::FileStep::read, file, errno);
    request.uploadFrom = source.get();
    request.uploadSize = static_cast<std::uint64_t>(info.st_size);
    request.idle = timeouts_.request;
    request.stop = std::move(stop);

    auto outcome = http::perform(request);
    if (std::ferror(source.get())) return platform::fileError(platform::FileStep::read, file, EIO);
    if (auto* failure = std::get_if<http::NoAnswer>(&outcome)) return unreachable(*failure);
    if (std::get<http::Response>(outcome).status != 200) return serverError(0, uploadUnfinished);
    return {};
}

platform::Result<std::string> VaultAPI::download(std::string_view address, std::uint64_t limit,
                                                 std::stop_token stop) const {
    if (auto refused = refusedAddress(address)) return *refused;
    auto created = newDownloadFile();
    if (!created) return created.error();
    // Named, not a structured binding: a lambda below captures the path, which
    // C++20 compilers other than GCC refuse for a binding.
    std::string path = std::move(created->first);
    auto file = std::move(created->second);

    http::Request request;
    request.url = std::string(address);
    request.downloadTo = file.get();
    request.downloadLimit = limit;
    request.idle = timeouts_.session;
    request.stop = std::move(stop);
    auto outcome = http::perform(request);
    const bool writeFailed = std::ferror(file.get()) != 0;
    const bool closeFailed = std::fclose(file.release()) != 0;

    auto fail = [&path](platform::Error error) -> platform::Result<std::string> {
        ::unlink(path.c_str());
        return error;
    };
    if (writeFailed || closeFailed) return fail(platform::fileError(platform::FileStep::write, path, EIO));
    if (auto* failure = std::get_if<http::NoAnswer>(&outcome)) return fail(unreachable(*failure));
    if (std::get<http::Response>(outcome).status != 200) return fail(serverError(0, downloadUnfinished));
    return path;
}

void PrintTo(const VaultAPI& api, std::ostream* out) {
    *out << "VaultAPI(" << api.server() << ", " << api.from() << (api.hasToken() ? ", token set)" : ", no token)");
}
