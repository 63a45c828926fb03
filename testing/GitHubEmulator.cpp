/*
 * Plays GitHub's device sign-in and its repository listings from answers that a test scripts. A
 * handler records the request, sits out any delay its route honours, then takes the lock and tries
 * a scripted failure, the bearer token (on API routes) and finally the data. The setters change
 * the same State under the same lock, so a test may alter answers while the server runs. Specific
 * routes are registered before the catch-all, and the server starts once all are in place.
 */
#include "testing/GitHubEmulator.h"

#include "platform/Text.h"
#include "testing/LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

using nlohmann::json;

// The token is set before the server starts and then stays fixed, so it is read without the lock.
// The members below the lock are guarded by it.
struct GitHubEmulator::State {
    LoopbackServer server{"the GitHub emulator"};
    std::string token;

    mutable std::mutex lock;
    json codeAnswer;
    int codeStatus = 200;
    // Never empty: the constructor puts in one answer and setPollAnswers replaces an empty list.
    // The polling route relies on this when it computes size() - 1.
    std::vector<json> pollAnswers;
    std::size_t polls = 0;
    json userRepos = json::array();
    std::vector<std::pair<long long, json>> installations;
    std::map<std::string, std::pair<json, json>> repos;  // full name -> details, branches
    // Keyed by the path without its query, so one entry covers each page of a listing.
    std::map<std::string, int> failing;
    std::map<std::string, std::pair<json, int>> canned;  // decoded path -> body, status
    std::map<std::string, std::chrono::milliseconds> delays;
    std::map<std::string, LongAnswer> longAnswers;  // decoded path -> the next answer
    std::vector<Seen> seen;
};

namespace {

// Plus signs become spaces before the percent escapes are decoded; the other way round, an escaped
// plus would be lost. "a+b%2Bc" gives "a b+c". If the escapes cannot be decoded, the text is
// returned with just its plus signs replaced.
std::string formDecode(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    return platform::text::percentDecode(spaced).value_or(spaced);
}

// Empty pairs are skipped, a key without "=" gets an empty value, and a repeated key keeps its
// last value: "a=1&&b&a=2" gives a as "2" and b as "". Stepping past the end of the body is what
// ends the loop.
std::map<std::string, std::string> formFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string_view pair(body.data() + start, end - start);
        if (!pair.empty()) {
            std::size_t eq = pair.find('=');
            fields[formDecode(pair.substr(0, eq))] =
                eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
        }
        start = end + 1;
    }
    return fields;
}

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// Falls back when the parameter is absent, does not begin with a number or is too large for the
// type.
long long number(const httplib::Request& req, const char* name, long long fallback) {
    if (!req.has_param(name)) return fallback;
    try {
        return std::stoll(req.get_param_value(name));
    } catch (...) {
        return fallback;
    }
}

// One page of a listing and its Link header, as GitHub pages them.
json page(const httplib::Request& req, httplib::Response& res, const std::string& base, const json& all) {
    // Page sizes are held between 1 and 100, with 30 when none is asked for, and page numbers
    // start at 1.
    long long perPage = std::clamp(number(req, "per_page", 30), 1LL, 100LL);
    long long pageNumber = std::max(number(req, "page", 1), 1LL);
    long long count = static_cast<long long>(all.size());
    // Rounds up: 65 entries at 30 a page give (65 + 29) / 30 = 3 pages, the last holding entries
    // 60 to 64. An empty list still counts as one page, and a page beyond the last comes back as
    // an empty array.
    long long last = std::max((count + perPage - 1) / perPage, 1LL);
    json out = json::array();
    for (long long i = (pageNumber - 1) * perPage; i < std::min(count, pageNumber * perPage); ++i)
        out.push_back(all[std::size_t(i)]);
    // The other parameters are carried into the links, so a client that follows "next" keeps its
    // page size and filters.
    std::string query;
    for (const auto& [key, value] : req.params)
        if (key != "page") query += key + "=" + value + "&";
    auto link = [&](long long n, const char* rel) {
        return "<" + base + req.path + "?" + query + "page=" + std::to_string(n) + ">; rel=\"" + rel + "\"";
    };
    std::string header;
    // On page 2 of 3 the header names next (3), last (3), first (1) and prev (1). A listing that
    // fits on one page gets no header, which tells the client to stop.
    if (pageNumber < last) header = link(pageNumber + 1, "next") + ", " + link(last, "last");
    if (pageNumber > 1) header += (header.empty() ? "" : ", ") + link(1, "first") + ", " + link(pageNumber - 1, "prev");
    if (!header.empty()) res.set_header("Link", header);
    return out;
}

}  // namespace

GitHubEmulator::GitHubEmulator(std::string token) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.token = std::move(token);
    s.codeAnswer = {{"device_code", "device-1"}, {"user_code", "WDJB-MJHT"},
                    {"verification_uri", "https://github.invalid/login/device"},
                    {"expires_in", 900}, {"interval", 5}};
    // granted() reads the token from State, so the token has to be stored before this line.
    s.pollAnswers = {granted()};

    // Takes the lock itself, so a handler must call it before locking: the mutex is not recursive
    // and a second lock on the same thread would hang. Being first, it also records requests that
    // are then refused.
    auto record = [&s](const httplib::Request& req) {
        Seen seen;
        seen.method = req.method;
        seen.path = req.target;
        seen.authorization = req.get_header_value("Authorization");
        seen.accept = req.get_header_value("Accept");
        seen.userAgent = req.get_header_value("User-Agent");
        seen.contentType = req.get_header_value("Content-Type");
        seen.body = req.body;
        if (req.method == "POST") seen.form = formFields(req.body);
        std::lock_guard guard(s.lock);
        s.seen.push_back(std::move(seen));
    };
    // Reads the table without locking, so the caller must hold the lock. The handlers ask it
    // before the token check, and a scripted failure therefore wins over a 401.
    auto failed = [&s](const httplib::Request& req, httplib::Response& res) {
        auto found = s.failing.find(req.path);
        if (found == s.failing.end()) return false;
        answer(res, found->second, {{"message", "scripted failure"}});
        return true;
    };
    // Copies the delay under the lock and sleeps without it, so a delayed path does not stall the
    // others. Like record, it has to run before the handler takes the lock.
    auto held = [&s](const httplib::Request& req) {
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard guard(s.lock);
            auto found = s.delays.find(req.path);
            if (found != s.delays.end()) delay = found->second;
        }
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
    };
    auto authorised = [&s](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") == "Bearer " + s.token) return true;
        answer(res, 401, {{"message", "Bad credentials"}});
        return false;
    };

    // The helpers are captured by value because they are locals of this constructor and the route
    // outlives it. State is reached by reference, as it lives on the heap until the destructor has
    // stopped the server. The two sign-in routes skip the token check, since a client has no token
    // yet.
    s.server.http().Post("/login/device/code", [&, record, failed](const httplib::Request& req, httplib::Response& res) {
        record(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res)) return;
        answer(res, s.codeStatus, s.codeAnswer);
    });
    s.server.http().Post("/login/oauth/access_token", [&, record, failed](const httplib::Request& req, httplib::Response& res) {
        record(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res)) return;
        auto fields = formFields(req.body);
        // A missing field reads as an empty string and so fails the comparison. A refused poll
        // returns before the counter moves and uses up no scripted answer.
        if (fields["grant_type"] != "urn:ietf:params:oauth:grant-type:device_code" ||
            fields["device_code"] != s.codeAnswer.value("device_code", "")) {
            answer(res, 400, {{"error", "incorrect_device_code"},
                              {"error_description", "The device_code provided is not valid."}});
            return;
        }
        // Answers are given in turn and the last one repeats: with two scripted, the first poll
        // gets the first, and the second and later polls get the second.
        const json& reply = s.pollAnswers[std::min(s.polls, s.pollAnswers.size() - 1)];
        ++s.polls;
        // A scripted JSON string is sent as bare text, which lets a test return a page that is not
        // JSON.
        if (reply.is_string()) {
            res.status = 200;
            res.set_content(reply.get<std::string>(), "text/html");
        } else {
            answer(res, 200, reply);
        }
    });
    // Asks for the address at each request, because the server has not started yet when the routes
    // are set up.
    auto base = [&s] { return s.server.address(); };
    s.server.http().Get("/user/installations", [&, record, failed, authorised, held](const httplib::Request& req, httplib::Response& res) {
        record(req);
        held(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res) || !authorised(req, res)) return;
        // This route wins over the catch-all, so it has to look up a scripted answer for its own
        // path itself.
        if (auto canned = s.canned.find(req.path); canned != s.canned.end())
            return answer(res, canned->second.second, canned->second.first);
        json list = json::array();
        for (const auto& [id, repos] : s.installations) list.push_back({{"id", id}, {"app_slug", "ostrel-code"}});
        answer(res, 200, {{"total_count", list.size()}, {"installations", list}});
    });
    s.server.http().Get(R"(/user/installations/(\d+)/repositories)",
                        [&, record, failed, authorised, base](const httplib::Request& req, httplib::Response& res) {
        record(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res) || !authorised(req, res)) return;
        long long id = std::stoll(req.matches[1]);
        for (const auto& [known, repos] : s.installations) {
            if (known != id) continue;
            // The count covers the whole list while the array holds one page. page() also sets the
            // Link header on the response.
            answer(res, 200, {{"total_count", repos.size()}, {"repositories", page(req, res, base(), repos)}});
            return;
        }
        answer(res, 404, {{"message", "Not Found"}});
    });
    s.server.http().Get("/user/repos", [&, record, failed, authorised, base](const httplib::Request& req, httplib::Response& res) {
        record(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res) || !authorised(req, res)) return;
        answer(res, 200, page(req, res, base(), s.userRepos));
    });
    s.server.http().Get(R"(/repos/([^/]+/[^/]+)/branches)",
                        [&, record, failed, authorised, base](const httplib::Request& req, httplib::Response& res) {
        record(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res) || !authorised(req, res)) return;
        auto found = s.repos.find(req.matches[1]);
        if (found == s.repos.end()) return answer(res, 404, {{"message", "Not Found"}});
        answer(res, 200, page(req, res, base(), found->second.second));
    });
    // The pattern has to match the whole path, so it cannot swallow the longer branches path. The
    // captured "owner/name" is the key that setRepo stored.
    s.server.http().Get(R"(/repos/([^/]+/[^/]+))", [&, record, failed, authorised](const httplib::Request& req, httplib::Response& res) {
        record(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res) || !authorised(req, res)) return;
        auto found = s.repos.find(req.matches[1]);
        if (found == s.repos.end()) return answer(res, 404, {{"message", "Not Found"}});
        answer(res, 200, found->second.first);
    });

    // Last, so the routes above win: any other path a test gave an answer for.
    s.server.http().Get(".*", [&, record, failed, authorised, held, base](const httplib::Request& req, httplib::Response& res) {
        record(req);
        held(req);
        std::lock_guard guard(s.lock);
        if (failed(req, res) || !authorised(req, res)) return;
        // A long answer goes ahead of a scripted one and is removed once used, so the next request
        // for the path falls through to the lookup below.
        if (auto longer = s.longAnswers.find(req.path); longer != s.longAnswers.end()) {
            sendLongAnswer(res, longer->second);
            s.longAnswers.erase(longer);
            return;
        }
        // An array scripted with a status other than 200 is sent whole, without paging.
        auto found = s.canned.find(req.path);
        if (found == s.canned.end()) return answer(res, 404, {{"message", "Not Found"}});
        const auto& [body, status] = found->second;
        // A list is a listing: served a page at a time, as GitHub serves them.
        answer(res, status, status == 200 && body.is_array() ? page(req, res, base(), body) : body);
    });

    s.server.start();
}

GitHubEmulator::~GitHubEmulator() {
    // Stopping comes before State is destroyed, since the handlers hold references into it.
    state_->server.stop();
}

std::string GitHubEmulator::address() const { return state_->server.address(); }

// Starts from the services now in place and replaces just the two GitHub addresses, leaving the
// rest as they are.
platform::Services withGitHub(std::string web, std::string api) {
    platform::Services services = platform::inPlace();
    services.github.web = std::move(web);
    services.github.api = std::move(api);
    return services;
}

// Web and API share one address, as the sign-in and API routes are on the same server.
platform::Services GitHubEmulator::pointedHere() const { return withGitHub(address(), address()); }
const std::string& GitHubEmulator::token() const { return state_->token; }

// The device_code in this answer is also the one polls must present, so changing it makes polls
// with the earlier code fail with 400.
void GitHubEmulator::setCodeAnswer(const json& answer, int status) {
    std::lock_guard guard(state_->lock);
    state_->codeAnswer = answer;
    state_->codeStatus = status;
}

// Starts again from the first answer. An empty list means that the next poll is granted.
void GitHubEmulator::setPollAnswers(std::vector<json> answers) {
    std::lock_guard guard(state_->lock);
    if (answers.empty()) answers.push_back(granted());
    state_->pollAnswers = std::move(answers);
    state_->polls = 0;
}

// Takes no lock, because setPollAnswers calls it while holding the lock.
json GitHubEmulator::granted() const {
    return {{"access_token", state_->token}, {"token_type", "bearer"}, {"scope", ""}};
}

void GitHubEmulator::setUserRepos(json repos) {
    std::lock_guard guard(state_->lock);
    state_->userRepos = std::move(repos);
}

// Installations are listed in the order they were added. If an id is added twice, both are listed
// but the first one's repositories are served.
void GitHubEmulator::addInstallation(long long id, json repos) {
    std::lock_guard guard(state_->lock);
    state_->installations.emplace_back(id, std::move(repos));
}

void GitHubEmulator::setRepo(const std::string& fullName, json details, json branches) {
    std::lock_guard guard(state_->lock);
    state_->repos[fullName] = {std::move(details), std::move(branches)};
}

void GitHubEmulator::failPath(const std::string& path, int status) {
    std::lock_guard guard(state_->lock);
    state_->failing[path] = status;
}

// Consulted by the catch-all and by /user/installations; the other fixed routes answer from their
// own data.
void GitHubEmulator::setAnswer(const std::string& path, json body, int status) {
    std::lock_guard guard(state_->lock);
    state_->canned[path] = {std::move(body), status};
}

// Holds one pending answer for each path, so a second call before the request arrives replaces the
// first.
void GitHubEmulator::answerNextLong(const std::string& path, LongAnswer answer) {
    std::lock_guard guard(state_->lock);
    state_->longAnswers[path] = answer;
}

// Honoured by the same two GET routes that consult setAnswer. A later call for the path replaces
// the delay, and zero removes it.
void GitHubEmulator::delayPath(const std::string& path, std::chrono::milliseconds delay) {
    std::lock_guard guard(state_->lock);
    state_->delays[path] = delay;
}

std::vector<GitHubEmulator::Seen> GitHubEmulator::requests() const {
    std::lock_guard guard(state_->lock);
    return state_->seen;
}

}  // namespace testing_support
