#include "testing/AccountWebEmulator.h"

#include "platform/Text.h"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

struct AccountWebEmulator::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::string token = "web-token-0123456789abcdef";
    std::optional<std::string> email = std::string("grace@example.com");
    std::vector<Seen> requests;
};

namespace {

std::string escaped(const std::string& text) { return platform::text::percentEncode(text, "-_.~"); }

std::string callback(const std::string& back, const std::string& state, const std::string& token,
                     const std::optional<std::string>& email) {
    std::string link = back + "?state=" + escaped(state) + "&token=" + escaped(token);
    if (email) link += "&email=" + escaped(*email);
    return link;
}

}  // namespace

AccountWebEmulator::AccountWebEmulator() : state_(std::make_unique<State>()) {
    State& s = *state_;
    auto record = [&s](const httplib::Request& req) {
        Seen seen{req.method, req.path, {}, req.get_header_value("Authorization"),
                  req.get_header_value("Content-Type"), req.body};
        for (const auto& [key, value] : req.params) seen.query.emplace(key, value);
        std::lock_guard guard(s.mutex);
        s.requests.push_back(std::move(seen));
    };
    s.server.Get("/account", [&s, record](const httplib::Request& req, httplib::Response& res) {
        record(req);
        if (!req.has_param("return") || !req.has_param("state")) {
            res.status = 400;
            return;
        }
        std::lock_guard guard(s.mutex);
        res.status = 302;
        res.set_header("Location", callback(req.get_param_value("return"), req.get_param_value("state"), s.token, s.email));
    });
    s.server.Post("/api/account", [record](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = req.get_header_value("Authorization").rfind("Bearer ", 0) == 0 ? 200 : 401;
        res.set_content("{}", "application/json");
    });
    s.port = s.server.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("the account emulator could not listen on 127.0.0.1");
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

AccountWebEmulator::~AccountWebEmulator() {
    state_->server.stop();
    if (state_->thread.joinable()) state_->thread.join();
}

std::string AccountWebEmulator::address() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void AccountWebEmulator::setSignIn(std::string token, std::optional<std::string> email) {
    std::lock_guard guard(state_->mutex);
    state_->token = std::move(token);
    state_->email = std::move(email);
}

std::vector<AccountWebEmulator::Seen> AccountWebEmulator::requests() const {
    std::lock_guard guard(state_->mutex);
    return state_->requests;
}

std::optional<std::string> AccountWebEmulator::callbackFor(const std::string& pageAddress) const {
    httplib::Client client(address());
    auto path = pageAddress.substr(std::min(pageAddress.size(), address().size()));
    if (pageAddress.rfind(address() + "/account?", 0) != 0) return std::nullopt;
    auto answer = client.Get(path);
    if (!answer || answer->status != 302) return std::nullopt;
    return answer->get_header_value("Location");
}

}  // namespace testing_support
