#pragma once
// git's own smart-HTTP server (`git http-backend`, run as a CGI program for
// each request) behind a small loopback server that asks for a password the
// way GitHub does: HTTP Basic with any user name and the token as the
// password. Tests clone through it to exercise the credential path.
//
// Repositories are served from `root` ("<address>/<path under root>").

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class GitHttpBackend {
public:
    GitHttpBackend(std::string root, std::string password);
    ~GitHttpBackend();
    GitHttpBackend(const GitHttpBackend&) = delete;
    GitHttpBackend& operator=(const GitHttpBackend&) = delete;

    // "http://127.0.0.1:<port>".
    std::string address() const;

    struct Seen {
        std::string method;
        std::string target;
        std::string user;  // empty when no (or no readable) Basic login came
        bool accepted = false;
    };
    std::vector<Seen> requests() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
