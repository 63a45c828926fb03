#pragma once
// The app's GitHub client: device sign-in for the system's GitHub App
// (RFC 8628), keeping the token, reading repositories, branches and the
// account, and the tidy-up advice made from what was read. It only reads:
// the two sign-in POSTs are its only other requests.
//
// The token lives only in the secret store (or, in the demo, the memory
// store). It is sent only as an "Authorization" header, never in an address,
// a sentence or a log. The bases are GitHub's public ones unless set (tests,
// the demo); a base that is neither https nor plain http to this computer is
// refused before anything is sent, and redirects are never followed, so the
// token cannot travel anywhere else.
//
// Every call blocks the calling thread: the window runs them on workers. The
// bases and the memory store are guarded by a lock, so they may be set while
// requests run. `changed` is posted on the in-process notification centre
// from whichever thread ends the operation; observers hop to their own.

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

// --- Settings. The addresses are the installed services' (demo mode and
// tests put a bundle with their own in place).
std::string web();
std::string api();
// When set, "token" and "login" live in this mapping and the secret store
// is never touched.
void setMemoryStore(std::optional<std::map<std::string, std::string>> store);
std::optional<std::map<std::string, std::string>> memoryStore();
// Otherwise they live in the installed services' secret store.
// The secret store's service name of the two items.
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

// --- The stored sign-in.
std::optional<std::string> token();  // none when missing or empty
std::optional<std::string> login();
bool isConnected();
void disconnect();
// Stores the token, then looks up its login with it; posts `changed`.
void keep(const std::string& token);
std::string chooseRepositoriesLink();

// --- Requests. Failures carry a finished sentence in the interface language.
// An authenticated GET of api() + path; the body of a 2xx answer. A 401 signs
// the app out of GitHub. A stop asked ends the request with a stopped result
// (platform::Result::wasStopped()).
platform::Result<std::string> get(const std::string& path, std::stop_token stop = {});

// --- Reading GitHub's JSON (never fail): the readers the tools' client uses too.
using Json = platform::github::Json;
using platform::github::entries;
using platform::github::list;
using platform::github::member;
using platform::github::number;
using platform::github::object;
std::optional<platform::TimePoint> date(const Json* value);

// --- Device flow.
platform::Result<DeviceCode> startSignIn(const std::string& clientID);
platform::Result<DeviceCode> startSignIn();  // the app's own client id
Poll poll(const DeviceCode& code, const std::string& clientID);
Poll readPoll(std::string_view body);
using Sleep = std::function<void(std::int64_t seconds)>;
using Check = std::function<Poll(const DeviceCode&)>;
// Sleeps, asks, and repeats on waiting and slowDown (+5 s, up to
// platform::github::maxInterval) until the code's lifetime is used up.
// Null sleep/check: real sleeping and `poll` with the app's client id.
Poll waitForSignIn(const DeviceCode& code, Sleep sleep = nullptr, Check check = nullptr);

// --- Reading repositories and the account.
// The reads below take a stop: a stopped listing is a stopped result, a
// stopped account none, and stopped details hold what was read by then.
platform::Result<std::vector<Repo>> repositories(std::stop_token stop = {});
std::optional<Repo> repo(const Json& object);
std::optional<Account> account(std::stop_token stop = {});
std::optional<Account> readAccount(std::string_view bytes);

// --- Details and advice.
Repo details(Repo repo, int limit = 40, std::stop_token stop = {});
std::vector<ProductionMap::LiveBranch> liveBranches(const Repo& repo);
struct Advice {
    std::vector<Recommendation> items;  // sorted
    std::vector<std::string> kept;      // in the order found
};
Advice recommendations(const Repo& repo, platform::TimePoint now);
bool isCloned(const Repo& repo, const std::vector<Project>& projects);

}  // namespace GitHub
