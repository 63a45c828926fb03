// Device sign-in, keeping the token and the authenticated GET, against the
// loopback GitHub emulator; the wait runs on a clock of the test's own.

#include "GitHubFixture.h"

#include "config/AppConfig.h"
#include "platform/Defaults.h"
#include "platform/Services.h"
#include "testing/TempDir.h"

using nlohmann::json;
using Poll = GitHub::Poll;

namespace {

// Plain numbers, so the tables below can mix the limits with literal seconds and do arithmetic on
// them.
constexpr std::int64_t maxInterval = platform::github::maxInterval.count();
constexpr std::int64_t maxLifetime = platform::github::maxLifetime.count();

// Builds the device code directly, without the bounds startSignIn puts on an answer. That lets the
// wait be tried with an interval or lifetime that could not come out of startSignIn.
GitHub::DeviceCode code(std::int64_t interval, std::int64_t expiresIn) {
    return GitHub::DeviceCode{"device-1", "WDJB-MJHT", "https://github.invalid/login/device",
                              std::chrono::seconds(interval), std::chrono::seconds(expiresIn)};
}

}  // namespace

TEST_F(GitHubTest, TheCodeAnswerIsReadWithItsIntervalAndLifetimeHeldWithinBounds) {
    struct Row {
        const char* name;
        json interval;  // null: left out
        json expires;   // null: left out
        std::int64_t wantInterval, wantExpires;
    };
    // Five seconds is both the least interval and the default; 900 is the default lifetime only. A
    // lifetime of 0 is kept as 0, since it means the code has already run out. The largest
    // unsigned value would turn into -1 if simply cast to a signed number and end up at 5, so it
    // has to be capped before conversion.
    const Row rows[] = {
        {"interval 0", 0, 900, 5, 900},
        {"interval 3", 3, 900, 5, 900},
        {"interval 5", 5, 900, 5, 900},
        {"interval 7", 7, 900, 7, 900},
        {"interval 7.9 is cut to 7", 7.9, 900, 7, 900},
        {"no interval", nullptr, 900, 5, 900},
        {"interval true is no number", true, 900, 5, 900},
        {"a huge interval", 1e300, 900, maxInterval, 900},
        {"the largest unsigned interval", 18446744073709551615ULL, 900, maxInterval, 900},
        {"no lifetime", 5, nullptr, 5, 900},
        {"a huge lifetime", 5, 1e300, 5, maxLifetime},
        {"a lifetime of 0", 5, 0, 5, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        json answer = {{"device_code", "d-1"}, {"user_code", "ABCD-1234"}, {"verification_uri", "https://github.com/login/device"}};
        // A null in the table leaves the key out of the answer altogether; it is not sent as a
        // JSON null.
        if (!row.interval.is_null()) answer["interval"] = row.interval;
        if (!row.expires.is_null()) answer["expires_in"] = row.expires;
        github.setCodeAnswer(answer);
        auto started = client.startSignIn("client-1");
        ASSERT_TRUE(started) << started.error().message;
        EXPECT_EQ(started->deviceCode, "d-1");
        EXPECT_EQ(started->userCode, "ABCD-1234");
        EXPECT_EQ(started->interval.count(), row.wantInterval);
        EXPECT_EQ(started->expiresIn.count(), row.wantExpires);
    }
}

TEST_F(GitHubTest, TheCodeRequestIsAFormOfTheClientIdAndAPageIsFoundWhenGitHubNamesNone) {
    // No page is named in this answer, so the client falls back to the login page under its own
    // sign-in address.
    github.setCodeAnswer({{"device_code", "d-1"}, {"user_code", "ABCD-1234"}});
    auto started = client.startSignIn("Iv1.client");
    ASSERT_TRUE(started) << started.error().message;
    EXPECT_EQ(started->verificationURL, github.address() + "/login/device");
    const auto requests = github.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/login/device/code");
    EXPECT_EQ(requests[0].body, "client_id=Iv1.client");
    // GitHub answers this endpoint as a form unless JSON is asked for, and the reply is read as
    // JSON.
    EXPECT_EQ(requests[0].accept, "application/json");
    EXPECT_EQ(requests[0].contentType, "application/x-www-form-urlencoded");
}

// A client made from a bundle signs in as the app its defaults store names,
// else as the built-in one.
TEST_F(GitHubTest, AClientFromABundleSignsInAsItsDefaultsSay) {
    testing_support::TempDir temp;
    const struct Row {
        const char* name;
        std::optional<std::string> stored;
        std::string_view sent;
    } rows[] = {
        {"stored", "Iv1.fromsettings", "Iv1.fromsettings"},
        {"nothing stored", std::nullopt, AppConfig::builtInGithubClientID},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The store, the addresses and the defaults are replaced before the client is made, so the
        // sign-in reaches the emulator and reads only settings written here.
        platform::Services bundle = platform::inPlace();
        bundle.secrets = secrets;
        bundle.github = {github.address(), github.address()};
        // Each row gets a folder of its own. With a shared one, the id stored by the first row
        // would still be there when the second expects the built-in one.
        bundle.defaults = std::make_shared<platform::Defaults>("com.ostrel.zoru", temp / std::to_string(n++));
        if (row.stored) (void)bundle.defaults->set(std::string(AppConfig::githubClientIDKey), *row.stored);
        github.setCodeAnswer({{"device_code", "d-1"}, {"user_code", "ABCD-1234"}});
        // Called without an id, so the client has to find it through the bundle.
        ASSERT_TRUE(GitHub::Client(bundle).startSignIn());
        // Requests pile up across the rows, so the newest one belongs to this row.
        EXPECT_EQ(github.requests().back().body, "client_id=" + std::string(row.sent));
    }
}

TEST_F(GitHubTest, TheSignInPageIsOnlyEverOnTheGitHubTheAppSpeaksTo) {
    struct Row {
        const char* name;
        std::string given;
        std::string opened;
    };
    const std::string own = github.address() + "/login/device";
    // A page elsewhere doesn't fail the sign-in: the codes are still good, so the client's own
    // page is opened in its place. An address on the right host is kept whole, query included.
    const std::vector<Row> rows = {
        {"GitHub's own page", github.address() + "/login/device?x=1", github.address() + "/login/device?x=1"},
        {"another host", "https://evil.invalid/login/device", own},
        {"a login in the address", "http://user@127.0.0.1:1/login/device", own},
        {"plain http to another host", "http://github.invalid/login/device", own},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        github.setCodeAnswer({{"device_code", "d-1"}, {"user_code", "ABCD-1234"}, {"verification_uri", row.given}});
        auto started = client.startSignIn("client-1");
        ASSERT_TRUE(started) << started.error().message;
        EXPECT_EQ(started->verificationURL, row.opened);
    }
}

TEST_F(GitHubTest, ACodeAnswerWithoutCodesFailsWithGitHubsWordsOrOurs) {
    // GitHub's own description is preferred even on a 400, because it tells the user more than the
    // status does.
    github.setCodeAnswer({{"error", "unauthorized_client"}, {"error_description", "The client_id is not valid."}}, 400);
    auto refused = client.startSignIn("x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "The client_id is not valid.");

    github.setCodeAnswer("<html>busy</html>");
    auto unreadable = client.startSignIn("x");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().message, "GitHub didn't give a sign-in code. Try again.");

    // An address that can't be parsed fails the sign-in, unlike a missing one or one on another
    // host, which are both replaced by the client's own page.
    github.setCodeAnswer({{"device_code", "d"}, {"user_code", "u"}, {"verification_uri", "not an address"}});
    auto badPage = client.startSignIn("x");
    ASSERT_FALSE(badPage);
    EXPECT_EQ(badPage.error().message, "GitHub didn't give a sign-in code. Try again.");
}

TEST_F(GitHubTest, APollAnswerIsReadByItsFirstMatchingRule) {
    struct Row {
        const char* name;
        std::string body;
        Poll want;
    };
    // A token wins if it isn't empty; an empty one is ignored and the error is read. The four
    // known codes carry no text, so the description of a pending answer is dropped. Any other code
    // fails with its description, or with a general sentence when it has none. A body that isn't
    // an object fails as unreadable.
    const Row rows[] = {
        {"a token", R"({"access_token":"gho_1","token_type":"bearer"})", Poll::signedIn("gho_1")},
        {"an empty token and slow_down", R"({"access_token":"","error":"slow_down"})", {Poll::Kind::slowDown, ""}},
        {"pending with a description", R"({"error":"authorization_pending","error_description":"wait"})", {Poll::Kind::waiting, ""}},
        {"expired", R"({"error":"expired_token"})", {Poll::Kind::expired, ""}},
        {"denied", R"({"error":"access_denied"})", {Poll::Kind::denied, ""}},
        {"codes compare exactly", R"({"error":"Access_Denied"})", Poll::failed("GitHub didn't sign you in.")},
        {"another code with a description", R"({"error":"incorrect_device_code","error_description":"Bad code."})", Poll::failed("Bad code.")},
        {"another code alone", R"({"error":"unsupported_grant_type"})", Poll::failed("GitHub didn't sign you in.")},
        {"an array", "[1]", Poll::failed("GitHub's answer couldn't be read.")},
        {"not JSON", "<html>", Poll::failed("GitHub's answer couldn't be read.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GitHub::readPoll(row.body), row.want);
    }
}

TEST_F(GitHubTest, APollSendsTheThreeFieldsInNameOrderAndReadsEveryErrorGitHubGives) {
    const auto device = code(5, 900);
    // The emulator gives these out one per poll, so their order has to match the list of wanted
    // kinds below.
    github.setPollAnswers({{{"error", "authorization_pending"}}, {{"error", "slow_down"}}, {{"error", "expired_token"}},
                           {{"error", "access_denied"}}, github.granted()});
    const std::vector<Poll::Kind> want = {Poll::Kind::waiting, Poll::Kind::slowDown, Poll::Kind::expired, Poll::Kind::denied,
                                          Poll::Kind::signedIn};
    for (auto kind : want) EXPECT_EQ(client.poll(device, "client-1").kind, kind);
    for (const auto& r : github.requests()) {
        EXPECT_EQ(r.path, "/login/oauth/access_token");
        // The whole body is compared, which fixes the order of the fields and the escaping of each
        // colon in the grant type as %3A.
        EXPECT_EQ(r.body, "client_id=client-1&device_code=device-1&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
    }
    // Only the sign-in address is dead here, which shows that polling uses it and not the API
    // address. Being unreachable comes back as a failed poll, so the wait can end on it like on
    // any other answer.
    EXPECT_EQ(at(deadAddress, github.address()).poll(device, "client-1"), Poll::failed("Couldn't reach GitHub."));
}

TEST_F(GitHubTest, TheWaitSleepsAndAsksOnItsOwnClockUntilAnAnswerOrTheCodeRunsOut) {
    struct Row {
        const char* name;
        GitHub::DeviceCode device;
        std::vector<Poll> answers;  // the last one repeats
        std::vector<std::int64_t> wantSleeps;
        Poll want;
    };
    const Poll waiting{Poll::Kind::waiting, ""}, slow{Poll::Kind::slowDown, ""}, denied{Poll::Kind::denied, ""};
    // Time is the sum of the sleeps, and another round starts only while that sum is below the
    // lifetime. With 12 seconds and an interval of 5, rounds start at 0, 5 and 10 and the wait
    // ends at 15. After a slow down the second sleep is 10, which also ends at 15. The longer
    // interval stays in force: the third-poll row sleeps 5, 5 and then 10. In the last row both
    // limits apply, and the expected count is exact only while the longest life is a whole
    // multiple of the longest interval.
    const Row rows[] = {
        {"a code already run out asks nothing", code(5, 0), {waiting}, {}, {Poll::Kind::expired, ""}},
        {"nobody enters the code", code(5, 12), {waiting}, {5, 5, 5}, {Poll::Kind::expired, ""}},
        {"slow down adds five seconds", code(5, 12), {slow, waiting}, {5, 10}, {Poll::Kind::expired, ""}},
        {"refused at the first poll", code(5, 900), {denied}, {5}, denied},
        {"signed in at the third poll", code(5, 900), {waiting, slow, Poll::signedIn("gho_x")}, {5, 5, 10}, Poll::signedIn("gho_x")},
        {"a failure ends the wait", code(7, 900), {Poll::failed("No.")}, {7}, Poll::failed("No.")},
        {"slowing down never passes the longest interval", code(maxInterval, 2 * maxInterval), {slow},
         {maxInterval, maxInterval}, {Poll::Kind::expired, ""}},
        {"an unbounded code is held to the longest life", code(1'000'000'000, 1'000'000'000'000), {waiting},
         std::vector<std::int64_t>(maxLifetime / maxInterval, maxInterval), {Poll::Kind::expired, ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::int64_t> sleeps;
        std::size_t asked = 0;
        // Sleeping and asking are passed in, so hours of waiting pass at once. The index stops at
        // the last answer, which lets a row with one answer run for many rounds, while asked goes
        // on counting every call.
        const Poll got = GitHub::waitForSignIn(
            row.device, [&](std::int64_t s) { sleeps.push_back(s); },
            [&](const GitHub::DeviceCode&) { return row.answers[std::min(asked++, row.answers.size() - 1)]; });
        EXPECT_EQ(got, row.want);
        EXPECT_EQ(sleeps, row.wantSleeps);
        // Each sleep is followed by exactly one question, and none is asked before the first
        // sleep. A code that has already run out therefore gives zero of both.
        EXPECT_EQ(asked, row.wantSleeps.size());
    }
}

TEST_F(GitHubTest, TheWholeSignInRunsOnTheWireAndKeepsTheTokenOnlyInTheStore) {
    github.setCodeAnswer({{"device_code", "device-1"}, {"user_code", "WDJB-MJHT"}, {"interval", 5}, {"expires_in", 900}});
    // The second poll asks for a slower pace, so the third comes after 10 seconds and not 5.
    github.setPollAnswers({{{"error", "authorization_pending"}}, {{"error", "slow_down"}}, github.granted()});
    github.setAnswer("/user", {{"login", "octo"}, {"plan", {{"name", "pro"}}}});
    auto started = client.startSignIn();
    ASSERT_TRUE(started) << started.error().message;
    std::vector<std::int64_t> sleeps;
    // Only the sleeping is replaced here; the polls are real requests to the emulator.
    const Poll done = client.waitForSignIn(*started, [&](std::int64_t s) { sleeps.push_back(s); });
    // Stops the test here on any other outcome, because the text is a token only when the kind is
    // signedIn.
    ASSERT_EQ(done.kind, Poll::Kind::signedIn);
    EXPECT_EQ(sleeps, (std::vector<std::int64_t>{5, 5, 10}));
    // Keeping the token also asks GitHub who it belongs to, which is where the login checked below
    // comes from.
    client.keep(done.text);

    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(kept("token"), github.token());
    EXPECT_EQ(client.login(), "octo");
    // Storing the token and then the login is announced as one change.
    EXPECT_EQ(changes, 1);
    const auto requests = github.requests();
    EXPECT_EQ(requests.front().form.at("client_id"), AppConfig::builtInGithubClientID);
    ASSERT_EQ(requests.back().path, "/user");
    EXPECT_EQ(requests.back().authorization, "Bearer " + github.token());
    EXPECT_EQ(requests.back().accept, "application/vnd.github+json");
    // A path can end up in logs or error texts, so the token may travel only in the header.
    for (const auto& r : requests) EXPECT_EQ(r.path.find(github.token()), std::string::npos) << r.path;
}

TEST_F(GitHubTest, KeepingATokenGitHubRefusesSignsOutAgainAndSaysSoTwice) {
    (void)secrets->save(GitHub::service(), "login", "old-login");
    // The token is stored first and then used to ask for the account. The emulator answers 401,
    // and that signs out again: one change for the new token and one for its removal. The older
    // login goes too, so no name is left without a token.
    client.keep("gho_not_accepted");
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.login());
    EXPECT_FALSE(kept("token"));
    EXPECT_EQ(changes, 2);
}

TEST_F(GitHubTest, KeepingATokenWhileGitHubIsUnreachableKeepsItAndTheEarlierLogin) {
    (void)secrets->save(GitHub::service(), "login", "old-login");
    // The sign-in address works and only the API address is dead, so the request for the login
    // gets no answer at all.
    const GitHub::Client dead = at(github.address(), deadAddress);
    dead.keep("gho_new");
    // No answer is not a refusal, so the token stays. It is read through the other client, which
    // shares the same store. The login can't be refreshed and keeps its earlier value, and there
    // is no second change because nothing was removed.
    EXPECT_EQ(client.token(), "gho_new");
    EXPECT_EQ(client.login(), "old-login");
    EXPECT_EQ(changes, 1);
}

TEST_F(GitHubTest, AStoredEmptyTokenIsNoSignInAndGetsGoWithoutAuthorization) {
    (void)secrets->save(GitHub::service(), "token", "");
    // An empty stored value counts as absent, so the request below goes out without an
    // authorization header instead of with a bare Bearer.
    EXPECT_FALSE(client.token());
    EXPECT_FALSE(client.isConnected());
    github.setAnswer("/user", {{"login", "octo"}});
    (void)client.get("/user");
    ASSERT_EQ(github.requests().size(), 1u);
    EXPECT_EQ(github.requests()[0].authorization, "");
}

TEST_F(GitHubTest, AClientKeepsItsSignInInItsOwnStoreAlone) {
    std::shared_ptr<platform::SecretStore> own = platform::SecretStore::memory();
    (void)own->save(GitHub::service(), "token", "demo");
    (void)own->save(GitHub::service(), "login", "northwind");
    // Both clients talk to the same emulator and differ only in their store, so any mixing of
    // sign-ins would have to come through shared state.
    const GitHub::Client other(own, {github.address(), github.address()});
    EXPECT_TRUE(other.isConnected());
    EXPECT_EQ(other.login(), "northwind");
    EXPECT_FALSE(client.isConnected());

    // Puts a token in the test's store without counting as a change, so the one change expected
    // below comes from the disconnect.
    signIn();
    other.disconnect();
    EXPECT_FALSE(other.isConnected());
    // Both entries are checked in the store itself, because an empty token left behind would also
    // read as not connected.
    EXPECT_FALSE(*own->load(GitHub::service(), "token"));
    EXPECT_FALSE(*own->load(GitHub::service(), "login"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(kept("token"), github.token());  // the test's store is left as it was
}

TEST_F(GitHubTest, AGetThatIsNotTwoHundredSomethingFailsWithTheStatusInTheLanguagesDigits) {
    signIn();
    // A 304 is no error by HTTP's own classes, but it brings no body to read, so a get treats it
    // as a failure as well.
    github.setAnswer("/a", json::object(), 304);
    github.setAnswer("/b", json::object(), 500);
    auto notModified = client.get("/a");
    ASSERT_FALSE(notModified);
    EXPECT_EQ(notModified.error().message, "GitHub answered 304.");
    {
        // The block limits the switch of language, so what follows runs in the default one again.
        // The message is worded when the get fails, which is why the request is made inside it.
        L::ScopedLanguageForTesting arabic(true);
        auto broken = client.get("/b");
        ASSERT_FALSE(broken);
        EXPECT_EQ(broken.error().message, "ردّ GitHub بالرمز ٥٠٠.");
    }
    EXPECT_TRUE(client.isConnected());  // only a 401 signs out
    EXPECT_EQ(changes, 0);
}

TEST_F(GitHubTest, A401FromAnyGetSignsOutWithoutShowingTheToken) {
    signIn();
    (void)secrets->save(GitHub::service(), "login", "octo");
    // The 401 arrives while listing repositories, not in a direct get, which shows that the
    // sign-out sits in the shared request path. Token and login are removed together and announced
    // once.
    github.failPath("/user/installations", 401);
    auto listed = client.repositories();
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().message, "GitHub signed Ostrel Zoru out. Connect again in Settings.");
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.login());
    EXPECT_EQ(changes, 1);
}

TEST_F(GitHubTest, TheTokenGoesOnlyToHttpsOrToThisComputer) {
    signIn();
    struct Row {
        const char* name;
        std::string base;
        std::string want;  // the error; empty: reaches the emulator
    };
    // Scheme and host are judged together: plain http passes only for this computer, and ftp is
    // refused even there. The loopback name is given the emulator's port, cut from its address
    // after the last colon, so it reaches the same server as the number does.
    const Row rows[] = {
        {"plain http elsewhere", "http://192.0.2.1", "GitHub's address must be https, or http on this computer."},
        {"another scheme", "ftp://127.0.0.1", "GitHub's address must be https, or http on this computer."},
        {"not an address", "no address", "Bad address"},
        {"loopback by name", "http://localhost:" + github.address().substr(github.address().rfind(':') + 1), ""},
        {"loopback by number", github.address(), ""},
    };
    github.setAnswer("/user", {{"login", "octo"}});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The same base serves for sign-in and API, so both kinds of request meet the same rule.
        const GitHub::Client pointed = at(row.base, row.base);
        const std::size_t before = github.requests().size();
        auto got = pointed.get("/user");
        // A success is turned into an empty text, so one comparison covers accepted and refused
        // rows.
        EXPECT_EQ(got ? std::string() : got.error().message, row.want);
        auto code = pointed.startSignIn("x");
        if (!row.want.empty()) {
            ASSERT_FALSE(code);
            EXPECT_EQ(code.error().message, row.want);
        }
        // A refused address must be stopped before anything is sent, so the count may not move. An
        // accepted one adds two requests, the get and the one for a code.
        EXPECT_EQ(github.requests().size(), before + (row.want.empty() ? 2 : 0));
    }
}

TEST_F(GitHubTest, TheRepositoriesLinkIsTheAppsInstallationPage) {
    // The link is built on the sign-in address, the first of the two. The API address has no pages
    // for people to open.
    EXPECT_EQ(at("https://github.com", github.address()).chooseRepositoriesLink(),
              "https://github.com/apps/ostrel-code/installations/new");
}
