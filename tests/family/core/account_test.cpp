// The account: the browser sign-in through the emulated web service and its
// callback, the token's age, hand-overs from the bar, sign-out, and a store
// that fails or is used from two threads at once.

#include "family/core/Account.h"
#include "family/core/BarLink.h"
#include "platform/Notifications.h"
#include "testing/AccountWebEmulator.h"
#include "tests/family/FamilyDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using family::OstrelAccount;
using family::OstrelBarLink;
using testing_support::AccountWebEmulator;
using namespace std::chrono_literals;

namespace {

class AccountTest : public ::testing::Test {
protected:
    // The web site is the emulator, the browser a list, the bar the test's suite.
    OstrelAccount::Inputs inputs() {
        return {stores.secrets(), [this] { return web.address(); },
                [this](const std::string& url) { opened.push_back(url); }, stores.link()};
    }

    // Signs in the way a user does: the app opens the page, the page calls back.
    bool signInThroughTheBrowser(platform::TimePoint at, platform::TimePoint callbackAt) {
        account.signIn(at);
        if (opened.empty()) return false;
        auto callback = web.callbackFor(opened.back());
        return callback && account.handle(*callback, callbackAt);
    }
    std::string stateOf(const std::string& page) { return page.substr(page.rfind("state=") + 6); }
    // A code of this account's, from the sign-in page it opens.
    std::string newCode() {
        account.signIn(t0);
        return opened.empty() ? std::string() : stateOf(opened.back());
    }

    family_test::ScopedFamilyStores stores;
    OstrelAccount account{inputs()};
    AccountWebEmulator web;
    std::vector<std::string> opened;
    const platform::TimePoint t0 = platform::fromSecondsSince1970(1'800'000'000);
};

TEST_F(AccountTest, TheSignInLinkNamesAppReturnAndStateInOrder) {
    EXPECT_EQ(account.signInLink("CODE"),
              web.address() + "/account?app=zoru&return=ostrel-code%3A%2F%2Fsigned-in&state=CODE");
    const OstrelAccount plain({stores.secrets(), [] { return std::string("http://example.com"); }, {}, {}});
    EXPECT_EQ(plain.signInLink("CODE"), std::nullopt) << "plain http leaves this computer";
    EXPECT_EQ(OstrelAccount(stores.secrets()).signInLink("CODE"),
              "https://ostrel.com/account?app=zoru&return=ostrel-code%3A%2F%2Fsigned-in&state=CODE")
        << "without a web site handed in, the built-in one";
}

TEST_F(AccountTest, ABrowserSignInStoresTheTokenAndSharesTheEmail) {
    web.setSignIn("web-token-0123456789abcdef", "Grace@Example.com");
    int changes = 0;
    auto observer = platform::NotificationCenter::shared().observe(OstrelAccount::changed,
                                                                    [&](const platform::Notification&) { ++changes; });
    ASSERT_TRUE(signInThroughTheBrowser(t0, t0 + 10s));
    platform::NotificationCenter::shared().remove(observer);
    EXPECT_EQ(account.token(t0 + 10s), "web-token-0123456789abcdef");
    EXPECT_EQ(account.email(t0 + 10s), "Grace@Example.com");
    EXPECT_EQ(account.source(), std::nullopt);
    EXPECT_EQ(stores.shared().string(OstrelBarLink::accountKey), "grace@example.com");
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(web.requests().size(), 1u);
    EXPECT_EQ(web.requests()[0].query.at("return"), "ostrel-code://signed-in");
}

TEST_F(AccountTest, ACallbackIsTakenOnceAndOnlyWithin600Seconds) {
    ASSERT_TRUE(signInThroughTheBrowser(t0, t0 + 599s));
    auto callback = *web.callbackFor(opened.back());
    EXPECT_FALSE(account.handle(callback, t0 + 599s)) << "the same callback again";
    account.forget();
    EXPECT_FALSE(signInThroughTheBrowser(t0, t0 + 600s));
    EXPECT_FALSE(account.isSignedIn(t0 + 600s));
}

// The app opens the page through one copy of the account and takes the
// callback through another; a fresh account knows none of the codes.
TEST_F(AccountTest, ACodeCountsForCopiesOfTheAccountAndNoOther) {
    web.setSignIn("copy-token-0123456789", "ada@example.com");
    const OstrelAccount copy = account;
    copy.signIn(t0);
    ASSERT_FALSE(opened.empty());
    const auto callback = web.callbackFor(opened.back());
    ASSERT_TRUE(callback);
    OstrelAccount other(platform::SecretStore::memory());
    EXPECT_FALSE(other.handle(*callback, t0));
    EXPECT_TRUE(account.handle(*callback, t0));
}

TEST_F(AccountTest, CallbacksThatAreRefused) {
    struct Row {
        const char* name;
        std::string query;  // after "state=<code>"
        std::string prefix = "ostrel-code://signed-in";
    } rows[] = {
        {"no token", ""},
        {"an empty token", "&token="},
        {"a token with a line break for a header", "&token=abcdefghij0123456789%0D%0AX-Evil%3A%201"},
        {"a token too short", "&token=abc"},
        {"a token with a space", "&token=abcdefghij%200123456789"},
        {"a foreign host", "&token=abcdefghij0123456789", "ostrel-code://other"},
        {"a foreign scheme", "&token=abcdefghij0123456789", "https://signed-in"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto code = newCode();
        EXPECT_FALSE(account.handle(row.prefix + "?state=" + code + row.query, t0));
        EXPECT_FALSE(account.isSignedIn(t0));
    }
    // A corrected callback with a state already spent is refused too.
    auto code = newCode();
    EXPECT_FALSE(account.handle("ostrel-code://signed-in?state=" + code, t0));
    EXPECT_FALSE(account.handle("ostrel-code://signed-in?state=" + code + "&token=abcdefghij0123456789", t0));
}

TEST_F(AccountTest, ASignInWithoutAnEmailClearsTheOldSharedOne) {
    web.setSignIn("first-token-0123456789", "old@example.com");
    ASSERT_TRUE(signInThroughTheBrowser(t0, t0));
    web.setSignIn("second-token-0123456789", std::nullopt);
    ASSERT_TRUE(signInThroughTheBrowser(t0, t0));
    EXPECT_EQ(account.email(t0), "");
    EXPECT_EQ(stores.shared().string(OstrelBarLink::accountKey), std::nullopt)
        << "the bar must not show the old account beside the new sign-in";
}

TEST_F(AccountTest, ATokenCountsFor60Days) {
    ASSERT_TRUE(signInThroughTheBrowser(t0, t0));
    EXPECT_TRUE(account.isSignedIn(t0 + 5'184'000s));
    EXPECT_FALSE(account.isSignedIn(t0 + 5'184'001s));
    EXPECT_EQ(account.email(t0 + 5'184'001s), std::nullopt);
    (void)stores.secrets()->remove(OstrelAccount::service, "since");
    EXPECT_TRUE(account.isSignedIn(t0 + 5'184'001s * 10)) << "no date: never ages";
}

TEST_F(AccountTest, AHandOverFromTheBarIsMarkedAndABrowserSignInReplacesIt) {
    family::OstrelBarSSO::Grant grant{"bar-token-0123456789", t0 + 3600s, "ada@example.com", std::nullopt};
    ASSERT_TRUE(account.keepFromBar(grant, t0).ok());
    auto hooks = account.barHooks();
    EXPECT_TRUE(hooks.fromBar());
    EXPECT_EQ(hooks.expires(), platform::fromSecondsSince1970(platform::secondsSince1970(t0 + 3600s)));
    ASSERT_TRUE(signInThroughTheBrowser(t0, t0));
    EXPECT_FALSE(hooks.fromBar());
    EXPECT_EQ(hooks.expires(), std::nullopt);
}

TEST_F(AccountTest, SignOutTellsTheServiceAndKeepsOtherSettings) {
    family::OstrelBarSSO::start("zoru", account.barHooks(), {stores.standardStore(), {}, {}}, false);
    ASSERT_TRUE(account.setSetting("syncDevice", "device-1").ok());
    ASSERT_TRUE(signInThroughTheBrowser(t0, platform::Clock::now()));
    account.signOut(platform::Clock::now());
    auto seen = web.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].method, "POST");
    EXPECT_EQ(seen[1].query.at("action"), "logout");
    EXPECT_EQ(seen[1].authorization, "Bearer web-token-0123456789abcdef");
    EXPECT_EQ(seen[1].contentType, "application/json");
    EXPECT_EQ(seen[1].body, "{}");
    EXPECT_FALSE(account.isSignedIn(platform::Clock::now()));
    EXPECT_EQ(account.setting("syncDevice"), "device-1");
    EXPECT_TRUE(stores.standard().boolean("sso.optOut.zoru"));

    // Signed out already: nothing is sent, the opt-out stays.
    account.signOut(platform::Clock::now());
    EXPECT_EQ(web.requests().size(), 2u);
}

// Signing out is this computer's own decision: the token is forgotten at
// once, whether the service answers, never answers or never stops answering,
// and an answer that never ends is read no further than any other.
TEST_F(AccountTest, SignOutForgetsTheTokenWhateverTheServiceDoes) {
    for (const auto answer : {AccountWebEmulator::Answer::held, AccountWebEmulator::Answer::endless}) {
        SCOPED_TRACE(answer == AccountWebEmulator::Answer::held ? "no answer" : "an endless answer");
        ASSERT_TRUE(signInThroughTheBrowser(t0, platform::Clock::now()));
        web.setAnswer(answer);
        std::atomic<bool> done{false};
        std::thread signingOut([&] {
            account.signOut(platform::Clock::now());
            done = true;
        });
        const auto started = std::chrono::steady_clock::now();
        while (account.isSignedIn(platform::Clock::now()) && std::chrono::steady_clock::now() - started < 5s)
            std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(account.isSignedIn(platform::Clock::now())) << "the token was kept while the service took its time";
        if (answer == AccountWebEmulator::Answer::endless) {
            while (!done && std::chrono::steady_clock::now() - started < 20s) std::this_thread::sleep_for(10ms);
            EXPECT_TRUE(done);
            EXPECT_LT(web.endlessBytesSent(), 16u << 20) << "the endless answer was read on and on";
        }
        web.release();
        signingOut.join();
        web.setAnswer(AccountWebEmulator::Answer::plain);
    }
}

TEST_F(AccountTest, AnAccountReadsAndWritesOnlyTheStoreItWasHanded) {
    ASSERT_TRUE(signInThroughTheBrowser(t0, t0));
    const OstrelAccount elsewhere(platform::SecretStore::memory());
    EXPECT_FALSE(elsewhere.isSignedIn(t0));
    ASSERT_TRUE(elsewhere.setSetting("syncDevice", "other").ok());
    EXPECT_EQ(account.setting("syncDevice"), std::nullopt);
    // A copy shares the store: hooks made from it see the same sign-in.
    const OstrelAccount copy = account;
    EXPECT_EQ(copy.token(t0), account.token(t0));
    EXPECT_TRUE(copy.barHooks().token().has_value());
}

// A store whose writes fail, and which notices when two threads are in it.
class TroubledStore : public platform::SecretStore {
public:
    explicit TroubledStore(std::shared_ptr<platform::SecretStore> inner) : inner_(std::move(inner)) {}
    platform::Result<std::optional<std::string>> load(const std::string& s, const std::string& a) override {
        Inside inside(*this);
        return inner_->load(s, a);
    }
    platform::Status save(const std::string& s, const std::string& a, const std::string& v) override {
        Inside inside(*this);
        if (failSaves) return platform::fail("The keyring is locked.");
        return inner_->save(s, a, v);
    }
    platform::Status remove(const std::string& s, const std::string& a) override {
        Inside inside(*this);
        return inner_->remove(s, a);
    }
    std::atomic<bool> failSaves{false};
    std::atomic<bool> overlapped{false};

private:
    struct Inside {
        explicit Inside(TroubledStore& store) : store(store) {
            if (store.inside_.fetch_add(1) > 0) store.overlapped = true;
            std::this_thread::yield();
        }
        ~Inside() { store.inside_.fetch_sub(1); }
        TroubledStore& store;
    };
    std::shared_ptr<platform::SecretStore> inner_;
    std::atomic<int> inside_{0};
};

TEST_F(AccountTest, AFailedWriteIsReportedAndLeavesNoHalfAccount) {
    auto troubled = std::make_shared<TroubledStore>(stores.secrets());
    account = OstrelAccount(troubled);
    troubled->failSaves = true;
    EXPECT_FALSE(signInThroughTheBrowser(t0, t0));
    family::OstrelBarSSO::Grant grant{"bar-token-0123456789", t0, "ada@example.com", std::nullopt};
    auto kept = account.keepFromBar(grant, t0);
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().message, "The keyring is locked.");
    EXPECT_FALSE(account.setSetting("syncDevice", "x").ok());
    EXPECT_FALSE(account.isSignedIn(t0));
}

TEST_F(AccountTest, ForgettingOnAnotherThreadNeverInterleavesWithAHandOver) {
    auto troubled = std::make_shared<TroubledStore>(stores.secrets());
    account = OstrelAccount(troubled);
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done) account.forget();
    });
    for (int i = 0; i < 300; ++i) {
        family::OstrelBarSSO::Grant grant{"bar-token-0123456789", t0, "ada@example.com", std::nullopt};
        (void)account.keepFromBar(grant, t0);
        (void)account.email(t0);
    }
    done = true;
    other.join();
    EXPECT_FALSE(troubled->overlapped);
}

}  // namespace
