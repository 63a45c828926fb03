#include "testing/AccountWebEmulator.h"

#include "platform/Text.h"
#include "testing/LoopbackServer.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

struct AccountWebEmulator::State {
    LoopbackServer server{"the account emulator"};
    mutable std::mutex mutex;
    std::string token = "web-token-0123456789abcdef";
    std::optional<std::string> email = std::string("grace@example.com");
    std::vector<Seen> requests;
    Answer answer = Answer::plain;
    bool released = false;
    std::condition_variable releasedChanged;
    std::atomic<std::uint64_t> endlessSent{0};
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
    s.server.http().Get("/account", [&s, record](const httplib::Request& req, httplib::Response& res) {
        record(req);
        if (!req.has_param("return") || !req.has_param("state")) {
            res.status = 400;
            return;
        }
        std::lock_guard guard(s.mutex);
        res.status = 302;
        res.set_header("Location", callback(req.get_param_value("return"), req.get_param_value("state"), s.token, s.email));
    });
    s.server.http().Post("/api/account", [&s, record](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = req.get_header_value("Authorization").rfind("Bearer ", 0) == 0 ? 200 : 401;
        std::unique_lock guard(s.mutex);
        if (s.answer == Answer::held) s.releasedChanged.wait(guard, [&s] { return s.released; });
        if (s.answer != Answer::endless) return res.set_content("{}", "application/json");
        res.set_chunked_content_provider("application/json", [&s](size_t, httplib::DataSink& sink) {
            constexpr std::uint64_t most = 64u << 20;
            const std::string piece(64 * 1024, ' ');
            if (s.endlessSent >= most || !sink.write(piece.data(), piece.size())) return false;
            s.endlessSent += piece.size();
            return true;
        });
    });
    s.server.start();
}

AccountWebEmulator::~AccountWebEmulator() {
    release();
    state_->server.stop();
}

void AccountWebEmulator::setAnswer(Answer answer) {
    std::lock_guard guard(state_->mutex);
    state_->answer = answer;
    state_->released = false;
}

void AccountWebEmulator::release() {
    std::lock_guard guard(state_->mutex);
    state_->released = true;
    state_->releasedChanged.notify_all();
}

std::uint64_t AccountWebEmulator::endlessBytesSent() const { return state_->endlessSent; }

std::string AccountWebEmulator::address() const { return state_->server.address(); }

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
