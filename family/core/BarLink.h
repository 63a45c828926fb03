#pragma once
// The passive side of the app's link with the family's menu-bar app: the
// signed-in e-mail and the app's status in the shared suite, the status
// notification, the browser sign-in's one-use state codes, and the two
// requests the menu-bar app sends through the app's link scheme.
//
// A link writes into the shared suite it was handed (the services bundle's
// family suite; the demo's is its own) and tells the bar through the bundle's
// session-bus poster. The codes and the throttle are objects of their owners
// (the account, the app's status reporter), each safe from any thread behind
// its own lock.

#include "platform/Defaults.h"
#include "platform/Ids.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace family {

struct OstrelBarLink {
    enum class State { idle, working, syncing, watching, recording, attention };
    enum class Action { check, backup };

    static constexpr const char* appID = "zoru";
    static constexpr const char* accountKey = "account.zoru";
    static constexpr const char* statusKey = "status.zoru";
    static constexpr const char* statusChanged = "com.ostrel.status.changed";

    struct Inputs {
        // The family's shared suite; none: nothing is written.
        std::shared_ptr<platform::Defaults> shared;
        // Tells the bar the status changed (the note `statusChanged` with
        // `appID`); empty: it is not told.
        std::function<void(const std::string& note, const std::string& object)> tell;
    };

    // A link that writes nothing and tells nobody.
    OstrelBarLink() = default;
    explicit OstrelBarLink(Inputs inputs) : inputs_(std::move(inputs)) {}

    static std::string stateName(State state);

    void signedIn(const std::string& email) const;  // stored in lower case
    void signedOut() const;

    static bool isQuiet(std::string_view url);
    static std::optional<Action> action(std::string_view url);

    void report(State state, const std::optional<std::string>& text, std::optional<double> progress,
                platform::TimePoint now) const;
    static nlohmann::json entry(State state, const std::optional<std::string>& text,
                                std::optional<double> progress, platform::TimePoint now);

private:
    Inputs inputs_;
};

// The browser sign-in's one-use state codes.
class SignInCodes {
public:
    // A new one-use code of 32 characters (Base64 of 24 random bytes, "-" and
    // "_" for "+" and "/", no "="), valid for less than 600 seconds.
    std::string make(platform::TimePoint now);
    // Whether the link's first "state" item is a live code; uses it up.
    bool accepts(std::string_view url, platform::TimePoint now);

private:
    std::mutex lock_;
    std::map<std::string, platform::TimePoint> codes_;
};

// Writes the status at most once a second for a repeated state; a new state
// passes at once.
class ThrottledReports {
public:
    explicit ThrottledReports(OstrelBarLink link) : link_(std::move(link)) {}
    void report(OstrelBarLink::State state, const std::optional<std::string>& text, std::optional<double> progress,
                platform::TimePoint now);

private:
    const OstrelBarLink link_;
    std::mutex lock_;
    OstrelBarLink::State last_ = OstrelBarLink::State::idle;
    std::optional<platform::TimePoint> lastAt_;
};

}  // namespace family
