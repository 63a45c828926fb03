#pragma once
// A small stand-in for GitHub on 127.0.0.1, for tests to point the real
// clients at through their ordinary API address. It speaks what the clients
// rely on and nothing more:
//
//   POST /login/device/code          form "client_id"; the scripted code answer
//   POST /login/oauth/access_token   form "client_id", "device_code", "grant_type"
//                                    (urn:ietf:params:oauth:grant-type:device_code);
//                                    the scripted poll answers in turn, the last
//                                    one repeated
//   GET  /user/installations                         {"installations": [...]}
//   GET  /user/installations/<id>/repositories?page= {"repositories": [...]}
//   GET  /user/repos?page=                           [...]
//   GET  /repos/<owner>/<name>, /repos/<owner>/<name>/branches?page=
//   GET  any other path a test gave an answer for (/user, pulls,
//        deployments, workflows, compare, ...), matched on the decoded path
//
// Every GET needs "Authorization: Bearer <token>" (401 otherwise). Listings
// are served per_page (the query's, at most 100) at a time with an RFC 8288
// "Link" header naming the next and last pages, as GitHub does.
//
// Requests are recorded so a test can say what was sent and where.

#include "platform/Services.h"

#include "testing/LongAnswer.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The bundle in place now with the app's GitHub client sending its web and
// API requests to `web` and `api`, to put in place with a
// platform::ScopedServices.
platform::Services withGitHub(std::string web, std::string api);

class GitHubEmulator {
public:
    explicit GitHubEmulator(std::string token = "gho_emulated");
    ~GitHubEmulator();
    GitHubEmulator(const GitHubEmulator&) = delete;
    GitHubEmulator& operator=(const GitHubEmulator&) = delete;

    // "http://127.0.0.1:<port>" (no trailing slash, as the clients' bases).
    std::string address() const;
    // The bundle in place now with the app's GitHub web site and API both
    // here (withGitHub), to put in place with a platform::ScopedServices.
    platform::Services pointedHere() const;
    const std::string& token() const;

    // The answer to the code request (by default a code with interval 5 and
    // expires_in 900) and the answers to the polls, in turn.
    void setCodeAnswer(const nlohmann::json& answer, int status = 200);
    void setPollAnswers(std::vector<nlohmann::json> answers);
    // A poll answer granting the emulator's token.
    nlohmann::json granted() const;

    // Repository entries as GitHub gives them ("full_name", "name", ...).
    void setUserRepos(nlohmann::json repos);
    void addInstallation(long long id, nlohmann::json repos);
    void setRepo(const std::string& fullName, nlohmann::json details, nlohmann::json branches);
    // Makes every answer of this path (without query) the given status.
    void failPath(const std::string& path, int status);
    // The answer to a GET of this decoded path (without query), for the routes
    // above that are not listings of their own. A 200 answer that is a JSON
    // array is a listing, served by "page" and "per_page" like the others.
    void setAnswer(const std::string& path, nlohmann::json body, int status = 200);
    // Holds every answer of this path back for a while (a slow GitHub).
    void delayPath(const std::string& path, std::chrono::milliseconds delay);
    // The next GET of this decoded path (without query) answers `answer`
    // (testing/LongAnswer.h), made as it is sent.
    void answerNextLong(const std::string& path, LongAnswer answer);

    struct Seen {
        std::string method;
        std::string path;     // with its query
        std::string authorization;
        std::string accept;
        std::string userAgent;
        std::string contentType;
        std::map<std::string, std::string> form;  // decoded POST fields
        std::string body;
    };
    std::vector<Seen> requests() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace testing_support
