#pragma once
// The tools' own GitHub client: a token (given, from GITHUB_TOKEN, kept in
// the secret store, or from a new device sign-in for the system's GitHub App,
// RFC 8628) and the repositories that token can see. It only reads; its only
// other requests are the two sign-in POSTs.
//
// Both addresses are GitHub's public ones unless OSTREL_GITHUB_API names one
// address for both (tests point it at the emulator). That address must be
// https, or plain http to this computer: the token is never sent anywhere
// else. Redirects are not followed, so the token cannot be carried off either.
//
// The token is never printed, logged or put into an address or a sentence.
// Calls block the calling thread and run one after another.
//
// The sign-in's waits and the code's lifetime are held within
// platform::github::maxInterval and maxLifetime.
//
// Failures are English sentences (Failure), or the transport's own sentence:
//   GET answered 401         "GitHub didn't accept the sign-in. Try again with: <tool> import github --sign-in"
//   GET answered other than 200, or no HTTP answer
//                            "GitHub didn't answer as it should. Try again in a moment."
//   code answer without device or user code, or naming a page that is no address
//                            its error_description, else "GitHub didn't give a sign-in code. Try again."
//   code ran out             "The code ran out. Try again."
//   poll "access_denied"     "GitHub sign-in was refused."
//   other poll error         its error_description, else "GitHub didn't sign you in."
//   unusable OSTREL_GITHUB_API
//                            "OSTREL_GITHUB_API must be an https address, or http on this computer."

#include "platform/Result.h"
#include "platform/SecretStore.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Import::GitHub {

struct Repo {
    std::string fullName;  // owner/name, as GitHub gives it
    std::string name;
    std::string cloneURL;  // https
    bool isPrivate = false;
    std::string defaultBranch;
    bool operator==(const Repo&) const = default;
};

// The system's GitHub App: its client identifier (public, as every device
// flow client's is) and its slug.
inline constexpr const char* clientID = "Iv23liOstrelCode0001";
inline constexpr const char* slug = "ostrel-code";
inline constexpr const char* publicAPI = "https://api.github.com";
inline constexpr const char* publicWeb = "https://github.com";

// Where the keeper of the token lives.
inline constexpr const char* tokenService = "com.ostrel.git.github";
inline constexpr const char* tokenAccount = "token";

// The outside effects, so tests can run a sign-in without waiting.
struct Seams {
    // The environment: OSTREL_GITHUB_API and GITHUB_TOKEN.
    std::function<std::optional<std::string>(const char* name)> environment;
    platform::SecretStore* store = nullptr;  // where the token is kept; null: nowhere
    std::function<void(std::chrono::seconds)> sleep;
    std::function<void(std::string_view line)> say;        // a line on standard error
    std::function<void(const std::string& page)> openPage;  // not waited for; failures unseen

    // The real ones: the process environment, sleeping and xdg-open; the
    // program gives its secret store and the line writer.
    static Seams system(platform::SecretStore& store, std::function<void(std::string_view line)> say);
};

struct Bases {
    std::string api;
    std::string web;
};
// The two bases from OSTREL_GITHUB_API (both that address, a trailing "/"
// dropped) or GitHub's public ones.
platform::Result<Bases> bases(const Seams& seams);

// The first non-empty of: given, GITHUB_TOKEN, the token kept in the seams'
// store, a new sign-in (kept there when `keep`).
platform::Result<std::string> token(const std::optional<std::string>& given, bool keep, const Seams& seams);

platform::Result<std::string> signIn(const Seams& seams);

// The token kept in a file, or read from standard input for "-": its first
// line, without the line end. Fails with "The GitHub token couldn't be read
// from <file>: <reason>." or "<file> holds no GitHub token.".
platform::Result<std::string> tokenFromFile(const std::string& file);

// Overwrites the value after every "--token" among the program's arguments
// with "x"s, so that other users of this computer can no longer read it in
// the process list. Call it first thing, after taking a copy of the arguments.
void hideGivenToken(int argc, char** argv);

// Through the App's installations when the token reaches any, else the
// user's own repositories; each full name once, sorted by the lower-cased
// full name (stable).
platform::Result<std::vector<Repo>> repositories(const std::string& token, const Seams& seams);

// One authenticated GET of api + path (path starts with "/", query included);
// the body of a 200 answer.
platform::Result<std::string> data(const std::string& path, const std::string& token, const Seams& seams);

}  // namespace Import::GitHub
