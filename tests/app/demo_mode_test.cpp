#include "app/shell/DemoMode.h"

#include "cleanup/Journal.h"
#include "cleanup/Preferences.h"
#include "git/GitHub.h"
#include "language/AppConfig.h"
#include "language/L.h"
#include "language/PathText.h"
#include "platform/Defaults.h"
#include "platform/Files.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Demo mode never undoes itself; the test puts the stores back for the next.
class RestoreStores {
public:
    RestoreStores() : trasher_(Journal::trasher()), home_(PathText::home()) {}
    ~RestoreStores() {
        Journal::setTrasher(trasher_);
        PathText::setHome(home_);
        AppDefaults::setStore(nullptr);
        Preferences::setDefaults(nullptr);
        AppConfig::setSupportFolderOverride(std::nullopt);
        GitHub::setMemoryStore(std::nullopt);
        GitHub::setSecretStore(nullptr);
        GitHub::setAPI(GitHub::publicAPI);
        GitHub::setWeb(GitHub::publicWeb);
    }

private:
    std::shared_ptr<Trasher> trasher_;
    std::string home_;
};

TEST(DemoMode, EveryStoreMovesIntoTheSandboxAndTheRealOnesStayUntouched) {
    testing_support::FakeHome home;
    RestoreStores restore;
    ::setenv("OSTREL_GIT_GRANT", "/home/someone/grant.json", 1);
    platform::Defaults::suite(shell::demoSuite).set(AppDefaults::bytesFreedKey, 5000);
    platform::Defaults::standard().set(AppDefaults::bytesFreedKey, 77);

    testing_support::TempDir base;
    base.write(DemoProjects::markName);
    DemoProjects sandbox(base.path());
    shell::enterDemo(sandbox);

    EXPECT_EQ(std::getenv("OSTREL_GIT_GRANT"), nullptr);
    EXPECT_EQ(AppConfig::supportFolder(), sandbox.support());
    EXPECT_EQ(PathText::short_(sandbox.home() + "/Developer/x"), "~/Developer/x");
    EXPECT_EQ(&AppDefaults::store(), &platform::Defaults::suite(shell::demoSuite));
    EXPECT_EQ(&Preferences::defaults(), &platform::Defaults::suite(shell::demoSuite));

    // The total starts at zero and grows in the demo suite only.
    EXPECT_EQ(AppDefaults::freed(), 0);
    AppDefaults::noteFreed(100);
    EXPECT_EQ(platform::Defaults::suite(shell::demoSuite).integer(AppDefaults::bytesFreedKey), 100);
    EXPECT_EQ(platform::Defaults::standard().integer(AppDefaults::bytesFreedKey), 77);

    // What goes to the Trash lands in the sandbox's Trash folder, journalled
    // in the sandbox's support folder.
    base.write("Home/Developer/web/node_modules/x.js", "x");
    auto batch = Journal::trash({{sandbox.home() + "/Developer/web/node_modules", 1}}, "demo");
    ASSERT_TRUE(batch.ok());
    ASSERT_EQ(batch->entries.size(), 1u);
    EXPECT_TRUE(batch->entries[0].inTrash.starts_with(sandbox.trash() + "/"));
    EXPECT_TRUE(platform::files::isRegularFile(sandbox.support() + "/Journal.json"));
    EXPECT_FALSE(platform::files::exists(home.path() + "/.local/share/Trash"));
}

TEST(DemoMode, GitHubIsSignedInFromMemoryAndEveryRequestStaysOnThisComputer) {
    testing_support::FakeHome home;
    RestoreStores restore;
    auto secrets = std::shared_ptr<platform::SecretStore>(platform::SecretStore::memory());
    GitHub::setSecretStore(secrets);
    testing_support::TempDir base;
    base.write(DemoProjects::markName);
    shell::enterDemo(DemoProjects(base.path()));

    EXPECT_TRUE(GitHub::isConnected());
    EXPECT_EQ(GitHub::login(), "northwind");
    for (const auto& address : {GitHub::api(), GitHub::web()}) {
        EXPECT_TRUE(address.starts_with("http://127.0.0.1:")) << address;
    }
    EXPECT_FALSE(GitHub::repositories());  // nothing listens there
    EXPECT_FALSE(GitHub::startSignIn("x"));
    GitHub::keep("another");
    EXPECT_FALSE(*secrets->load(GitHub::service(), "token"));  // the secret store is never touched
    EXPECT_EQ(GitHub::token(), "another");
}

TEST(DemoMode, TheSampleRepositoriesAreAnOldPrivateOneAndALiveOne) {
    L::ScopedLanguageForTesting english(false);
    const auto now = platform::Clock::now();
    const auto repos = DemoProjects::gitHubRepos(now);
    ASSERT_EQ(repos.size(), 2u);
    EXPECT_EQ(repos[0].fullName, "northwind/legacy-billing");
    EXPECT_EQ(repos[0].htmlURL, "https://github.com/northwind/legacy-billing");
    EXPECT_EQ(repos[0].cloneURL, "https://github.com/northwind/legacy-billing.git");
    EXPECT_TRUE(repos[0].isPrivate);
    EXPECT_EQ(repos[1].fullName, "northwind/marketing-site");
    // What the rows and the repository page make of them.
    const auto old = GitHub::recommendations(repos[0], now);
    ASSERT_EQ(old.items.size(), 4u);  // two merged branches, the stale spike, archiving
    EXPECT_EQ(old.items[0].title, "Tidy branch feature/invoices-v2");
    EXPECT_EQ(old.items[2].title, "Archive the repository on GitHub");
    EXPECT_EQ(old.items[3].title, "Tidy branch spike/stripe-migration");
    const auto live = GitHub::recommendations(repos[1], now);
    ASSERT_EQ(live.items.size(), 2u);  // the merged blog redesign and the stale 3D hero
    EXPECT_EQ(live.items[0].paths, std::vector<std::string>{"old/blog-redesign"});
    EXPECT_EQ(live.items[1].paths, std::vector<std::string>{"experiment/3d-hero"});
    EXPECT_EQ(live.kept, (std::vector<std::string>{"Branch preview: deployed to preview", "Branch feature/pricing-page: has an open pull request"}));
}

}  // namespace
