// GitHub's device sign-in as both clients share it: the code answer read
// within bounds, the two form requests against the loopback GitHub, the
// poll answers, and the wait on a clock of the test's own.
#include "platform/DeviceSignIn.h"

#include "testing/GitHubEmulator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace github = platform::github;
using github::DeviceCode;
using github::Json;
using github::NoCode;
using std::chrono::seconds;
using testing_support::GitHubEmulator;

// Aims the sign-in at the emulator on this computer. The client id and the agent name turn up
// again in the request checks, so a change here must be made there as well.
github::DeviceSignIn signInAt(const GitHubEmulator& emulator) {
    return github::DeviceSignIn(emulator.address(), "Iv1.client", "Ostrel Test", seconds(10));
}

TEST(DeviceSignIn, TheCodeAnswerIsReadWithinItsBounds) {
    GitHubEmulator emulator;
    // The page expected whenever the answer names none, or names one that is not on the emulator's
    // own site.
    const std::string own = emulator.address() + "/login/device";
    // An empty want means that start must give no code; only then is the description compared.
    struct Row {
        const char* name;
        Json changes;  // over a code answer with both codes and no numbers
        std::optional<DeviceCode> want;
        std::optional<std::string> description = std::nullopt;  // when no code
    };
    // Builds the expected code around the fixed device and user codes of the base answer; without
    // a page argument it expects the site's own.
    auto codeOf = [&](std::int64_t interval, std::int64_t expiresIn, std::string page = {}) {
        return DeviceCode{"d-1", "ABCD-1234", page.empty() ? own : page, seconds(interval), seconds(expiresIn)};
    };
    // An interval is held between 5 and 300 seconds and a lifetime between 0 and 3600, with 5 and
    // 900 when the answer has no usable number. 1e300 has to be limited before it becomes an
    // integer, because that conversion is undefined out of range. The largest unsigned value would
    // turn into -1 if cast to signed, giving 5 instead of 300. A page on another host is replaced
    // by the site's own, but text that is no address refuses the whole answer.
    const Row rows[] = {
        {"no numbers", Json::object(), codeOf(5, 900)},
        {"an interval below 5", {{"interval", 3}}, codeOf(5, 900)},
        {"an interval of 7", {{"interval", 7}}, codeOf(7, 900)},
        {"a fraction is cut", {{"interval", 7.9}}, codeOf(7, 900)},
        {"an interval that is no number", {{"interval", "9"}}, codeOf(5, 900)},
        {"a huge interval", {{"interval", 1e300}}, codeOf(300, 900)},
        {"the largest unsigned interval", {{"interval", 18446744073709551615ULL}}, codeOf(300, 900)},
        {"a huge lifetime", {{"expires_in", 1e300}}, codeOf(5, 3600)},
        {"a lifetime below 0", {{"expires_in", -5}}, codeOf(5, 0)},
        {"GitHub's own page", {{"verification_uri", own + "?x=1"}}, codeOf(5, 900, own + "?x=1")},
        {"a page on another host", {{"verification_uri", "https://evil.invalid/login/device"}}, codeOf(5, 900)},
        {"a page with a login", {{"verification_uri", "http://user@127.0.0.1:1/login/device"}}, codeOf(5, 900)},
        {"a page that is no address", {{"verification_uri", "--help"}}, std::nullopt},
        {"no device code", {{"device_code", nullptr}, {"error_description", "Bad client."}}, std::nullopt,
         "Bad client."},
        {"a user code that is no text", {{"user_code", 7}}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Json answer = {{"device_code", "d-1"}, {"user_code", "ABCD-1234"}};
        // update replaces whole top-level keys and leaves the others, so each row names just what
        // differs from the base answer.
        answer.update(row.changes);
        // update cannot take a key away, so a null in the row stands for a missing key and is
        // erased here.
        if (answer["device_code"].is_null()) answer.erase("device_code");
        emulator.setCodeAnswer(answer);
        auto started = signInAt(emulator).start();
        if (row.want) {
            // Asserted first because std::get throws when the variant holds another type.
            ASSERT_TRUE(std::holds_alternative<DeviceCode>(started));
            EXPECT_EQ(std::get<DeviceCode>(started), *row.want);
        } else {
            ASSERT_TRUE(std::holds_alternative<NoCode>(started));
            EXPECT_EQ(std::get<NoCode>(started).description, row.description);
        }
    }
}

TEST(DeviceSignIn, BothRequestsAreFormsOfTheClientAndTheCode) {
    GitHubEmulator emulator;
    // Queued before the first request, so the one ask below is answered with a token at once.
    emulator.setPollAnswers({emulator.granted()});
    const auto signIn = signInAt(emulator);
    auto started = signIn.start();
    ASSERT_TRUE(std::holds_alternative<DeviceCode>(started));
    auto asked = signIn.ask(std::get<DeviceCode>(started));
    ASSERT_TRUE(std::holds_alternative<github::PollAnswer>(asked));
    EXPECT_EQ(std::get<github::PollAnswer>(asked).token, emulator.token());

    const auto seen = emulator.requests();
    // One request from start and one from ask, in that order. Asserted because the lines below
    // index both.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/login/device/code");
    EXPECT_EQ(seen[0].body, "client_id=Iv1.client");
    EXPECT_EQ(seen[1].path, "/login/oauth/access_token");
    // The device code is taken from the answer just received, so this also shows that ask passes
    // on what start returned. The grant type's colons are escaped as %3A, as a form body requires.
    EXPECT_EQ(seen[1].body, "client_id=Iv1.client&device_code=" + std::get<DeviceCode>(started).deviceCode +
                                "&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    for (const auto& request : seen) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.accept, "application/json");
        EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(request.userAgent, "Ostrel Test");
        // The client names itself by client_id in the body, and nothing is sent as authorization.
        EXPECT_EQ(request.authorization, "");
    }
}

// The codes go nowhere but https or this computer: an unsafe site is never
// asked, and a site that does not answer is no answer, not a refusal.
TEST(DeviceSignIn, OnlyASafeSiteIsAskedAndSilenceIsNoAnswer) {
    // Built by hand because none of these sites can hand out a code, and ask needs one.
    const DeviceCode code{"d-1", "u-1", "https://github.invalid/login/device", seconds(5), seconds(900)};
    // The first is plain http to another computer, the second a loopback address with the wrong
    // scheme. The third is acceptable, http to this computer, but is expected to have nobody
    // listening.
    for (const std::string web : {"http://192.0.2.1", "ftp://127.0.0.1", "http://127.0.0.1:9"}) {
        SCOPED_TRACE(web);
        const github::DeviceSignIn signIn(web, "c", "Ostrel Test", seconds(2));
        EXPECT_TRUE(std::holds_alternative<platform::http::NoAnswer>(signIn.start()));
        EXPECT_TRUE(std::holds_alternative<platform::http::NoAnswer>(signIn.ask(code)));
    }
    const github::DeviceSignIn unsafe("http://192.0.2.1", "c", "Ostrel Test", seconds(2));
    // Refusal and silence share one type, so only the text shows that this site was turned down
    // and not merely unreachable.
    EXPECT_EQ(std::get<platform::http::NoAnswer>(unsafe.start()).text, platform::http::insecureRefusal().text);
}

TEST(GitHubPollAnswers, AreReadByTheirFirstMatchingRule) {
    using Kind = github::PollAnswer::Kind;
    struct Row {
        const char* body;
        Kind kind;
        std::string token;
        std::optional<std::string> description;
    };
    // A token that is not empty wins even beside an error; an empty one is ignored and the error
    // decides. Four error names have a kind of their own, and any other error, even one that is a
    // number, is refused. Only a refusal keeps its description: "Too fast." is dropped for
    // slow_down, "Bad grant." is kept. A list or text that is not JSON is unreadable.
    const std::vector<Row> rows{
        {R"({"access_token":"t-1","error":"slow_down"})", Kind::granted, "t-1", std::nullopt},
        {R"({"access_token":"","error":"authorization_pending"})", Kind::pending, "", std::nullopt},
        {R"({"error":"slow_down","error_description":"Too fast."})", Kind::slowDown, "", std::nullopt},
        {R"({"error":"expired_token"})", Kind::expired, "", std::nullopt},
        {R"({"error":"access_denied"})", Kind::denied, "", std::nullopt},
        {R"({"error":"unsupported_grant_type","error_description":"Bad grant."})", Kind::refused, "", "Bad grant."},
        {R"({"error":7})", Kind::refused, "", std::nullopt},
        {R"(["access_token"])", Kind::unreadable, "", std::nullopt},
        {"<html>", Kind::unreadable, "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const auto answer = github::readPoll(row.body);
        EXPECT_EQ(answer.kind, row.kind);
        EXPECT_EQ(answer.token, row.token);
        EXPECT_EQ(answer.description, row.description);
    }
}

// The wait sleeps before each ask and measures the code's life by the sleeps it has asked for, so
// these rows need no real time.
TEST(DeviceSignIn, TheWaitSleepsAndAsksUntilDoneOrTheCodeRunsOut) {
    using github::Turn;
    using github::Waited;
    struct Row {
        const char* name;
        seconds interval, lifetime;
        std::vector<Turn> turns;  // the last one repeats
        std::vector<long long> wantSleeps;
        Waited want;
    };
    const long long longest = github::maxInterval.count();
    // With an interval of 5 and a lifetime of 12, sleeps start at 0, 5 and 10 and the last ends at
    // 15: it is not shortened, and its ask still happens. With a lifetime of 10 the second ask
    // falls exactly on the end and may still succeed. Two slow-downs stretch 5 to 10 and then 15.
    // The last row gives an interval and a lifetime far over the limits, so the number of sleeps
    // is one limit divided by the other.
    const Row rows[] = {
        {"a code already run out asks nothing", seconds(5), seconds(0), {Turn::wait}, {}, Waited::ranOut},
        {"nobody enters the code", seconds(5), seconds(12), {Turn::wait}, {5, 5, 5}, Waited::ranOut},
        {"slowing down adds five seconds each time", seconds(5), seconds(900),
         {Turn::slowDown, Turn::slowDown, Turn::done}, {5, 10, 15}, Waited::done},
        {"done at the first ask", seconds(7), seconds(900), {Turn::done}, {7}, Waited::done},
        {"done at the last ask of the code's life", seconds(5), seconds(10), {Turn::wait, Turn::done}, {5, 5},
         Waited::done},
        {"slowing down never passes the longest interval", github::maxInterval, 2 * github::maxInterval,
         {Turn::slowDown}, {longest, longest}, Waited::ranOut},
        {"an interval below a second waits a second", seconds(0), seconds(2), {Turn::wait}, {1, 1}, Waited::ranOut},
        {"an unbounded code is held to the longest life", seconds(1'000'000'000), seconds(1'000'000'000'000),
         {Turn::wait}, std::vector<long long>(github::maxLifetime / github::maxInterval, longest), Waited::ranOut},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const DeviceCode code{"d", "u", "https://github.invalid/login/device", row.interval, row.lifetime};
        // The sleep function just records its argument, so a lifetime of many minutes passes at
        // once.
        std::vector<long long> sleeps;
        // Counts the asks and picks the turn: for two turns the indexes run 0, 1, 1, and so on,
        // because the index is held at the last entry while the count goes on.
        std::size_t asked = 0;
        const Waited got = github::waitForToken(
            code, [&](seconds s) { sleeps.push_back(s.count()); },
            [&] { return row.turns[std::min(asked++, row.turns.size() - 1)]; });
        EXPECT_EQ(got, row.want);
        EXPECT_EQ(sleeps, row.wantSleeps);
        // Each sleep is followed by exactly one ask, so no sleep is wasted at the end.
        EXPECT_EQ(asked, row.wantSleeps.size());
    }
}

}  // namespace
