#pragma once
// GitHub's device sign-in (RFC 8628) for the system's GitHub App, for both
// GitHub clients (the app's and the tools'): asking for a code, reading it,
// asking for the token with it, and the wait between asks. Each client shows
// the code, keeps the token and words the failures in its own way.
//
// The sign-in's two form POSTs go only to an address that passes
// http::checkAddress (https, or plain http to this computer); an answer is
// read up to maxAnswerBytes, whatever its status, as GitHub puts the
// flow's errors in the body. Nothing here sleeps on its own or keeps a
// token: the wait takes the caller's sleep.

#include "platform/GitHubAnswers.h"
#include "platform/Http.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::github {

// A wait longer, or a code longer-lived, than these is cut down: a huge
// number from the server must not keep a client polling for days.
inline constexpr std::chrono::seconds maxInterval{300};
inline constexpr std::chrono::seconds maxLifetime{3600};

struct DeviceCode {
    std::string deviceCode;       // sent back with every ask, never shown
    std::string userCode;         // the short code the user types on GitHub
    std::string verificationURL;  // where they type it: a page on the GitHub asked
    std::chrono::seconds interval{5};     // between asks, 5 to maxInterval
    std::chrono::seconds expiresIn{900};  // how long the code is good for, 0 to maxLifetime
    bool operator==(const DeviceCode&) const = default;
};

// GitHub gave no usable code; its own words when it gave any.
struct NoCode {
    std::optional<std::string> description;
};

// Reads a code answer from the GitHub site `web`. The page is opened in the
// user's browser, where they type the code and trust what they see: a page
// GitHub names elsewhere (http::sameHost) gives way to `web`'s own
// "/login/device", and one that is no address at all makes the answer none.
// The interval is read in whole seconds (a fraction is cut) and held to 5
// at least; both numbers are held within their limits.
std::variant<DeviceCode, NoCode> readDeviceCode(std::string_view body, const std::string& web);

// One poll answer, by the first rule that matches: a non-empty access token;
// a known "error"; else a refusal with GitHub's "error_description", if any.
struct PollAnswer {
    enum class Kind { granted, pending, slowDown, expired, denied, refused, unreadable };
    Kind kind = Kind::unreadable;
    std::string token;                       // granted only
    std::optional<std::string> description;  // refused only
};
PollAnswer readPoll(std::string_view body);

// The two requests of one client against the GitHub site `web`.
class DeviceSignIn {
public:
    DeviceSignIn(std::string web, std::string clientID, std::string userAgent, std::chrono::seconds idle);

    // POST <web>/login/device/code.
    std::variant<DeviceCode, NoCode, http::NoAnswer> start() const;
    // POST <web>/login/oauth/access_token with the code.
    std::variant<PollAnswer, http::NoAnswer> ask(const DeviceCode& code) const;

private:
    std::variant<http::Response, http::NoAnswer> post(const std::string& path,
                                                      const std::vector<std::pair<std::string, std::string>>& form) const;

    std::string web_;
    std::string clientID_;
    std::string userAgent_;
    std::chrono::seconds idle_;
};

// What one ask told the wait.
enum class Turn { wait, slowDown, done };
enum class Waited { done, ranOut };
// Sleeps the code's interval, asks, and repeats while `ask` says wait
// (slowDown: 5 seconds more, up to maxInterval) until it says done, or the
// code's lifetime (at most maxLifetime) is used up. A code already run out
// asks nothing.
Waited waitForToken(const DeviceCode& code, const std::function<void(std::chrono::seconds)>& sleep,
                    const std::function<Turn()>& ask);

}  // namespace platform::github
