// What the composition root connects, seen from outside it: the window's
// work reaches the menu-bar app's report, the window's scans reach settings
// sync, and signing in as someone else pauses settings sync at once. Each
// would go quiet, with every other test passing, were its one line in the
// root left out.

#include "app/AppRoot.h"

#include "family/core/Account.h"
#include "language/L.h"
#include "platform/Notifications.h"
#include "sync/AppSync.h"
#include "testing/TempDir.h"
#include "testing/VaultAppGrant.h"
#include "testing/VaultServiceEmulator.h"
#include "ui/window/MainWindowController.h"
#include "vault/VaultConnection.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 60'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct Report {
    shell::BarState state;
    std::optional<std::string> text;
};

TEST(CompositionRoot, TheWindowsScanReachesTheMenuBarAppsReport) {
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english(false);
    std::vector<Report> reports;
    shell::ShellServices services;
    services.reportToBar = [&reports](shell::BarState state, std::optional<std::string> text, std::optional<double>) {
        reports.push_back({state, std::move(text)});
    };
    AppRoot root(shell::LaunchFlags::parse({"ostrel-zoru"}), std::move(services), platform::inPlace(), nullptr);
    root.start();
    ASSERT_NE(root.main(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !root.main()->scan().isScanning(); }));
    // The window's own words while it looked, then idle once it is done.
    const bool workedAloud = std::any_of(reports.begin(), reports.end(), [](const Report& r) {
        return r.state == shell::BarState::working && r.text && !r.text->empty();
    });
    EXPECT_TRUE(workedAloud) << reports.size() << " reports";
    ASSERT_TRUE(waitFor([&] { return !reports.empty() && reports.back().state == shell::BarState::idle; }, 10'000));
}

TEST(CompositionRoot, SigningInAsSomeoneElsePausesSettingsSyncAtOnce) {
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english(false);
    testing_support::VaultServiceEmulator service;
    auto grant = testing_support::vaultGrant("nonce", "zoru", service.baseURL());
    grant["email"] = "ada@example.com";
    auto kept = std::make_shared<MemoryGrantStore>();
    kept->saved["zoru"] = grant.dump();

    auto email = std::make_shared<std::optional<std::string>>("ada@example.com");
    shell::ShellServices services;
    services.accountEmail = [email] { return *email; };
    AppRoot root(shell::LaunchFlags::parse({"ostrel-zoru"}), std::move(services), platform::inPlace(),
                 std::make_unique<VaultDestination>("zoru", "ostrel-code", kept));
    ASSERT_NE(root.sync(), nullptr);
    ASSERT_TRUE(root.services().startSync);
    root.services().startSync();
    ASSERT_TRUE(root.sync()->isConnected());
    EXPECT_FALSE(root.sync()->isPaused());

    *email = "bob@example.com";
    platform::NotificationCenter::shared().post(family::OstrelAccount::changed);
    EXPECT_TRUE(waitFor([&] { return root.sync()->isPaused(); }, 5000)) << "the account's news never reached sync";

    *email = "ada@example.com";
    platform::NotificationCenter::shared().post(family::OstrelAccount::changed);
    EXPECT_TRUE(waitFor([&] { return !root.sync()->isPaused(); }, 5000));
}

// Nothing but the window's scan asks for a pass here: no restore offer, no
// start-up, so the vault is asked for changes only once the scan told sync.
TEST(CompositionRoot, TheWindowsScanReachesSettingsSync) {
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english(false);
    testing_support::VaultServiceEmulator service;
    auto kept = std::make_shared<MemoryGrantStore>();
    kept->saved["zoru"] = testing_support::vaultGrant("nonce", "zoru", service.baseURL()).dump();
    AppRoot root(shell::LaunchFlags::parse({"ostrel-zoru"}), shell::ShellServices{}, platform::inPlace(),
                 std::make_unique<VaultDestination>("zoru", "ostrel-code", kept));
    ASSERT_NE(root.sync(), nullptr);
    root.services().startSync();
    ASSERT_TRUE(root.sync()->isConnected());
    const auto pulls = [&service] {
        const auto seen = service.requests();
        return std::count_if(seen.begin(), seen.end(), [](const auto& r) { return r.path == "/api/vault/items"; });
    };
    ASSERT_EQ(pulls(), 0);

    root.makeAndShowMainWindow();
    root.startScan();
    ASSERT_TRUE(waitFor([&] { return !root.main()->scan().isScanning(); }));
    // The engine's quiet period (3 s) runs from the scan's note.
    EXPECT_TRUE(waitFor([&] { return pulls() > 0; }, 20'000)) << "the scan never reached sync";
}

}  // namespace
