#include "app/shell/DemoMode.h"

#include "cleanup/Journal.h"
#include "cleanup/Preferences.h"
#include "language/AppConfig.h"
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

}  // namespace
