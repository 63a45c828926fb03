#pragma once
// The app's GitHub client: device sign-in for the system's GitHub App
// (RFC 8628), keeping the token, reading repositories, branches and the
// account, and the tidy-up advice made from what was read. It only reads:
// the two sign-in POSTs are its only other requests.
//
// The connected half is a `Client`, made by the app's start (or demo mode, or
// a test) from its bundle of services and handed to what needs it: it keeps
// the token in that bundle's secret store and sends to that bundle's GitHub
// addresses. The token is sent only as an "Authorization" header, never in
// an address, a sentence or a log. A base that is neither https nor plain
// http to this computer is refused before anything is sent, and redirects
// are never followed, so the token cannot travel anywhere else. Reading
// GitHub's answers and deciding from what was read are free functions.
//
// Every call blocks the calling thread: the window runs them on workers. A
// client never changes once made, and copies share its store, so they may be
// used from several threads at once. `changed` is posted on the in-process
// notification centre from whichever thread ends the operation; observers
// hop to their own.

#include "config/AppConfig.h"
#include "git/GitHubRepo.h"
#include "platform/DeviceSignIn.h"
#include "platform/Result.h"
#include "platform/SecretStore.h"
#include "platform/Services.h"
#include "projects/Project.h"
#include "projects/ProductionMap.h"
#include "projects/Recommendation.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace GitHub {

inline constexpr const char* changed = "ostrelZoruGitHubChanged";
inline constexpr const char* publicWeb = platform::GitHubAddresses::publicWeb;
inline constexpr const char* publicAPI = platform::GitHubAddresses::publicAPI;
// The host a clone's remote names; fixed, whatever `web` says.
inline constexpr const char* publicHost = "github.com";

// The secret store's service name of the two items ("token" and "login").
std::string service();

// --- Sign-in records.
using DeviceCode = platform::github::DeviceCode;

struct Poll {
    enum class Kind { signedIn, failed, waiting, slowDown, expired, denied };
    Kind kind = Kind::waiting;
    std::string text;  // the token of signedIn, the sentence of failed
    bool operator==(const Poll&) const = default;
    static Poll signedIn(std::string token) { return {Kind::signedIn, std::move(token)}; }
    static Poll failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }
};
using Sleep = std::function<void(std::int64_t seconds)>;
using Check = std::function<Poll(const DeviceCode&)>;

// --- Reading GitHub's JSON (never fail): the readers the tools' client uses too.
using Json = platform::github::Json;
using platform::github::entries;
using platform::github::list;
using platform::github::member;
using platform::github::number;
using platform::github::object;
std::optional<platform::TimePoint> date(const Json* value);

// --- Reading answers.
Poll readPoll(std::string_view body);
std::optional<Repo> repo(const Json& object);
std::optional<Account> readAccount(std::string_view bytes);

// Sleeps, asks, and repeats on waiting and slowDown (+5 s, up to
// platform::github::maxInterval) until the code's lifetime is used up.
// Null sleep: real sleeping; `check` asks GitHub once.
Poll waitForSignIn(const DeviceCode& code, Sleep sleep, const Check& check);

// --- Advice from what was read.
std::vector<ProductionMap::LiveBranch> liveBranches(const Repo& repo);
struct Advice {
    std::vector<Recommendation> items;  // sorted
    std::vector<std::string> kept;      // in the order found
};
Advice recommendations(const Repo& repo, platform::TimePoint now);
bool isCloned(const Repo& repo, const std::vector<Project>& projects);

// --- The connected half.
class Client {
public:
    // Keeps the sign-in in `secrets`, sends to `addresses` and signs in as
    // the app `clientID`.
    Client(std::shared_ptr<platform::SecretStore> secrets, platform::GitHubAddresses addresses,
           std::string clientID = std::string(AppConfig::builtInGithubClientID));
    // The bundle's secret store and GitHub addresses, and the client id its
    // defaults store gives.
    explicit Client(const platform::Services& services);

    const std::string& web() const { return addresses_.web; }
    const std::string& api() const { return addresses_.api; }
    // The app's own client id for the device sign-in.
    const std::string& clientID() const { return clientID_; }

    // The stored sign-in. Store failures are silent by design: a read gives
    // none, a write or a removal is skipped; the worst outcome is signing in
    // again.
    std::optional<std::string> token() const;  // none when missing or empty
    std::optional<std::string> login() const;
    bool isConnected() const;
    void disconnect() const;
    // Stores the token, then looks up its login with it; posts `changed`.
    void keep(const std::string& token) const;
    std::string chooseRepositoriesLink() const;

    // Failures carry a finished sentence in the interface language.
    // An authenticated GET of api() + path; the body of a 2xx answer. A 401
    // signs the app out of GitHub. A stop asked ends the request with a
    // stopped result (platform::Result::wasStopped()).
    platform::Result<std::string> get(const std::string& path, std::stop_token stop = {}) const;

    // Device flow.
    platform::Result<DeviceCode> startSignIn(const std::string& clientID) const;
    platform::Result<DeviceCode> startSignIn() const;  // the app's own client id
    Poll poll(const DeviceCode& code, const std::string& clientID) const;
    // waitForSignIn above, asking with `poll` and the app's client id.
    Poll waitForSignIn(const DeviceCode& code, Sleep sleep = nullptr) const;

    // The reads below take a stop: a stopped listing is a stopped result, a
    // stopped account none, and stopped details hold what was read by then.
    platform::Result<std::vector<Repo>> repositories(std::stop_token stop = {}) const;
    std::optional<Account> account(std::stop_token stop = {}) const;
    Repo details(Repo repo, int limit = 40, std::stop_token stop = {}) const;

private:
    std::optional<std::string> stored(const std::string& account) const;
    void store(const std::string& account, const std::string& text) const;
    void signOut() const;

    std::shared_ptr<platform::SecretStore> secrets_;
    platform::GitHubAddresses addresses_;
    std::string clientID_;
};

}  // namespace GitHub
