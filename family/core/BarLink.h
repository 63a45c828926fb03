#pragma once
// The passive side of the app's link with the family's menu-bar app: the
// signed-in e-mail and the app's status in the shared suite, the status
// notification, the browser sign-in's one-use state codes, and the two
// requests the menu-bar app sends through the app's link scheme.
//
// The codes and the throttle are objects of their owners (the account, the
// app's status reporter), each safe from any thread behind its own lock.

#include "platform/Defaults.h"
#include "platform/Ids.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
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

    // The shared suite; a store that gives nullptr means none (nothing is written).
    static std::function<platform::Defaults*()> shared;
    static bool postsNotifications;

    static std::string stateName(State state);

    static void signedIn(const std::string& email);  // stored in lower case
    static void signedOut();

    static bool isQuiet(std::string_view url);
    static std::optional<Action> action(std::string_view url);

    static void report(State state, const std::optional<std::string>& text, std::optional<double> progress,
                       platform::TimePoint now);
    static nlohmann::json entry(State state, const std::optional<std::string>& text,
                                std::optional<double> progress, platform::TimePoint now);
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
    void report(OstrelBarLink::State state, const std::optional<std::string>& text, std::optional<double> progress,
                platform::TimePoint now);

private:
    std::mutex lock_;
    OstrelBarLink::State last_ = OstrelBarLink::State::idle;
    std::optional<platform::TimePoint> lastAt_;
};

}  // namespace family
