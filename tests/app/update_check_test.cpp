/*
 * Follows an update check from the decision to start to the alert the user sees. begin returns the
 * feed address, or nothing if no check may start; finish turns the fetched feed, or its absence,
 * into an answer; end lets the next check begin. Time comes from a clock the tests set, and a
 * local site serves the feed in the fetch test.
 */
#include "app/shell/UpdateCheck.h"

#include "language/L.h"
#include "platform/Defaults.h"
#include "testing/TempDir.h"
#include "testing/UpdateSite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using update::UpdateChecks;
using Answer = update::UpdateChecks::Answer;

// The running app in these tests; whether a feed counts as newer is judged against version 2.0 and
// build 57.
const update::AppVersion kApp{"Ostrel Zoru", "2.0", "57"};

// Members are built in this order, so the folder exists before the defaults that are given its
// path. The clock lambda captures this and reads now at each call: a test moves time by changing
// now, and a Fixture must not be copied or moved.
struct Fixture {
    testing_support::TempDir dir;
    platform::Defaults defaults{"com.ostrel.zoru", dir.path()};
    platform::TimePoint now = platform::TimePoint{} + 24h * 20000;
    UpdateChecks checks{defaults, kApp, [this] { return now; }};
};

update::Feed feed(std::string version, std::optional<std::string> build = std::nullopt) {
    return update::Feed{std::move(version), std::move(build), std::nullopt, "ab", std::nullopt, std::nullopt};
}

TEST(UpdateCheck, ASilentCheckWaitsADayAfterASuccessAndAnAskedOneNever) {
    Fixture f;
    ASSERT_TRUE(f.checks.begin(false));  // first launch
    f.checks.finish(feed("1.0"), false);
    f.checks.end();
    f.now += 23h;
    EXPECT_FALSE(f.checks.begin(false));
    auto asked = f.checks.begin(true);
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, "https://ostrel.com/updates/zoru.json");
    // The flag repeats what begin was told: true when the user asked for the check.
    f.checks.finish(std::nullopt, true);  // a failure leaves the last check alone
    f.checks.end();
    // It is now 24 hours since the success but only 1 hour since the failed check, so the silent
    // check below would be refused if failures counted.
    f.now += 1h;
    EXPECT_TRUE(f.checks.begin(false));
}

TEST(UpdateCheck, AnyTestingFeedLiftsTheDailyLimitButOnlyALocalOneIsFetched) {
    Fixture f;
    // A check one hour ago would normally hold back a silent one. The override lifts that limit,
    // yet its address isn't local, so begin still returns the usual one.
    ASSERT_TRUE(f.defaults.set(update::lastCheckKey, platform::iso8601(f.now - 1h)));
    ASSERT_TRUE(f.defaults.set(update::feedOverrideKey, "https://elsewhere.example/feed.json"));
    EXPECT_EQ(f.checks.begin(false), "https://ostrel.com/updates/zoru.json");
}

TEST(UpdateCheck, NothingStartsWhileACheckOrAnInstallationIsUnderWay) {
    Fixture f;
    ASSERT_TRUE(f.checks.begin(true));
    EXPECT_FALSE(f.checks.begin(true));
    // One end is enough after two begin calls, because the refused one took nothing.
    f.checks.end();
    f.checks.setInstalling(true);
    EXPECT_FALSE(f.checks.begin(true));
    f.checks.setInstalling(false);
    EXPECT_TRUE(f.checks.begin(true));
}

TEST(UpdateCheck, EachAnswerOfACheck) {
    // Titles and texts are compared word for word, so the language is fixed.
    L::ScopedLanguageForTesting english(false);
    struct Row {
        const char* name;
        std::optional<update::Feed> fetched;
        bool saying;
        Answer answer;
        const char* title;
        const char* text;
    };
    // An offer is made even in a silent check, while "up to date" and "couldn't check" are told
    // only to a user who asked. When the versions are equal the build decides, 58 against 57, and
    // both builds then appear in the wording.
    const Row rows[] = {
        {"newer version", feed("2.10"), false, Answer::offer, "Ostrel Zoru 2.10 is ready",
         "A newer version is available. You have 2.0."},
        {"same version, newer build", feed("2.0", "58"), true, Answer::offer, "Ostrel Zoru 2.0 (58) is ready",
         "A newer version is available. You have 2.0 (57)."},
        {"older, asked", feed("1.9"), true, Answer::upToDate, "You're up to date",
         "Ostrel Zoru 2.0 is the latest version."},
        {"older, silent", feed("1.9"), false, Answer::nothing, "", ""},
        {"failed, asked", std::nullopt, true, Answer::couldNotCheck, "Couldn't check for updates",
         "Check your internet and try again."},
        {"failed, silent", std::nullopt, false, Answer::nothing, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        auto outcome = f.checks.finish(row.fetched, row.saying);
        EXPECT_EQ(outcome.answer, row.answer);
        EXPECT_EQ(outcome.alert ? outcome.alert->title : "", row.title);
        EXPECT_EQ(outcome.alert ? outcome.alert->text : "", row.text);
        // Each row has a new Fixture, so a time is present only if this finish stored it. A
        // fetched feed counts as a check even when it is older than the app.
        EXPECT_EQ(f.checks.lastCheck().has_value(), row.fetched.has_value());
    }
}

TEST(UpdateCheck, TheOfferShowsTheNotesAndItsTwoButtons) {
    L::ScopedLanguageForTesting english(false);
    auto withNotes = feed("3.0");
    // Notes replace the standard sentence about a newer version.
    withNotes.notes = "Faster scans.";
    auto alert = update::offer(withNotes, kApp);
    EXPECT_EQ(alert.text, "Faster scans.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Update Now", "Later"}));
}

TEST(UpdateCheck, FetchesTheFeedFromTheSiteAndFailsOnAnythingElse) {
    testing_support::UpdateSite site;
    EXPECT_FALSE(update::fetchFeed(site.feedAddress()));  // 404
    site.setFeed({{"version", "2.1"}, {"build", 60}, {"sha256", "ab"}});
    auto fetched = update::fetchFeed(site.feedAddress());
    // Stops the test here on failure, since the lines below read through the optional.
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->version, "2.1");
    // The site sends the build as a JSON number, and it arrives as text.
    EXPECT_EQ(fetched->build, "60");
    // A version alone, without build and sha256, doesn't make a usable feed.
    site.setFeed({{"version", "2.1"}});
    EXPECT_FALSE(update::fetchFeed(site.feedAddress()));
    // Plain http elsewhere is never asked.
    EXPECT_FALSE(update::fetchFeed("http://example.invalid/updates/zoru.json"));
}

}  // namespace
