/*
 * Decides whether an update check may run, fetches its feed and turns the result into an alert.
 * The address from `begin` goes to `fetchFeed`, what comes back goes to `finish`, and `end`
 * follows once the alert has closed. Until then `busy` holds and another `begin` gets nothing.
 * `saying` must be the same in `begin` and `finish`: it lifts the daily limit in one and lets the
 * other show a failure or an up-to-date answer.
 */
#include "app/shell/UpdateCheck.h"

#include "language/L.h"
#include "platform/Defaults.h"
#include "platform/Http.h"

#include <utility>

namespace update {

namespace {

constexpr std::chrono::seconds kFeedIdle{30};

std::string label(const std::string& version, const std::string& build) {
    return version + " (" + build + ")";
}

}  // namespace

std::string menuTitle() { return L::t("Check for Updates…", "ابحث عن تحديثات…"); }

std::string okTitle() { return L::t("OK", "حسنًا"); }

Alert couldNotCheck() {
    return {L::t("Couldn't check for updates", "تعذّر البحث عن تحديثات"),
            L::t("Check your internet and try again.", "تحقّق من الإنترنت وحاول مرة أخرى."),
            {okTitle()}};
}

Alert upToDate(const AppVersion& app) {
    return {L::t("You're up to date", "لديك أحدث نسخة"),
            L::format("{app} {version} is the latest version.", "الإصدار {version} من {app} هو أحدث نسخة.",
                      {{"app", L::name(app.name)}, {"version", L::name(app.version)}}),
            {okTitle()}};
}

Alert offer(const Feed& feed, const AppVersion& app) {
    std::string newLabel = feed.version;
    std::string currentLabel = app.version;
    // With equal version texts, it was the build that decided, so both labels carry it: "2.0 (58)"
    // against "2.0 (57)".
    if (feed.version == app.version) {
        newLabel = label(feed.version, feed.build.value_or("?"));
        currentLabel = label(app.version, app.build);
    }
    Alert alert;
    alert.title = L::format("{app} {version} is ready", "الإصدار {version} من {app} جاهز",
                            {{"app", L::name(app.name)}, {"version", L::name(newLabel)}});
    // The feed's notes replace the whole standard sentence, so the current version is then not
    // named.
    alert.text = feed.notes ? *feed.notes
                            : L::format("A newer version is available. You have {version}.",
                                        "تتوفّر نسخة أحدث. لديك {version}.", {{"version", L::name(currentLabel)}});
    alert.buttons = {L::t("Update Now", "حدّث الآن"), L::t("Later", "لاحقًا")};
    return alert;
}

Alert manualUpdate(const Feed& feed, const AppVersion& app, const std::string& reason, const std::string& website) {
    Alert alert;
    alert.title = L::format("{app} {version} is available", "الإصدار {version} من {app} متاح",
                            {{"app", L::name(app.name)}, {"version", L::name(feed.version)}});
    alert.text = L::format(
        "You have {current}. This copy can't update itself: {reason}. Download the new version from {website} and "
        "install it the way you installed this one.",
        "لديك {current}. لا يمكن لهذه النسخة أن تحدّث نفسها: {reason}. نزّل النسخة الجديدة من {website} "
        "وثبّتها بالطريقة التي ثبّتّ بها هذه النسخة.",
        {{"current", L::name(app.version)}, {"reason", L::word(reason)}, {"website", L::name(website)}});
    alert.buttons = {okTitle()};
    return alert;
}

std::string installingTitle() { return L::t("Updating…", "جارٍ التحديث…"); }
std::string installingText() {
    return L::t("This takes a moment. The app reopens by itself.", "يستغرق هذا لحظة. يُعاد فتح التطبيق تلقائيًا.");
}

std::optional<Feed> fetchFeed(const std::string& url, std::stop_token stop) {
    // Plain http passes for this computer alone; other addresses end here, before a request is
    // made.
    if (url.rfind("https://", 0) != 0 && !isLocal(url)) return std::nullopt;
    platform::http::Request request;
    request.url = url;
    request.idle = kFeedIdle;
    // A feed is a few hundred bytes; a server that sends more is not one.
    request.downloadLimit = 1 << 20;
    request.stop = stop;
    auto answer = platform::http::perform(request);
    auto* response = std::get_if<platform::http::Response>(&answer);
    if (!response || response->status != 200) return std::nullopt;
    return decodeFeed(response->body);
}

UpdateChecks::UpdateChecks(platform::Defaults& standard, AppVersion app, std::function<platform::TimePoint()> clock)
    : standard_(standard), app_(std::move(app)), clock_(std::move(clock)) {}

std::optional<platform::TimePoint> UpdateChecks::lastCheck() const {
    auto text = standard_.string(lastCheckKey);
    // A stamp that can't be read counts as no earlier check, so the next silent check goes ahead.
    return text ? platform::parseISO8601(*text) : std::nullopt;
}

std::optional<std::string> UpdateChecks::begin(bool saying) {
    // Any local-testing feed, honoured or not, lifts the daily limit.
    bool testing = standard_.string(feedOverrideKey).has_value();
    if (!saying && !testing) {
        auto last = lastCheck();
        auto now = clock_();
        // A stamp later than now, as after the clock was set back, doesn't hold the check off.
        // Exactly 86400 seconds after the stamp the check runs; one second earlier it doesn't.
        if (last && now >= *last && now - *last < quietPeriod) return std::nullopt;
    }
    if (busy()) return std::nullopt;
    // From here the caller owes an `end`. A caller that got nothing must not call it, as that
    // would clear the flag of a check still under way.
    checking_ = true;
    return feedURL(standard_);
}

UpdateChecks::Outcome UpdateChecks::finish(const std::optional<Feed>& feed, bool saying) {
    if (!feed) {
        // A failed fetch leaves the stamp alone, so the next silent check isn't held off by it.
        if (!saying) return {};
        return {Answer::couldNotCheck, couldNotCheck(), std::nullopt};
    }
    (void)standard_.set(lastCheckKey, platform::iso8601(clock_()));
    // An offer is returned for silent checks too; `saying` matters just for the other answers.
    if (isNewer(feed->version, feed->build, app_.version, app_.build)) {
        return {Answer::offer, offer(*feed, app_), feed};
    }
    if (!saying) return {};
    return {Answer::upToDate, upToDate(app_), std::nullopt};
}

}  // namespace update
