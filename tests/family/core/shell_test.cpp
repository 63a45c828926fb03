// The family in the shell's hooks: a sign-in reply link through the shell's
// own link handling, the idle report at quit, and sign-on built from the
// services bundle.

#include "app/shell/AppLink.h"
#include "app/shell/FamilyServices.h"
#include "app/shell/Startup.h"
#include "family/core/Account.h"
#include "family/core/BarLink.h"
#include "family/core/BarSSO.h"
#include "platform/Services.h"
#include "testing/BarEmulator.h"
#include "tests/family/FamilyDoubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Joins the family to a ShellServices with addFamily and a host made of test stores and recording
// lambdas, then drives it as the shell would. Sign-in leaves as a browser url and returns through
// openLink, sign-out passes from the pool to the GUI queue, and sign-on connects to an emulated
// bar's socket. Results are read back from the stores, so the host and the checks must share one
// ScopedFamilyStores. Target takes the place of the main window and records toasts alone.
struct Target : shell::LinkTarget {
    void showMainWindow() override {}
    void vaultConnected() override {}
    void startScan() override {}
    void backUpUnpushed() override {}
    void openSettings() override {}
    void toast(const std::string& text, bool) override { toasts.push_back(text); }
    std::vector<std::string> toasts;
};

TEST(FamilyInTheShell, ASignInReplyLinkSignsInAndQuittingReportsIdleOnce) {
    family_test::ScopedFamilyStores stores;
    shell::ShellServices services;
    std::vector<std::string> opened;
    shell::FamilyHost host;
    host.openInBrowser = [&](const std::string& url) { opened.push_back(url); };
    host.clock = platform::Clock::now;
    host.secrets = stores.secrets();
    host.familySuite = stores.sharedStore();
    shell::addFamily(services, host);
    const auto now = platform::Clock::now();

    services.signIn();
    ASSERT_EQ(opened.size(), 1u);
    // rfind finds the last "state=" and + 6 steps over its six characters, so a url ending in
    // "state=abc" gives "abc". Everything up to the end is taken, so state has to be the url's
    // last parameter.
    const std::string state = opened[0].substr(opened[0].rfind("state=") + 6);
    Target target;
    shell::openLink("ostrel-code://signed-in?state=" + state + "&token=abcdefghij0123456789&email=ada@example.com",
                    services, target, now);
    EXPECT_TRUE(services.signedIn());
    EXPECT_EQ(services.accountEmail(), "ada@example.com");
    // Kept in the store the shell was handed.
    EXPECT_EQ(*stores.secrets()->load(family::OstrelAccount::service, "token"), "abcdefghij0123456789");
    EXPECT_EQ(target.toasts.size(), 1u);

    // A working report goes first, so the idle state read at the end has to come from the
    // shutdown.
    services.reportToBar(shell::BarState::working, std::string("Scanning"), 0.5);
    shell::Shutdown shutdown(services);
    shutdown.willTerminate();
    shutdown.willTerminate();
    EXPECT_EQ(stores.shared().object(family::OstrelBarLink::statusKey)->at("state"), "idle");
}

TEST(FamilyInTheShell, SigningOutRunsOnThePoolThatQuittingWaitsForAndAnswersOnTheGuiThread) {
    family_test::ScopedFamilyStores stores;
    std::vector<std::function<void()>> pool;
    std::vector<std::function<void()>> gui;
    shell::FamilyHost host;
    // Work is queued instead of run, here and in inBackground, so the test decides when each stage
    // happens and can look at the state in between.
    host.onMain = [&](std::function<void()> work) { gui.push_back(std::move(work)); };
    host.clock = platform::Clock::now;
    host.secrets = stores.secrets();
    host.inBackground = [&](std::function<void()> work) { pool.push_back(std::move(work)); };
    shell::ShellServices services;
    shell::addFamily(services, host);
    bool done = false;
    services.signOut([&] { done = true; });
    ASSERT_EQ(pool.size(), 1u) << "a sign-out nothing waits for may be cut off at quit";
    EXPECT_TRUE(gui.empty());
    pool[0]();
    ASSERT_EQ(gui.size(), 1u);
    // The pool's work has run, yet the answer still waits in the GUI queue: a callback made
    // straight from the pool would fail here.
    EXPECT_FALSE(done);
    gui[0]();
    EXPECT_TRUE(done);
    EXPECT_FALSE(services.signedIn());
}

TEST(FamilyInTheShell, SignOnAsksTheBarUnderTheBundlesDataFolderWithTheBundlesStores) {
    family_test::ScopedFamilyStores stores;
    platform::Services bundle = platform::inPlace();
    bundle.environment.dataHome = stores.folder() / "data";
    bundle.defaults = stores.standardStore();
    bundle.secrets = stores.secrets();
    bundle.familySuite = stores.sharedStore();
    std::vector<std::string> told;
    bundle.tellFamily = [&](const std::string& note, const std::string&) { told.push_back(note); };
    // This path must equal the one sign-on builds from the bundle's dataHome, or the client finds
    // no socket and the wait below runs out.
    testing_support::BarEmulator bar(bundle.environment.dataHome + "/" + family::OstrelBarSSO::socketName);

    shell::ShellServices services;
    shell::addFamily(services, shell::familyHost(bundle));
    // Started, it renews at once: this unsigned test program's bar is
    // connected to and refused.
    services.startSignOn();
    // Sign-on connects in its own time, so this polls for up to 500 × 10 ms = 5 s and leaves at
    // the first connection.
    for (int i = 0; i < 500 && bar.connections() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    family::OstrelBarSSO::stop();
    EXPECT_GE(bar.connections(), 1) << "the bar's socket under the bundle's data folder";
    EXPECT_TRUE(bar.requests().empty()) << "nothing is written to a peer that is not the signed bar";

    services.reportToBar(shell::BarState::idle, std::nullopt, std::nullopt);
    EXPECT_EQ(stores.shared().object(family::OstrelBarLink::statusKey)->at("state"), "idle");
    EXPECT_EQ(told, std::vector<std::string>{family::OstrelBarLink::statusChanged});
}

}  // namespace
