#include "app/shell/DemoMode.h"
#include "app/shell/FamilyServices.h"
#include "app/shell/UpdateCheck.h"

#include "cleanup/Journal.h"
#include "config/AppConfig.h"
#include "family/core/Account.h"
#include "family/core/BarLink.h"
#include "git/GitHub.h"
#include "git/OstrelGit.h"
#include "language/L.h"
#include "language/ZoruSync.h"
#include "language/OTLanguage.h"
#include "language/PathText.h"
#include "platform/Defaults.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Services.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <map>

namespace {

// Demo mode never undoes itself; the services (the family's stores with
// them) go back with their own guard, the update feed with this one.
class RestoreDemoSettings {
public:
    ~RestoreDemoSettings() {
        platform::Defaults::standard().removeVolatile(update::feedOverrideKey);
    }
};

TEST(DemoMode, EveryStoreMovesIntoTheSandboxAndTheRealOnesStayUntouched) {
    testing_support::FakeHome home;
    RestoreDemoSettings restoreSettings;
    // Demo mode never undoes itself; the guard puts the bundle back for the next test.
    auto before = std::shared_ptr<platform::SecretStore>(platform::SecretStore::memory());
    platform::Services inPlace = platform::inPlace();
    inPlace.secrets = before;
    platform::ScopedServices restore(inPlace);
    ::setenv("OSTREL_GIT_GRANT", "/home/someone/grant.json", 1);
    platform::Defaults::suite(shell::demoSuite).set(AppDefaults::bytesFreedKey, 5000);
    platform::Defaults::standard().set(AppDefaults::bytesFreedKey, 77);

    testing_support::TempDir base;
    base.write(DemoProjects::markName);
    DemoProjects sandbox(base.path());
    shell::enterDemo(sandbox);

    EXPECT_EQ(std::getenv("OSTREL_GIT_GRANT"), nullptr);
    // A grant of no vault on this computer reaches no tool, and the tool
    // lives in the sandbox all the same.
    const auto demoTool = OstrelGit::Tool(platform::services()).environment();
    EXPECT_EQ(demoTool.count("OSTREL_GIT_GRANT"), 0u);
    EXPECT_EQ(demoTool.at("HOME"), platform::files::standardize(sandbox.home()));
    EXPECT_EQ(demoTool.at("OSTREL_TRASH_FOLDER"), sandbox.trash());
    EXPECT_TRUE(demoTool.at("DBUS_SESSION_BUS_ADDRESS").starts_with("unix:path=" + sandbox.base()));
    EXPECT_EQ(AppConfig::supportFolder(), sandbox.support());
    EXPECT_EQ(PathText::short_(sandbox.home() + "/Developer/x"), "~/Developer/x");
    // The bundle's general store, which the preferences and the bytes freed
    // are handed, is one demo suite, filed in the sandbox's settings folder,
    // not beside the user's settings.
    platform::Defaults& store = *platform::services().defaults;
    EXPECT_EQ(store.path(), sandbox.home() + "/.config/ostrel/" + shell::demoSuite + ".json");
    EXPECT_EQ(platform::places::defaultsFolder(), sandbox.home() + "/.config/ostrel");
    // Secrets stay in memory, never the desktop's keyring.
    ASSERT_TRUE(platform::services().secrets->save("svc", "acct", "s3cret").ok());
    EXPECT_EQ(*platform::services().secrets->load("svc", "acct"), std::optional<std::string>("s3cret"));
    // The account, made on the bundle now in place as the app makes it,
    // starts signed out and keeps its items there, never in the store in
    // place before; what is meant for the family's menu-bar app stays in the
    // demo suite and is never announced.
    EXPECT_NE(platform::services().secrets, before);
    const family::OstrelAccount account(platform::services().secrets);
    EXPECT_FALSE(account.isSignedIn(platform::Clock::now()));
    ASSERT_TRUE(account.setSetting("syncDevice", "demo-device").ok());
    EXPECT_EQ(*before->load(family::OstrelAccount::service, "syncDevice"), std::nullopt);
    EXPECT_FALSE(platform::services().tellFamily);
    shell::ShellServices withFamily;
    shell::addFamily(withFamily, shell::familyHost(platform::services()));
    EXPECT_FALSE(withFamily.signedIn());
    withFamily.report(shell::BarState::idle);
    EXPECT_TRUE(platform::services().defaults->object(family::OstrelBarLink::statusKey).has_value());
    EXPECT_FALSE(platform::Defaults::suite("com.ostrel.shared").object(family::OstrelBarLink::statusKey).has_value());
    // The home that paths, settings and the cache folder hang from is the
    // sandbox's; the space history stays in the data folder.
    EXPECT_EQ(platform::places::home(), sandbox.home());
    EXPECT_EQ(platform::places::cacheHome(), sandbox.home() + "/.cache");
    EXPECT_EQ(platform::places::dataHome(), home.path() + "/.local/share");

    // The total starts at zero and grows in the demo suite only.
    EXPECT_EQ(AppDefaults::freed(store), 0);
    AppDefaults::noteFreed(store, 100, ZoruSync::Notes{});  // the demo has no sync
    EXPECT_EQ(store.integer(AppDefaults::bytesFreedKey), 100);
    EXPECT_EQ(platform::Defaults::suite(shell::demoSuite).integer(AppDefaults::bytesFreedKey), 5000);
    EXPECT_EQ(platform::Defaults::standard().integer(AppDefaults::bytesFreedKey), 77);

    // What goes to the Trash lands in the sandbox's Trash folder, journalled
    // in the sandbox's support folder.
    base.write("Home/Developer/web/node_modules/x.js", "x");
    auto batch = Journal::trash(*Journal::trasherOf(platform::services()),
                                {{sandbox.home() + "/Developer/web/node_modules", 1}}, "demo");
    ASSERT_TRUE(batch.ok());
    ASSERT_EQ(batch->entries.size(), 1u);
    EXPECT_TRUE(batch->entries[0].inTrash.starts_with(sandbox.trash() + "/"));
    EXPECT_TRUE(platform::files::isRegularFile(sandbox.support() + "/Journal.json"));
    EXPECT_FALSE(platform::files::exists(home.path() + "/.local/share/Trash"));
}

// Every file below `folder` with its contents ("dir" for a folder).
std::map<std::string, std::string> contents(const std::string& folder) {
    std::map<std::string, std::string> out;
    platform::files::walk(folder, [&](const platform::files::WalkEntry& e) {
        auto text = platform::files::readFile(e.path);
        out[e.path] = S_ISDIR(e.info.st_mode) ? "dir" : text ? *text : "?";
        return platform::files::WalkAction::proceed;
    });
    return out;
}

TEST(DemoMode, StartingEntersAFreshSandboxWithTheUsersLanguageAndWritesNothingOfTheUsers) {
    testing_support::FakeHome home;
    RestoreDemoSettings restoreSettings;
    platform::ScopedServices restore(platform::inPlace());
    testing_support::TempDir tmp;
    testing_support::ScopedTmpdir scopedTmp(tmp.path());
    // The user chose Arabic for the family's apps; this app's list follows it.
    home.dir().write(std::string(".config/ostrel/") + OTLanguage::sharedSuiteName + ".json", R"({"language": "ar"})");
    home.dir().write(std::string(".config/ostrel/") + std::string(AppConfig::bundleID) + ".json",
                     R"({"AppleLanguages": ["ar"], "bytesFreed": 77})");
    const auto before = contents(home.path());
    // A sandbox that a killed demo left behind.
    tmp.write(std::string("Ostrel Zoru Demo-old/") + DemoProjects::markName);
    ::chmod((tmp / "Ostrel Zoru Demo-old").c_str(), 0700);

    auto sandbox = shell::startDemo();
    ASSERT_TRUE(sandbox.ok()) << sandbox.error().message;
    EXPECT_FALSE(platform::files::exists(tmp / "Ostrel Zoru Demo-old"));
    EXPECT_EQ(platform::files::parent(sandbox->base()), tmp.path());
    const std::string settings = sandbox->home() + "/.config/ostrel";
    EXPECT_EQ(platform::places::defaultsFolder(), settings);
    EXPECT_EQ(platform::places::configHome(), sandbox->home() + "/.config");
    // The language comes along into the sandbox's own settings.
    const std::string app(AppConfig::bundleID);
    EXPECT_EQ(platform::Defaults(app, settings).stringArray(OTLanguage::appLanguagesKey),
              std::vector<std::string>{"ar"});
    EXPECT_EQ(platform::Defaults(OTLanguage::sharedSuiteName, settings).string(OTLanguage::key), "ar");
    EXPECT_EQ(platform::Defaults(app, settings).object(AppDefaults::bytesFreedKey), std::nullopt);  // only the language
    // What the run writes from here on lands in the sandbox.
    AppDefaults::noteFreed(*platform::services().defaults, 100, ZoruSync::Notes{});
    EXPECT_EQ(AppDefaults::freed(*platform::services().defaults), 100);
    EXPECT_EQ(contents(home.path()), before);

    // The demo's own start-up is handed this sandbox, once.
    auto handed = DemoProjects::makeBase();
    ASSERT_TRUE(handed.ok());
    EXPECT_EQ(handed->base(), sandbox->base());
    auto next = DemoProjects::makeBase();
    ASSERT_TRUE(next.ok());
    EXPECT_NE(next->base(), sandbox->base());
}

TEST(DemoMode, GitHubIsSignedInFromMemoryAndEveryRequestStaysOnThisComputer) {
    testing_support::FakeHome home;
    RestoreDemoSettings restoreSettings;
    auto secrets = std::shared_ptr<platform::SecretStore>(platform::SecretStore::memory());
    platform::Services before = platform::inPlace();
    before.secrets = secrets;
    platform::ScopedServices restore(before);
    testing_support::TempDir base;
    base.write(DemoProjects::markName);
    shell::enterDemo(DemoProjects(base.path()));

    // The client the app's start makes from the demo's bundle.
    const GitHub::Client demo(platform::services());
    EXPECT_TRUE(demo.isConnected());
    EXPECT_EQ(demo.login(), "northwind");
    for (const auto& address : {demo.api(), demo.web()}) {
        EXPECT_TRUE(address.starts_with("http://127.0.0.1:")) << address;
    }
    EXPECT_FALSE(demo.repositories());  // nothing listens there
    EXPECT_FALSE(demo.startSignIn("x"));
    demo.keep("another");
    // The store in place before is never touched: the demo keeps it in memory.
    EXPECT_FALSE(*secrets->load(GitHub::service(), "token"));
    EXPECT_EQ(demo.token(), "another");
}

TEST(DemoMode, CheckingForUpdatesAsksALoopbackPortWhereNothingAnswers) {
    testing_support::FakeHome home;
    RestoreDemoSettings restore;
    platform::ScopedServices restoreServices(platform::inPlace());
    testing_support::TempDir base;
    base.write(DemoProjects::markName);
    shell::enterDemo(DemoProjects(base.path()));

    // The checks read the store the run's bundle hands the app.
    platform::Defaults& store = *platform::services().defaults;
    update::UpdateChecks checks(store, {"Ostrel Zoru", "1.0", "1"}, [] { return platform::Clock::now(); });
    auto address = checks.begin(true);
    ASSERT_TRUE(address);
    // Checked before fetching: a wrong address must never be asked.
    ASSERT_TRUE(address->starts_with("http://127.0.0.1:")) << *address;
    EXPECT_FALSE(update::fetchFeed(*address));
    // Only for this run: nothing is written to a settings file.
    EXPECT_FALSE(store.snapshot().contains(update::feedOverrideKey));
    EXPECT_FALSE(platform::Defaults::standard().snapshot().contains(update::feedOverrideKey));
}

// The demo is entered at launch and again when its window starts; the grant
// of the vault on this computer, read at the first entry, must still reach
// the versions tool after the second.
TEST(DemoMode, TheVersionsVaultSurvivesEnteringTheDemoAgain) {
    testing_support::FakeHome home;
    RestoreDemoSettings restoreSettings;
    platform::ScopedServices restore(platform::inPlace());
    testing_support::TempDir base;
    base.write(DemoProjects::markName);
    const std::string grant = base.write("grant.json", R"({"server": "http://127.0.0.1:4100/", "space": "git"})");
    ASSERT_EQ(0, ::setenv("OSTREL_GIT_GRANT", grant.c_str(), 1));
    const DemoProjects sandbox(base.path());
    shell::enterDemo(sandbox);
    EXPECT_EQ(nullptr, std::getenv("OSTREL_GIT_GRANT"));  // children of the demo never see it
    shell::enterDemo(sandbox);
    EXPECT_EQ(grant, OstrelGit::Tool(platform::services()).environment().at("OSTREL_GIT_GRANT"));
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
