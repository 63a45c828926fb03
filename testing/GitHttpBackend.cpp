/*
 * Puts a password check in front of git's CGI program and turns each accepted HTTP request into
 * one run of it. A request has its login decoded, is recorded with the verdict, and is then either
 * refused with 401 or handed to git, whose output is split into status, headers and body. Handlers
 * share State, whose root and password are fixed before the server starts; the list of requests is
 * guarded by the lock.
 */
#include "testing/GitHttpBackend.h"

#include "platform/Process.h"
#include "testing/LoopbackServer.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

struct GitHttpBackend::State {
    LoopbackServer server{"the git HTTP server"};
    std::string root;
    std::string password;
    mutable std::mutex lock;
    std::vector<Seen> seen;
};

namespace {

// OpenSSL's block decoder writes three bytes for every four characters and counts padding as zero
// bytes, so one byte is cut for each "=". "YTo=" decodes to three bytes and is trimmed to the two
// of "a:". Malformed text gives an empty string.
std::string fromBase64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return {};
    out.resize(std::size_t(n));
    std::size_t pad = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++pad;
    out.resize(out.size() - std::min(pad, out.size()));
    return out;
}

// The Basic login's user and password; both empty when there is none.
std::pair<std::string, std::string> basicLogin(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    if (header.rfind("Basic ", 0) != 0) return {};
    const std::string pair = fromBase64(header.substr(6));
    const auto colon = pair.find(':');
    if (colon == std::string::npos) return {};
    // Split at the first colon, so a password may contain colons itself.
    return {pair.substr(0, colon), pair.substr(colon + 1)};
}

// Runs git http-backend for the request and copies its CGI answer back.
void serve(const GitHttpBackend::State& s, const httplib::Request& req, httplib::Response& res, const std::string& user) {
    platform::ProcessRequest cgi;
    cgi.executable = "git";
    cgi.arguments = {"http-backend"};
    // git finds the repository by joining the root and PATH_INFO. GIT_HTTP_EXPORT_ALL spares each
    // repository its export marker file, and a non-empty REMOTE_USER is what lets git accept
    // pushes by default.
    cgi.environment = {{"GIT_PROJECT_ROOT", s.root},
                       {"GIT_HTTP_EXPORT_ALL", "1"},
                       {"PATH_INFO", req.path},
                       {"QUERY_STRING", req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?') + 1)},
                       {"REQUEST_METHOD", req.method},
                       {"REMOTE_USER", user},
                       {"REMOTE_ADDR", "127.0.0.1"},
                       {"CONTENT_TYPE", req.get_header_value("Content-Type")},
                       {"CONTENT_LENGTH", std::to_string(req.body.size())},
                       {"GIT_CONFIG_NOSYSTEM", "1"}};
    // The server has already inflated a gzip body, so none is announced.
    cgi.input = req.body;
    const auto out = platform::runProcess(cgi);
    const std::string& all = out.output;
    // The headers end at the first blank line, written with CRLF or with bare line feeds; skip is
    // the length of the separator found. Output with neither is answered with 500.
    std::size_t end = all.find("\r\n\r\n");
    std::size_t skip = 4;
    if (end == std::string::npos) {
        end = all.find("\n\n");
        skip = 2;
    }
    if (end == std::string::npos) {
        res.status = 500;
        return;
    }
    // A CGI program leaves out Status when all went well, so 200 stands unless a header replaces
    // it.
    res.status = 200;
    std::string contentType = "text/plain";
    std::size_t start = 0;
    while (start < end) {
        std::size_t stop = all.find('\n', start);
        if (stop == std::string::npos || stop > end) stop = end;
        std::string line = all.substr(start, stop - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = stop + 1;
        const auto colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon), value = line.substr(colon + 2);
        // stoi stops at the first non-digit, so "404 Not Found" gives 404.
        if (name == "Status") res.status = std::stoi(value);
        else if (name == "Content-Type") contentType = value;
        else res.set_header(name, value);
    }
    res.set_content(all.substr(end + skip), contentType);
}

}  // namespace

GitHttpBackend::GitHttpBackend(std::string root, std::string password) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.root = std::move(root);
    s.password = std::move(password);
    auto handle = [&s](const httplib::Request& req, httplib::Response& res) {
        const auto [user, given] = basicLogin(req);
        // Any user name will do, but an empty one is refused even with the right password.
        const bool accepted = !user.empty() && given == s.password;
        {
            // Held just for the record, so that a slow git run does not block other requests or a
            // test reading the list.
            std::lock_guard guard(s.lock);
            s.seen.push_back({req.method, req.target, user, accepted});
        }
        if (!accepted) {
            res.status = 401;
            // git usually asks without a login first and sends one after this challenge, so a
            // successful clone can begin with a refused entry.
            res.set_header("WWW-Authenticate", "Basic realm=\"GitHub\"");
            return;
        }
        serve(s, req, res, user);
    };
    s.server.http().Get(".*", handle);
    s.server.http().Post(".*", handle);
    s.server.start();
}

GitHttpBackend::~GitHttpBackend() {
    // Stopped while State is still whole, because the handlers refer to it.
    state_->server.stop();
}

std::string GitHttpBackend::address() const { return state_->server.address(); }

std::vector<GitHttpBackend::Seen> GitHttpBackend::requests() const {
    std::lock_guard guard(state_->lock);
    return state_->seen;
}

}  // namespace testing_support
