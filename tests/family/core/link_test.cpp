// The status link: sign-in state codes, the shared account e-mail, status
// entries and their throttle, and the menu-bar app's two requests.

#include "family/core/BarLink.h"
#include "family/core/Link.h"
#include "tests/family/FamilyDoubles.h"

#include <gtest/gtest.h>

#include <unistd.h>

using family::OstrelBarLink;
using State = OstrelBarLink::State;
using namespace std::chrono_literals;

namespace {

class LinkTest : public ::testing::Test {
protected:
    family_test::ScopedFamilyStores stores;
    family::SignInCodes codes;
    const platform::TimePoint t0 = platform::fromSecondsSince1970(1'800'000'000);
};

TEST_F(LinkTest, AStateCodeIs32UrlSafeCharacters) {
    auto code = codes.make(t0);
    EXPECT_EQ(code.size(), 32u);
    EXPECT_EQ(code.find_first_of("+/="), std::string::npos);
    EXPECT_NE(codes.make(t0), code);
}

TEST_F(LinkTest, ACodeLivesUnder600SecondsAndServesOnce) {
    auto early = codes.make(t0);
    auto late = codes.make(t0);
    EXPECT_TRUE(codes.accepts("ostrel-code://signed-in?state=" + early, t0 + 599s));
    EXPECT_FALSE(codes.accepts("ostrel-code://signed-in?state=" + early, t0 + 599s)) << "used up";
    EXPECT_FALSE(codes.accepts("ostrel-code://signed-in?state=" + late, t0 + 600s)) << "too old";
}

TEST_F(LinkTest, OnlyTheFirstStateItemCounts) {
    auto code = codes.make(t0);
    EXPECT_FALSE(codes.accepts("ostrel-code://signed-in?state=nope&state=" + code, t0));
    EXPECT_TRUE(codes.accepts("ostrel-code://signed-in?state=" + code + "&state=nope", t0));
    EXPECT_FALSE(codes.accepts("ostrel-code://signed-in", t0));
    EXPECT_FALSE(codes.accepts("ostrel-code://signed-in?state", t0));
}

TEST_F(LinkTest, QueryItemsArePercentDecodedAndKeepTheirPlusSigns) {
    auto link = family::Link::parse("ostrel-code://signed-in?email=a%2Bb+c%40example.com&flag&empty=");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->scheme, "ostrel-code");
    EXPECT_EQ(link->host, "signed-in");
    EXPECT_EQ(link->item("email"), std::optional<std::string>("a+b+c@example.com"));
    auto flag = link->item("flag");
    ASSERT_TRUE(flag.has_value());
    EXPECT_FALSE(flag->has_value()) << "an item without \"=\" has no value";
    EXPECT_FALSE(link->item("missing").has_value());
    EXPECT_EQ(link->item("empty"), std::optional<std::string>(""));
    EXPECT_EQ(family::Link::parse("no scheme here"), std::nullopt);
}

TEST_F(LinkTest, QuietAndTheBarsRequests) {
    EXPECT_TRUE(OstrelBarLink::isQuiet("ostrel-code://signed-in?state=x&quiet=1"));
    EXPECT_FALSE(OstrelBarLink::isQuiet("ostrel-code://signed-in?quiet=true"));
    EXPECT_EQ(OstrelBarLink::action("ostrel-code://check"), OstrelBarLink::Action::check);
    EXPECT_EQ(OstrelBarLink::action("ostrel-code://backup?quiet=1"), OstrelBarLink::Action::backup);
    EXPECT_EQ(OstrelBarLink::action("ostrel-code://Check"), std::nullopt);
    EXPECT_EQ(OstrelBarLink::action("ostrel-code://other"), std::nullopt);
    EXPECT_EQ(OstrelBarLink::action("https://check"), std::nullopt);
}

TEST_F(LinkTest, EntriesClampProgressAndLeaveOutWhatWasNotGiven) {
    struct Row {
        const char* name;
        std::optional<std::string> text;
        std::optional<double> progress;
        nlohmann::json expectedText, expectedProgress;  // null: left out
    } rows[] = {
        {"over one", std::string("Scanning"), 1.5, "Scanning", 1.0},
        {"below zero", std::nullopt, -0.2, nullptr, 0.0},
        {"not a number", std::nullopt, std::nan(""), nullptr, 0.0},
        {"nothing given", std::nullopt, std::nullopt, nullptr, nullptr},
        {"an empty text stays", std::string(), std::nullopt, "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto entry = OstrelBarLink::entry(State::working, row.text, row.progress, t0);
        EXPECT_EQ(entry["state"], "working");
        EXPECT_EQ(entry["pid"], static_cast<long long>(::getpid()));
        EXPECT_DOUBLE_EQ(entry["at"].get<double>(), 1'800'000'000.0);
        EXPECT_EQ(entry.contains("text") ? entry["text"] : nlohmann::json(), row.expectedText);
        EXPECT_EQ(entry.contains("progress") ? entry["progress"] : nlohmann::json(), row.expectedProgress);
    }
}

TEST_F(LinkTest, ThrottledReportsOfOneStateWriteOnceASecond) {
    family::ThrottledReports throttled(stores.link());
    throttled.report(State::working, std::string("one"), 0.1, t0);
    throttled.report(State::working, std::string("two"), 0.2, t0 + 500ms);
    EXPECT_EQ(stores.shared().object(OstrelBarLink::statusKey)->at("text"), "one");
    throttled.report(State::idle, std::nullopt, std::nullopt, t0 + 600ms);
    EXPECT_EQ(stores.shared().object(OstrelBarLink::statusKey)->at("state"), "idle");
    throttled.report(State::working, std::string("three"), 0.3, t0 + 700ms);
    EXPECT_EQ(stores.shared().object(OstrelBarLink::statusKey)->at("text"), "three");
}

TEST_F(LinkTest, TheSharedEmailIsLowerCaseAndGoesWithTheAccount) {
    stores.link().signedIn("Ada.Lovelace@Example.COM");
    EXPECT_EQ(stores.shared().string(OstrelBarLink::accountKey), "ada.lovelace@example.com");
    stores.link().signedOut();
    EXPECT_EQ(stores.shared().string(OstrelBarLink::accountKey), std::nullopt);
}

TEST_F(LinkTest, NoSharedSuiteWritesNothing) {
    std::vector<std::string> told;
    const OstrelBarLink link({nullptr, [&](const std::string& note, const std::string& app) { told.push_back(note + " " + app); }});
    link.signedIn("a@b.c");
    link.report(State::idle, std::nullopt, std::nullopt, t0);
    EXPECT_EQ(stores.shared().snapshot(), nlohmann::json::object());
    EXPECT_EQ(told, std::vector<std::string>{"com.ostrel.status.changed zoru"}) << "the bar is still told";
    OstrelBarLink().report(State::idle, std::nullopt, std::nullopt, t0);
    EXPECT_EQ(told.size(), 1u) << "a link handed nothing tells nobody";
}

}  // namespace
