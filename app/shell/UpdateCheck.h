#pragma once
// When the app looks for an update and what it then says. A check fetches
// the feed (UpdateFeed.h) silently at start-up and every three hours, at
// most once a day, or at once when the user asks; a newer version is
// offered in an alert whose "Update Now" installs it (UpdateInstall.h).
// Only one check or installation is under way at a time. The GUI runs the
// fetch off its thread and shows the alerts; the rules live here.

#include "app/shell/UpdateFeed.h"
#include "platform/Ids.h"

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {
class Defaults;
}

namespace update {

inline constexpr std::chrono::seconds checkInterval{10800};
// A silent check waits this long after the last successful one.
inline constexpr std::chrono::seconds quietPeriod{86400};

struct AppVersion {
    std::string name;      // the app's name in the alerts
    std::string version;   // its short version, "1.4"
    std::string build;     // its build, "57"
};

// A modal alert: title, text and buttons, the first the default.
struct Alert {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;
};

std::string menuTitle();  // "Check for Updates…"
std::string okTitle();    // the one button of an alert that only tells
Alert couldNotCheck();
Alert upToDate(const AppVersion& app);
// The offer: "Update Now" then "Later". When the versions are the same, the
// builds are named beside them ("2.0 (58)"), since the offer rests on them.
Alert offer(const Feed& feed, const AppVersion& app);
// The offer where this copy cannot replace itself (`reason`, the end of
// "This copy can't update itself: ..."): that the version exists and how to
// install it, with one button; nothing is downloaded.
Alert manualUpdate(const Feed& feed, const AppVersion& app, const std::string& reason, const std::string& website);
// The progress window's two lines while an update installs.
std::string installingTitle();
std::string installingText();

// The feed at `url`: a GET with a 30-second idle time-out; nothing when
// there is no answer, the answer is not 200, or the document is not a feed.
std::optional<Feed> fetchFeed(const std::string& url, std::stop_token stop = {});

class UpdateChecks {
public:
    UpdateChecks(platform::Defaults& standard, AppVersion app, std::function<platform::TimePoint()> clock);

    // The feed's address when a check should fetch now, and the check is
    // then under way; nothing when it should not: a silent check within a
    // day of the last success (unless a local-testing feed is set), or a
    // check or an installation already under way (an asked check then says
    // nothing either).
    std::optional<std::string> begin(bool saying);

    enum class Answer { offer, upToDate, couldNotCheck, nothing };
    struct Outcome {
        Answer answer = Answer::nothing;
        std::optional<Alert> alert;
        std::optional<Feed> feed;  // the one offered
    };
    // The fetched feed (nothing when the fetch failed). A fetched feed
    // stamps the last check. The check stays under way until `end`, which
    // the GUI calls once any alert of the check has closed.
    Outcome finish(const std::optional<Feed>& feed, bool saying);
    void end() { checking_ = false; }

    // From "Update Now" until the installation has ended.
    void setInstalling(bool installing) { installing_ = installing; }
    bool busy() const { return checking_ || installing_; }

    std::optional<platform::TimePoint> lastCheck() const;

private:
    platform::Defaults& standard_;
    AppVersion app_;
    std::function<platform::TimePoint()> clock_;
    bool checking_ = false;
    bool installing_ = false;
};

}  // namespace update
