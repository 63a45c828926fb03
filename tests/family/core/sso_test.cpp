// The menu-bar sign-on client against the emulated bar: the socket exchange
// (peer check, path limit, whole-exchange time-out, reply limit), the token
// rules, renewals, the opt-out, overlapping requests and the bar's sign-out.

#include "family/core/BarSSO.h"
#include "platform/Files.h"
#include "testing/BarEmulator.h"
#include "tests/family/FamilyDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

using family::OstrelBarSSO;
using Outcome = OstrelBarSSO::Outcome;
using testing_support::BarEmulator;
using namespace std::chrono_literals;

namespace {

// Runs the sign-on client against a BarEmulator on a socket in a temporary folder, with hooks that
// keep the account in a plain record. The client is reached through static calls, so each test
// shares one running client with its fixture: the constructor starts it, the destructor stops it,
// and a test that changes path, isBar or timeout must call restart() to hand them in again.
// Requests go from the client to the emulator, and grants come back both as the call's outcome and
// through the keep hook into stored. Tests then compare the outcome, the record and the emulator's
// list of requests.
class SignOnTest : public ::testing::Test {
protected:
    // The emulator needs the folder from stores, which is declared earlier and so built earlier.
    // path is set before restart(), because inputs() copies it at that moment.
    SignOnTest() : bar(stores.folder() / "bar/sso.sock") {
        path = bar.socketPath();
        restart();
    }
    // The renewal thread calls the hooks, which reach `stored`: it ends first.
    ~SignOnTest() override { OstrelBarSSO::stop(); }

    // What the app hands in, with this test's socket, peer check and limit.
    OstrelBarSSO::Inputs inputs() { return {stores.standardStore(), path, isBar, timeout}; }
    // Started again, not listening, after the test changed an input.
    void restart() { OstrelBarSSO::start("zoru", hooks(), inputs(), false); }

    // Hooks over a plain record, as the account keeps them.
    struct Stored {
        // The hooks may run on the client's renewal thread while the test's own thread calls in,
        // so each hook takes this lock.
        std::mutex mutex;
        std::optional<std::string> token;
        bool fromBar = false;
        std::optional<platform::TimePoint> expires;
        // Holds the tokens in the order they were kept, so a test can tell one that was kept and
        // then replaced from one that was not kept.
        std::vector<std::string> kept;
        int forgotten = 0;
    };
    OstrelBarSSO::Hooks hooks() {
        OstrelBarSSO::Hooks h;
        h.token = [this] { std::lock_guard g(stored.mutex); return stored.token; };
        h.fromBar = [this] { std::lock_guard g(stored.mutex); return stored.fromBar; };
        h.expires = [this] { std::lock_guard g(stored.mutex); return stored.expires; };
        // A kept grant replaces token, origin and expiry under one lock, so no hook sees a new
        // token with the old expiry.
        h.keep = [this](const OstrelBarSSO::Grant& grant, const std::optional<nlohmann::json>&) {
            std::lock_guard g(stored.mutex);
            stored.token = grant.token;
            stored.fromBar = true;
            stored.expires = grant.expires;
            stored.kept.push_back(grant.token);
        };
        // expires keeps its old value here; a record without a token is due for renewal whatever
        // its expiry says.
        h.forget = [this] {
            std::lock_guard g(stored.mutex);
            stored.token.reset();
            stored.fromBar = false;
            ++stored.forgotten;
        };
        return h;
    }

    // Declared before bar and stored, so it is destroyed after them and the folder outlives the
    // emulator's socket.
    family_test::ScopedFamilyStores stores;
    BarEmulator bar;
    std::string path;
    // Accepts the emulator, which runs inside this unsigned test program. An empty function
    // selects the real signature check instead.
    std::function<bool(const family::OTTrust::Caller&)> isBar = family_test::permissivePeer;
    std::chrono::milliseconds timeout = 25s;
    Stored stored;
    // A fixed instant for calls that take the time as an argument, so limits can be tested to the
    // second. continueWithBar takes no time and does not use it.
    const platform::TimePoint now = platform::fromSecondsSince1970(1'800'000'000);
};

// Asking for the account sends a status request, and continuing sends a single token request
// marked interactive. The exact JSON is compared, so an added field fails the test too.
TEST_F(SignOnTest, TheBarsAccountAndATokenComeOverTheSocket) {
    auto account = OstrelBarSSO::barAccount();
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->shown(), "Ada");
    auto outcome = OstrelBarSSO::continueWithBar();
    ASSERT_TRUE(outcome.isSignedIn());
    EXPECT_EQ(outcome.grant->token, "bar-token-0123456789abcdef");
    EXPECT_EQ(stored.kept, std::vector<std::string>{"bar-token-0123456789abcdef"});
    auto requests = bar.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], (nlohmann::json{{"v", 1}, {"op", "status"}}));
    EXPECT_EQ(requests[1], (nlohmann::json{{"v", 1}, {"op", "token"}, {"interactive", true}}));
}

TEST_F(SignOnTest, NothingIsAskedBeforeTheClientStarts) {
    // The fixture has already started the client, so it is stopped here to get back to the state
    // before a start.
    OstrelBarSSO::stop();
    EXPECT_EQ(OstrelBarSSO::barAccount(), std::nullopt);
    EXPECT_EQ(OstrelBarSSO::continueWithBar(), Outcome::fallback("noBar"));
    OstrelBarSSO::signedOutOfThisApp();
    EXPECT_FALSE(OstrelBarSSO::isOptedOut());
    EXPECT_EQ(bar.connections(), 0);
    EXPECT_EQ(stores.standard().snapshot(), nlohmann::json::object()) << "no store was handed in to write";
}

TEST_F(SignOnTest, APeerThatIsNotTheBarIsToldNothing) {
    // The real check: this test program carries no maker's signature.
    isBar = nullptr;
    restart();
    // Makes a maker key for the store the client reads, so the peer is refused for its missing
    // signature and not for the lack of a key.
    family_test::TestMaker maker(stores.standard());
    EXPECT_EQ(OstrelBarSSO::continueWithBar(), Outcome::fallback("notBar"));
    EXPECT_EQ(OstrelBarSSO::barAccount(), std::nullopt);
    // The emulator counts connections on its own side and may lag behind the client's return, so
    // this waits up to 1 s for both calls to show.
    for (int i = 0; i < 100 && bar.connections() < 2; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(bar.connections(), 2) << "the client did connect";
    EXPECT_TRUE(bar.requests().empty()) << "no request line was written";
}

// The bar in a process of its own: a signed copy of this test program,
// running only the test below, which serves until its stop file appears.
TEST(BarServer, ServesWhenAParentTestAsks) {
    // The variable is set by the parent test alone, so in an ordinary run of the whole program
    // this test skips itself.
    const char* socket = std::getenv("OZ_FAMILY_BAR_SOCKET");
    if (!socket) GTEST_SKIP() << "run by ThePeerCheckPassesForTheSignedBarProgram";
    BarEmulator served(socket);
    // Written once the emulator has been built, so a parent that waits for this file does not
    // connect too early.
    std::ofstream(std::string(socket) + ".ready") << "ready";
    // The limit of 1000 × 10 ms = 10 s ends the child even if the parent fails before it writes
    // the stop file.
    for (int i = 0; i < 1000 && !std::filesystem::exists(std::string(socket) + ".stop"); ++i)
        std::this_thread::sleep_for(10ms);
}

TEST_F(SignOnTest, ThePeerCheckPassesForTheSignedBarProgramOnly) {
    isBar = nullptr;
    restart();
    family_test::TestMaker maker(stores.standard());
    // Both copies are signed with the same maker key and differ in their identifier, so the second
    // row shows that a valid family signature is not enough to be taken for the bar.
    for (const char* identifier : {"com.ostrel.bar", "com.ostrel.vault"}) {
        SCOPED_TRACE(identifier);
        const std::string copy = stores.folder() / (std::string("bar-") + identifier);
        // /proc/self/exe leads to the running test program. It is copied before signing, because a
        // change to the file afterwards would break the signature.
        std::filesystem::copy_file(platform::files::resolved("/proc/self/exe"), copy);
        maker.sign(copy, identifier);
        path = stores.folder() / (std::string("s-") + identifier);
        restart();
        std::string environment = "OZ_FAMILY_BAR_SOCKET=" + path;
        // The filter makes the copy run BarServer alone; without it the child would run the whole
        // suite and spawn children of its own.
        char* argv[] = {const_cast<char*>(copy.c_str()), const_cast<char*>("--gtest_filter=BarServer.*"), nullptr};
        // The child gets this one variable and nothing else from the parent's environment.
        char* envp[] = {environment.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, copy.c_str(), nullptr, nullptr, argv, envp), 0);
        // Waits up to 5 s for the child's emulator to be up; a connection made before that would
        // give "noBar" in both rows.
        for (int i = 0; i < 500 && !std::filesystem::exists(path + ".ready"); ++i) std::this_thread::sleep_for(10ms);
        auto outcome = OstrelBarSSO::continueWithBar();
        // Has to come before waitpid, which would otherwise block until the child's own 10 s limit
        // ends it.
        std::ofstream(path + ".stop") << "stop";
        ::waitpid(child, nullptr, 0);
        if (std::string(identifier) == "com.ostrel.bar") EXPECT_TRUE(outcome.isSignedIn());
        else EXPECT_EQ(outcome, Outcome::fallback("notBar")) << "a family app, but not the bar";
    }
}

TEST_F(SignOnTest, ASocketPathOfMoreThan103BytesIsNeverUsed) {
    // The limit is tested on both sides: 103 bytes connects and 104 does not. Linux has room for
    // 108 bytes in a socket address, so the refusal at 104 is the client's own rule.
    for (std::size_t length : {103u, 104u}) {
        SCOPED_TRACE(length);
        std::string base = stores.folder() / "p/";
        // Pads the file name so that the whole path has the wanted length: a base of 40 bytes gets
        // 63 letters for 103 and 64 for 104. The base must be shorter than 103 bytes, since the
        // subtraction is unsigned.
        std::string name(length - base.size(), 'x');
        BarEmulator longBar(base + name);
        path = longBar.socketPath();
        restart();
        ASSERT_EQ(path.size(), length);
        auto outcome = OstrelBarSSO::continueWithBar();
        if (length == 103) {
            EXPECT_TRUE(outcome.isSignedIn());
        } else {
            EXPECT_EQ(outcome, Outcome::fallback("noBar"));
            EXPECT_EQ(OstrelBarSSO::barAccount(), std::nullopt);
            // No connection at all shows that the path was turned down before the socket was
            // tried.
            EXPECT_EQ(longBar.connections(), 0);
        }
    }
}

TEST_F(SignOnTest, NobodyListeningIsNoBar) {
    // No emulator was made for this path, so the connection itself fails, which gives the same
    // word as a client that was not started.
    path = stores.folder() / "nobody.sock";
    restart();
    EXPECT_EQ(OstrelBarSSO::continueWithBar(), Outcome::fallback("noBar"));
    EXPECT_EQ(OstrelBarSSO::barAccount(), std::nullopt);
}

TEST_F(SignOnTest, TheTimeOutBoundsTheWholeExchange) {
    timeout = 400ms;
    restart();
    // The word depends on how far the exchange got: no byte before the limit gives "noBar", while
    // a reply that began but did not finish gives "notReady". At one byte per 50 ms, about 8 bytes
    // arrive within the 400 ms.
    struct Row {
        const char* name;
        std::function<void()> setUp;
        std::string word;
    } rows[] = {
        {"a bar that never answers", [this] { bar.setSilent(true); }, "noBar"},
        // A byte every 50 ms would keep a per-read time-out happy for ever.
        {"a bar that drips its answer", [this] { bar.setSilent(false); bar.setDrip(50ms); }, "notReady"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.setUp();
        auto started = std::chrono::steady_clock::now();
        auto outcome = OstrelBarSSO::continueWithBar();
        auto took = std::chrono::steady_clock::now() - started;
        EXPECT_EQ(outcome, Outcome::fallback(row.word));
        // Leaves room for a slow machine above the 400 ms limit, yet is short enough to catch a
        // client that waits for the whole dripped answer.
        EXPECT_LT(took, 2s);
    }
}

TEST_F(SignOnTest, TokenRepliesAreCheckedByTheRules) {
    // Twenty plain letters and digits, a token that is accepted elsewhere, so the "ok false" row
    // can fail through its ok field alone.
    const std::string ok20 = "abcdefghij0123456789";
    // Each refused row breaks one rule, with 512 and 513 letters on the two sides of the length
    // limit. A refusal gives "notReady" unless the bar sends an error word of its own, which is
    // passed on as it is.
    struct Row {
        const char* name;
        std::string reply;
        std::optional<std::string> token;  // the grant's token; absent: a fallback
        std::string word;
    } rows[] = {
        {"a 3-character token", R"({"ok":true,"token":"abc"})", std::nullopt, "notReady"},
        {"512 letters", R"({"ok":true,"token":")" + std::string(512, 'a') + R"("})", std::string(512, 'a'), ""},
        {"513 letters", R"({"ok":true,"token":")" + std::string(513, 'a') + R"("})", std::nullopt, "notReady"},
        {"a full stop", R"({"ok":true,"token":"abcdefghij.123456789"})", std::nullopt, "notReady"},
        {"a non-ASCII letter", R"({"ok":true,"token":"abcdefghij\u00e9123456789"})", std::nullopt, "notReady"},
        {"ok false", R"({"ok":false,"token":")" + ok20 + R"("})", std::nullopt, "notReady"},
        {"the bar's own word", R"({"ok":false,"error":"notAllowed"})", std::nullopt, "notAllowed"},
        {"not JSON", "hello", std::nullopt, "notReady"},
        {"a JSON array", "[1,2]", std::nullopt, "notReady"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The line feed marks the end of the reply.
        bar.setRawReply(row.reply + "\n");
        auto outcome = OstrelBarSSO::continueWithBar();
        if (row.token) {
            ASSERT_TRUE(outcome.isSignedIn());
            EXPECT_EQ(outcome.grant->token, *row.token);
        } else {
            EXPECT_EQ(outcome, Outcome::fallback(row.word));
        }
    }
}

TEST_F(SignOnTest, AGrantFillsItsGapsFromMeAndTheClock) {
    // With no email, name or expires at the top level, the first two are taken from "me" and the
    // expiry becomes the present time plus 72000 s, which is 20 hours.
    bar.setRawReply(R"({"ok":true,"token":"abcdefghij0123456789","me":{"email":"me@example.com","name":"Me"}})");
    auto before = platform::Clock::now();
    auto outcome = OstrelBarSSO::continueWithBar();
    ASSERT_TRUE(outcome.isSignedIn());
    EXPECT_EQ(outcome.grant->email, "me@example.com");
    EXPECT_EQ(outcome.grant->name, "Me");
    // before was read ahead of the call, so the expiry cannot be earlier than before + 72000 s;
    // the 10 s above that allow for the exchange.
    EXPECT_GE(outcome.grant->expires, before + 72000s);
    EXPECT_LT(outcome.grant->expires, before + 72010s);

    // An expiry given by the bar wins over the 20 hours and keeps its half second. Without "me"
    // the email is empty, and the sign-in still counts.
    bar.setRawReply(R"({"ok":true,"token":"abcdefghij0123456789","expires":1800000000.5})");
    outcome = OstrelBarSSO::continueWithBar();
    ASSERT_TRUE(outcome.isSignedIn());
    EXPECT_EQ(outcome.grant->email, "");
    EXPECT_EQ(outcome.grant->expires, platform::fromSecondsSince1970(1800000000.5));
}

TEST_F(SignOnTest, TheReplyIsReadUpToAMillionBytes) {
    // A JSON object padded with spaces to exactly 1,000,000 bytes, no line feed.
    std::string whole = R"({"ok":true,"token":"abcdefghij0123456789")";
    // The text so far is 41 bytes, so 1000000 - 41 - 1 = 999958 spaces and the brace make exactly
    // 1,000,000. The size is read before the append changes it.
    whole += std::string(1000000 - whole.size() - 1, ' ') + "}";
    bar.setRawReply(whole);
    EXPECT_TRUE(OstrelBarSSO::continueWithBar().isSignedIn());
    // Drops the brace and adds a space and a brace, which makes 1,000,001 bytes. The brace is now
    // one byte past the limit, so what was read is not complete JSON.
    bar.setRawReply(whole.substr(0, whole.size() - 1) + " }");
    EXPECT_EQ(OstrelBarSSO::continueWithBar(), Outcome::fallback("notReady")) << "cut before its closing brace";
}

// An account is reported when the bar is signed in and the address holds an @. An empty name turns
// into no name, and shown() then falls back to the address.
TEST_F(SignOnTest, StatusRepliesNeedAnAddressAndDropAnEmptyName) {
    bar.setAccount({true, "no-at-sign", std::string("Ada"), false, "", std::nullopt, std::nullopt});
    EXPECT_EQ(OstrelBarSSO::barAccount(), std::nullopt);
    bar.setAccount({true, "ada@example.com", std::string(""), true, "", std::nullopt, std::nullopt});
    auto account = OstrelBarSSO::barAccount();
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->name, std::nullopt);
    EXPECT_EQ(account->shown(), "ada@example.com");
    EXPECT_TRUE(account->silent);
    bar.setAccount({false, "ada@example.com", std::nullopt, false, "", std::nullopt, std::nullopt});
    EXPECT_EQ(OstrelBarSSO::barAccount(), std::nullopt);
}

TEST_F(SignOnTest, OnlyBarTokensCloseToExpiryAreRenewed) {
    OstrelBarSSO::start("zoru", hooks(), inputs(), false);
    // A bar token is due when fewer than 7200 s remain, so 7199 renews and 7200 does not. A
    // missing token or a missing expiry is due as well, while a browser token is left alone even
    // when it has run out.
    struct Row {
        const char* name;
        std::optional<std::string> token;
        bool fromBar;
        std::optional<platform::TimePoint> expires;
        bool renew;
    } rows[] = {
        {"no token", std::nullopt, false, std::nullopt, true},
        {"a browser token", std::string("t"), false, now, false},
        {"a bar token without expiry", std::string("t"), true, std::nullopt, true},
        {"expiring in 7199 s", std::string("t"), true, now + 7199s, true},
        {"expiring in 7200 s", std::string("t"), true, now + 7200s, false},
        {"already expired", std::string("t"), true, now - 1s, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The client reads the record through its hooks at each call, so a row takes effect
        // without a restart.
        stored.token = row.token;
        stored.fromBar = row.fromBar;
        stored.expires = row.expires;
        EXPECT_EQ(OstrelBarSSO::needsRenewal(now), row.renew);
    }
}

TEST_F(SignOnTest, ARenewalTheBarRefusesForgetsOnlyItsOwnToken) {
    OstrelBarSSO::start("zoru", hooks(), inputs(), false);
    // A bar without a signed-in account answers a token request with "signedOut". The stored token
    // has no expiry, so the renewal is due and does reach the bar.
    bar.setAccount({false, "", std::nullopt, false, "", std::nullopt, std::nullopt});
    stored.token = "bar-token";
    stored.fromBar = true;
    EXPECT_EQ(OstrelBarSSO::renewIfNeeded(now), Outcome::fallback("signedOut"));
    EXPECT_EQ(stored.forgotten, 1);

    // A browser token is never renewed: no request, nothing forgotten.
    stored.token = "browser-token";
    stored.fromBar = false;
    // Counted beforehand, because the refused renewal above has already left a request in the
    // list.
    auto asked = bar.requests().size();
    EXPECT_EQ(OstrelBarSSO::renewIfNeeded(now), std::nullopt);
    EXPECT_EQ(bar.requests().size(), asked);
    EXPECT_EQ(stored.forgotten, 1);
}

TEST_F(SignOnTest, AfterSigningOutOnlyTheUsersOwnContinueSignsInAgain) {
    OstrelBarSSO::start("zoru", hooks(), inputs(), false);
    EXPECT_TRUE(bar.requests().empty()) << "start without listening asks nothing";
    OstrelBarSSO::signedOutOfThisApp();
    // There is no token, which would normally make a renewal due; the opt-out alone holds it back.
    EXPECT_EQ(OstrelBarSSO::renewIfNeeded(now), std::nullopt);
    EXPECT_TRUE(bar.requests().empty());
    // Continuing is the user's own act, so it is let through and clears the opt-out, after which
    // renewals are allowed again.
    EXPECT_TRUE(OstrelBarSSO::continueWithBar().isSignedIn());
    EXPECT_FALSE(OstrelBarSSO::isOptedOut());
    stored.expires = now;  // due again
    EXPECT_TRUE(OstrelBarSSO::renewIfNeeded(now).has_value());
    // A renewal asks without interaction, unlike continueWithBar, which sends true.
    EXPECT_EQ(bar.requests().back()["interactive"], false);
}

TEST_F(SignOnTest, AnOlderReplyNeverOverwritesANewerToken) {
    OstrelBarSSO::start("zoru", hooks(), inputs(), false);
    // The first request is answered last.
    bar.setTokenDelays({600ms, 0ms});
    bar.setTokens({"older-token-0123456789", "newer-token-0123456789"});
    // Runs on a thread of its own, and the loop below waits until its request has arrived. That
    // fixes the order: this request gets the older token and the 600 ms delay.
    auto first = std::async(std::launch::async, [] { return OstrelBarSSO::continueWithBar(); });
    while (bar.requests().empty()) std::this_thread::sleep_for(5ms);
    auto second = OstrelBarSSO::continueWithBar();
    auto firstOutcome = first.get();
    EXPECT_EQ(second.grant->token, "newer-token-0123456789");
    // Each caller gets the token from its own reply, but the late one is not kept: order goes by
    // when a request was made, not by when its answer came.
    EXPECT_EQ(firstOutcome.grant->token, "older-token-0123456789");
    EXPECT_EQ(stored.token, "newer-token-0123456789");
    EXPECT_EQ(stored.kept, std::vector<std::string>{"newer-token-0123456789"});
}

TEST_F(SignOnTest, OnlyTheBarsOwnBusNameCanSignTheAppOut) {
    if (!bar.ownBusName()) GTEST_SKIP() << "no session bus";
    stored.token = "bar-token";
    stored.fromBar = true;
    // 100000 s is far above the 7200 s limit, so the renewal at the start is not due and cannot
    // change the record before the signals arrive.
    stored.expires = platform::Clock::now() + 100000s;
    OstrelBarSSO::start("zoru", hooks(), inputs(), true);
    std::this_thread::sleep_for(200ms);  // the listener subscribes
    ASSERT_TRUE(BarEmulator::postAsStranger(OstrelBarSSO::signedOutNote));
    // Nothing should happen, and that cannot be polled for, so the test allows a fixed time in
    // which a wrong sign-out would show.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(stored.forgotten, 0) << "a copy of the signal from another program";
    ASSERT_TRUE(bar.post(OstrelBarSSO::signedOutNote));
    for (int i = 0; i < 200 && stored.forgotten == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(stored.forgotten, 1);
}

TEST_F(SignOnTest, ARenewalThatFellDueWhileTheComputerSleptHappensAtWake) {
    // A bar token with three hours left: not due when the app starts.
    std::mutex clockMutex;
    // Read by the client through renewals.now, possibly on its own thread, so each access takes
    // clockMutex.
    platform::TimePoint wall = now;
    stored.token = "bar-token";
    stored.fromBar = true;
    // Three hours are 10800 s, above the 7200 s limit. After the two hours of sleep 3600 s are
    // left, and the renewal is due.
    stored.expires = now + 3h;
    std::mutex wakeMutex;
    std::function<void()> wake;
    OstrelBarSSO::Renewals renewals;
    renewals.now = [&] { std::lock_guard g(clockMutex); return wall; };
    // Keeps the client's callback so the test can play the computer waking. The returned pointer
    // is empty because there is no real watch to release.
    renewals.watchWake = [&](std::function<void()> onWake) {
        std::lock_guard g(wakeMutex);
        wake = std::move(onWake);
        return std::shared_ptr<void>();
    };
    OstrelBarSSO::start("zoru", hooks(), inputs(), true, renewals);
    std::this_thread::sleep_for(300ms);  // the first check, which asks nothing
    EXPECT_TRUE(bar.requests().empty());

    // Two hours asleep: the wall clock moved on, the app's awake-time timers did not.
    { std::lock_guard g(clockMutex); wall = now + 2h; }
    // Copied under the lock and called after it is released, so the client's work does not run
    // with wakeMutex held.
    std::function<void()> resumed;
    { std::lock_guard g(wakeMutex); resumed = wake; }
    ASSERT_TRUE(resumed) << "the client does not listen for the computer waking";
    resumed();
    for (int i = 0; i < 500 && bar.requests().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(bar.requests().size(), 1u);
    EXPECT_EQ(bar.requests().back()["interactive"], false);
    // The emulator lists a request before the client has kept the reply, so this waits up to 5 s
    // more for the token itself.
    for (int i = 0; i < 500; ++i) {
        { std::lock_guard g(stored.mutex); if (!stored.kept.empty()) break; }
        std::this_thread::sleep_for(10ms);
    }
    // The lambdas refer to locals of this test, which are gone before the fixture's destructor
    // could stop the client. Stopping also comes before the lock below, since a hook waiting for
    // stored.mutex could hold up the stop.
    OstrelBarSSO::stop();  // its clock is this test's own
    std::lock_guard g(stored.mutex);
    EXPECT_EQ(stored.kept.size(), 1u) << "the renewed token replaces the one that was running out";
}

TEST_F(SignOnTest, WithNoTriggerTheTimerAloneRenewsEachPeriod) {
    stored.token = "bar-token";
    stored.fromBar = true;
    stored.expires = now;
    // Every token the bar hands out is due again at once.
    auto account = bar.account();
    // Grants carry this expiry, equal to the fixed clock, so 0 s remain after each renewal and the
    // next period finds the token due again.
    account.expires = platform::secondsSince1970(now);
    bar.setAccount(account);
    OstrelBarSSO::Renewals renewals;
    // Captures the fixture and no local, so the destructor's stop comes early enough here.
    renewals.now = [this] { return now; };
    renewals.watchWake = [](std::function<void()>) { return std::shared_ptr<void>(); };
    renewals.every = 150ms;
    OstrelBarSSO::start("zoru", hooks(), inputs(), true, renewals);
    // Requests are expected at about 0, 150 and 300 ms; the 5 s limit is there for a slow machine.
    for (int i = 0; i < 500 && bar.requests().size() < 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_GE(bar.requests().size(), 3u) << "the start's renewal and two periods";
}

}  // namespace
