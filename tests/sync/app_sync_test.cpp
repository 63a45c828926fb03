// The app's running sync as two installs of the app see it: each computer has
// its own home, preferences file, space history and vault connection, and
// both reach one vault service emulator over loopback.

#include "sync/AppSync.h"

#include "cleanup/SpaceHistory.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "platform/Defaults.h"
#include "platform/Environment.h"
#include "platform/Notifications.h"
#include "sync/AppSyncLocal.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"
#include "testing/VaultAppGrant.h"
#include "testing/VaultServiceEmulator.h"
#include "vault/VaultConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using testing_support::TempDir;

// What the shell posts when someone signs in or out.
constexpr const char* accountNote = "testAccountChanged";

// One install of the app. Its stores are the installed services' only while
// the computer is entered, as they would be in its own process.
class Computer {
public:
    TempDir home{"oz-home-"};
    platform::Defaults defaults{"com.ostrel.zoru", home.path() + "/.config/ostrel"};

private:
    // First, so that sync goes before the stores it reads.
    std::shared_ptr<MemoryGrantStore> store_ = std::make_shared<MemoryGrantStore>();
    ZoruSync::LocalAppSyncState app_{defaults};
    std::string email_;
    std::optional<std::string> device_;
    std::mutex postedLock_;
    std::vector<std::function<void()>> posted_;

public:
    Computer(const nlohmann::json& grant, std::string email = {}) : email_(std::move(email)) {
        store_->saved["zoru"] = grant.dump();
        vault = std::make_unique<VaultDestination>("zoru", "ostrel-code", store_);
        ZoruSync::AppSync::Host host;
        host.accountEmail = [this]() -> std::optional<std::string> {
            if (email_.empty()) return std::nullopt;
            return email_;
        };
        host.loadDevice = [this]() -> std::optional<std::string> { return device_; };
        host.saveDevice = [this](const std::string& id) { device_ = id; };
        host.onChanged = [this] { ++notes; };
        host.accountChanged = accountNote;
        // The test's thread is the main thread; work posted to it runs in
        // runPosted().
        host.onMainThread = [this, main = std::this_thread::get_id()] {
            ++hostAsked;
            return std::this_thread::get_id() == main;
        };
        host.post = [this](std::function<void()> work) {
            std::lock_guard guard(postedLock_);
            posted_.push_back(std::move(work));
        };
        sync = std::make_unique<ZoruSync::AppSync>(app_, defaults, home.path(), std::move(host));
    }

    struct Here {
        explicit Here(Computer& c)
            : environment(platform::Environment::sandboxed(c.home.path())), defaults(c.defaults) {}
        platform::ScopedEnvironment environment;
        testing_support::ScopedDefaults defaults;
    };
    // This computer's stores while the result lives.
    std::unique_ptr<Here> enter() { return std::make_unique<Here>(*this); }

    // Starts sync; no pass runs on a timer during the test.
    std::shared_ptr<SyncEngine> start() {
        auto here = enter();
        auto engine = sync->start(vault.get());
        if (engine) engine->debounce = 3600;
        return engine;
    }
    void syncNow() {
        auto here = enter();
        sync->syncTask()();
    }
    const std::optional<std::string>& device() const { return device_; }
    // Someone signs in (an e-mail) or out (empty) while the app runs.
    void signIn(std::string email) {
        email_ = std::move(email);
        platform::NotificationCenter::shared().post(accountNote);
    }
    std::size_t waiting() {
        std::lock_guard guard(postedLock_);
        return posted_.size();
    }
    void runPosted() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard guard(postedLock_);
            work.swap(posted_);
        }
        for (auto& w : work) w();
    }

    std::unique_ptr<VaultDestination> vault;
    std::unique_ptr<ZoruSync::AppSync> sync;
    int notes = 0;
    std::atomic<int> hostAsked{0};
};

class AppSyncTest : public ::testing::Test {
protected:
    AppSyncTest() { grant["token"] = "emulator-token"; }
    testing_support::VaultServiceEmulator service;
    nlohmann::json grant = testing_support::vaultGrant("nonce", "zoru", service.baseURL());
    L::ScopedLanguageForTesting english{false};
};

TEST_F(AppSyncTest, TwoInstallsKeepSettingsFoldersHistoryAndCountersEqualBothWays) {
    Computer one(grant), two(grant);
    ASSERT_TRUE(one.start());
    ASSERT_TRUE(two.start());
    ASSERT_TRUE(one.device() && two.device());
    EXPECT_NE(*one.device(), *two.device()) << "each install makes and keeps its own device id";

    const std::string codeOne = one.home.mkdir("code"), codeTwo = two.home.mkdir("code");
    {
        auto here = one.enter();
        Preferences::setShowsInMenuBar(one.defaults, false);
        one.defaults.set("appearance", std::string("dark"));
        one.defaults.set(ZoruSync::LocalAppSyncState::foldersKey, std::vector<std::string>{codeOne});
        SpaceHistory::replace({{"2026-12-01", 900}});
        AppDefaults::noteFreed(one.defaults, 100, one.sync->notes());
    }
    one.syncNow();
    two.syncNow();
    {
        auto here = two.enter();
        EXPECT_FALSE(Preferences::showsInMenuBar(two.defaults));
        EXPECT_EQ(two.defaults.string("appearance"), "dark");
        EXPECT_EQ(two.defaults.stringArray(ZoruSync::LocalAppSyncState::foldersKey),
                  std::vector<std::string>{codeTwo})
            << "a synced folder lands in this computer's own home";
        EXPECT_EQ(SpaceHistory::load(), (std::vector<SpaceHistory::Point>{{"2026-12-01", 900}}));
        EXPECT_EQ(AppDefaults::freed(two.defaults), 0) << "another computer's bytes never count as this one's";
        EXPECT_EQ(two.sync->freedEverywhere(), 100);

        Preferences::setChecksWeekly(two.defaults, false);
        AppDefaults::noteFreed(two.defaults, 7, two.sync->notes());
    }
    two.syncNow();
    one.syncNow();
    {
        auto here = one.enter();
        EXPECT_FALSE(Preferences::checksWeekly(one.defaults));
        EXPECT_FALSE(Preferences::showsInMenuBar(one.defaults));
        EXPECT_EQ(AppDefaults::freed(one.defaults), 100);
        EXPECT_EQ(one.sync->freedEverywhere(), 107);
    }
    one.syncNow();
    EXPECT_EQ(one.sync->line(), "Up to date") << "with nothing changed, a pass sends and applies nothing";
    EXPECT_GT(one.notes, 0);
}

TEST_F(AppSyncTest, TheRestoreOfferComesOnceOnANewInstallAndLosesNothingWhenDeclined) {
    Computer old(grant);
    old.home.mkdir("code");
    ASSERT_TRUE(old.start());
    {
        auto here = old.enter();
        Preferences::setShowsInMenuBar(old.defaults, false);
        old.defaults.set(ZoruSync::LocalAppSyncState::foldersKey,
                                    std::vector<std::string>{old.home.path() + "/code"});
    }
    old.syncNow();

    Computer fresh(grant);
    ASSERT_TRUE(fresh.start());
    auto task = fresh.sync->offerTask();
    ASSERT_TRUE(task);
    std::optional<ZoruSync::AppSync::Offer> offer;
    {
        auto here = fresh.enter();
        offer = task();
    }
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->summary.folders, 1);
    EXPECT_EQ(offer->summary.missingFolders, std::vector<std::string>{"~/code"});
    EXPECT_FALSE(fresh.sync->hasOfferedRestore()) << "only an answer sets the mark";

    // "Not now": the answer is kept, and the next pass merges rather than
    // replacing what only the vault held.
    fresh.sync->setOfferedRestore();
    EXPECT_FALSE(fresh.sync->offerTask());
    fresh.syncNow();
    old.syncNow();
    auto here = old.enter();
    EXPECT_FALSE(Preferences::showsInMenuBar(old.defaults));
    EXPECT_EQ(old.defaults.stringArray(ZoruSync::LocalAppSyncState::foldersKey),
              std::vector<std::string>{old.home.path() + "/code"});
}

TEST_F(AppSyncTest, AnEmptyVaultIsAnsweredAtOnceAndAFailedFetchIsAskedAgain) {
    Computer first(grant);
    ASSERT_TRUE(first.start());
    {
        auto here = first.enter();
        auto task = first.sync->offerTask();
        ASSERT_TRUE(task);
        EXPECT_FALSE(task());
    }
    EXPECT_TRUE(first.sync->hasOfferedRestore()) << "nothing to offer counts as answered";
    EXPECT_FALSE(first.sync->offerTask());

    auto refused = grant;
    refused["token"] = "no-longer-valid";
    Computer offline(refused);
    ASSERT_TRUE(offline.start());
    {
        auto here = offline.enter();
        auto task = offline.sync->offerTask();
        ASSERT_TRUE(task);
        EXPECT_FALSE(task());
    }
    EXPECT_FALSE(offline.sync->hasOfferedRestore()) << "a fetch that failed is tried again later";
    EXPECT_TRUE(offline.sync->offerTask());
}

TEST_F(AppSyncTest, RestoreAppliesTheVaultsDocumentsAndFailsWithoutAnEngine) {
    Computer old(grant);
    ASSERT_TRUE(old.start());
    {
        auto here = old.enter();
        Preferences::setChecksWeekly(old.defaults, false);
        SpaceHistory::replace({{"2026-12-02", 40}});
    }
    old.syncNow();

    Computer fresh(grant);
    ASSERT_TRUE(fresh.start());
    auto here = fresh.enter();
    auto offer = fresh.sync->offerTask()();
    ASSERT_TRUE(offer);
    auto applied = fresh.sync->restore(offer->all);
    ASSERT_TRUE(applied.ok()) << applied.error().message;
    EXPECT_GT(*applied, 0);
    EXPECT_FALSE(Preferences::checksWeekly(fresh.defaults));
    EXPECT_EQ(SpaceHistory::load(), (std::vector<SpaceHistory::Point>{{"2026-12-02", 40}}));

    fresh.sync->revoked();
    EXPECT_FALSE(fresh.sync->restore(offer->all).ok()) << "no engine: a failure, never zero things restored";
}

TEST_F(AppSyncTest, TheStatusLineFollowsTheConnectionAndTheAccount) {
    Computer none(grant);
    none.vault.reset();
    EXPECT_FALSE(none.start());
    EXPECT_EQ(none.sync->line(), "Ostrel Vault isn't on this computer.");

    grant["email"] = "me@example.com";
    Computer other(grant, "someone@example.com");
    ASSERT_TRUE(other.start());
    EXPECT_TRUE(other.sync->isPaused());
    EXPECT_EQ(other.sync->line(), "Your Ostrel account is someone@example.com but your Vault is me@example.com.");

    // A grant the service refuses (401) is given up once the pass is over:
    // the computer asks to be connected again and stops syncing.
    auto refused = grant;
    refused["token"] = "no-longer-valid";
    refused.erase("email");
    Computer revoked(refused);
    ASSERT_TRUE(revoked.start());
    revoked.syncNow();
    EXPECT_TRUE(revoked.sync->isConnected()) << "not inside the engine's own pass";
    revoked.runPosted();
    EXPECT_FALSE(revoked.vault->isConnected());
    EXPECT_FALSE(revoked.sync->isConnected());
    EXPECT_EQ(revoked.sync->line(), "Connect Ostrel Vault to keep this on your other computers.");
    EXPECT_FALSE(revoked.sync->offerTask()) << "no engine runs any more";
}

// Sync follows the account while the app runs, not only at the next start:
// the news arrives from the signing-in thread and is decided on the main one.
TEST_F(AppSyncTest, SigningInAsSomeoneElsePausesAndSigningOutLiftsThePause) {
    grant["email"] = "me@example.com";
    const std::string mismatch = "Your Ostrel account is someone@example.com but your Vault is me@example.com.";
    struct Case {
        const char* name;
        std::string before, after;
        bool pausedBefore, pausedAfter;
        std::string line;
    } cases[] = {
        {"signing in as someone else", "me@example.com", "someone@example.com", false, true, mismatch},
        {"signing out", "someone@example.com", "", true, false, "Up to date"},
        {"signing in as the vault's owner", "someone@example.com", "me@example.com", true, false, "Up to date"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Computer one(grant, row.before);
        ASSERT_TRUE(one.start());
        ASSERT_EQ(one.sync->isPaused(), row.pausedBefore);

        std::thread([&] { one.signIn(row.after); }).join();
        EXPECT_EQ(one.sync->isPaused(), row.pausedBefore) << "decided on the main thread, not the poster's";
        const int notes = one.notes;
        one.runPosted();
        EXPECT_EQ(one.sync->isPaused(), row.pausedAfter);
        EXPECT_EQ(one.sync->line(), row.line);
        EXPECT_GT(one.notes, notes) << "the settings window hears of it";
    }
}

// At quit the app waits for its workers; a pass on a worker that waits for
// the main thread must give up rather than hold the quit for ever.
TEST_F(AppSyncTest, ClosingReleasesAPassWaitingForTheMainThread) {
    Computer one(grant);
    ASSERT_TRUE(one.start());
    std::thread worker(one.sync->syncTask());
    while (one.waiting() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    one.sync->close();
    const int askedAtClose = one.hostAsked;
    worker.join();
    one.runPosted();  // the read asked for never runs after the close
    EXPECT_FALSE(one.sync->offerTask()) << "a closed sync runs no engine";
    // The rest of the pass may outlive the app's main loop, so it must not
    // reach the host at all.
    EXPECT_EQ(one.hostAsked, askedAtClose);
}

// The window holds its notes for sync as long as it lives, which may be
// longer than the sync: once that is closed and gone they do nothing.
TEST_F(AppSyncTest, NotesKeptPastTheSyncDoNothing) {
    Computer one(grant);
    const ZoruSync::Notes notes = one.sync->notes();
    notes.changed();  // before any start: no engine to tell
    ASSERT_TRUE(one.start());
    const std::string code = one.home.mkdir("code");
    {
        auto here = one.enter();
        notes.changed();
        notes.noteProjects({code});
    }
    one.sync->close();
    one.sync.reset();
    notes.changed();
    notes.noteProjects({code});
}

}  // namespace
