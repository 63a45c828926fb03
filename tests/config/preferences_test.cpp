/*
 * Checks the menu bar and weekly check switches, the time of the last scan and when the next one
 * is due, and then whether projects can go to the vault app and how that app is found. Writing a
 * switch stores it in a platform::Defaults and posts Preferences::changed, which the fixture
 * counts; reading, or noting a scan, posts nothing. The search for the vault app runs against a
 * temporary home, data folder and PATH, so the machine's own setup stays out of it.
 */
#include "config/Preferences.h"

#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Notifications.h"
#include "platform/VaultApp.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sys/stat.h>

namespace files = platform::files;
using testing_support::FakeHome;
using testing_support::TempDir;
using namespace std::chrono_literals;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this and is registered with a shared center that outlives the
        // fixture. TearDown must therefore remove it, or a later post would reach a destroyed
        // object.
        token = platform::NotificationCenter::shared().observe(
            Preferences::changed, [this](const platform::Notification& n) {
                ++posts;
                EXPECT_TRUE(n.userInfo.is_null());
            });
    }
    void TearDown() override {
        platform::NotificationCenter::shared().remove(token);
    }

    TempDir dir;
    platform::Defaults store{"com.ostrel.zoru", dir.path()};
    platform::NotificationCenter::Token token = 0;
    // Atomic, so the count holds whichever thread the handler runs on.
    std::atomic<int> posts{0};
};

TEST_F(PreferencesTest, AFreshInstall) {
    EXPECT_TRUE(Preferences::showsInMenuBar(store));
    EXPECT_TRUE(Preferences::checksWeekly(store));
    EXPECT_EQ(Preferences::lastScan(store), std::nullopt);
    EXPECT_TRUE(Preferences::isDue(Preferences::lastScan(store)));
    EXPECT_EQ(posts, 0);
}

TEST_F(PreferencesTest, WhatAStoredValueReadsAs) {
    struct Case {
        nlohmann::json stored;
        bool reads;
    };
    // Among numbers only zero reads as off. Whatever is neither a number nor a boolean falls back
    // to the default, which is on, so even the text "false" reads as true.
    const Case cases[] = {
        {true, true}, {false, false}, {0, false}, {1, true}, {0.0, false}, {1.0, true},
        {2, true}, {-1, true}, {0.5, true}, {"false", true}, {"no", true}, {"0", true},
        {nullptr, true}, {nlohmann::json::array(), true}, {nlohmann::json::object(), true},
    };
    for (const auto& c : cases) {
        // Written straight to the store and not through the setters, so no post is expected from
        // this loop.
        store.set(Preferences::menuBarKey, c.stored);
        store.set(Preferences::checkWeeklyKey, c.stored);
        EXPECT_EQ(Preferences::showsInMenuBar(store), c.reads) << c.stored.dump();
        EXPECT_EQ(Preferences::checksWeekly(store), c.reads) << c.stored.dump();
    }
    EXPECT_EQ(posts, 0) << "reading never posts";
}

TEST_F(PreferencesTest, EveryWriteOfASwitchPostsAndIsStored) {
    Preferences::setChecksWeekly(store, true);
    Preferences::setChecksWeekly(store, true);
    EXPECT_EQ(posts, 2) << "also when the value did not change";
    Preferences::setShowsInMenuBar(store, !Preferences::showsInMenuBar(store));
    EXPECT_EQ(posts, 3);
    EXPECT_FALSE(Preferences::showsInMenuBar(store));
    // Read by the literal key, so renaming a key fails here instead of silently dropping what
    // users have stored.
    EXPECT_EQ(store.snapshot()["menuBar"], false);
    EXPECT_EQ(store.snapshot()["checkWeekly"], true);

    store.set(Preferences::menuBarKey, "junk");
    Preferences::setShowsInMenuBar(store, false);
    EXPECT_EQ(store.snapshot()["menuBar"], false) << "a wrong type is overwritten";
}

TEST_F(PreferencesTest, LastScanRoundTripsAndPostsNothing) {
    // The quarter second matters: the comparison below is exact, so fractions must survive being
    // stored.
    const auto when = platform::parseISO8601("2026-03-07T10:15:30.250Z").value();
    Preferences::setLastScan(store, when);
    EXPECT_EQ(Preferences::lastScan(store), when);
    EXPECT_TRUE(store.snapshot().contains("lastScan"));
    // Setting no date removes the key and doesn't store a null.
    Preferences::setLastScan(store, std::nullopt);
    EXPECT_FALSE(store.snapshot().contains("lastScan"));
    EXPECT_EQ(Preferences::lastScan(store), std::nullopt);
    EXPECT_EQ(posts, 0);

    for (const nlohmann::json& wrong : {nlohmann::json(12345), nlohmann::json("yesterday"), nlohmann::json(true)}) {
        store.set(Preferences::lastScanKey, wrong);
        EXPECT_EQ(Preferences::lastScan(store), std::nullopt) << wrong.dump();
    }
}

TEST(PreferencesDue, AWeekAfterTheLastScan) {
    const auto now = platform::parseISO8601("2026-03-07T10:00:00Z").value();
    struct Case {
        std::optional<platform::TimePoint> last;
        bool due;
    };
    // A week is 7 times 86,400, or 604,800 seconds. A scan exactly that old is due, while one of
    // 604,799.999 seconds is not, so nothing may be rounded up. A last scan in the future isn't
    // due either.
    const Case cases[] = {
        {std::nullopt, true},
        {now - 604800s, true},
        {now - 604799s, false},
        {now - 604799s - 999ms, false},
        {now - 30 * 24h, true},
        {now, false},
        {now + 1h, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Preferences::isDue(now, c.last), c.due);
}

TEST_F(PreferencesTest, AnotherStoreTakesEveryReadAndWrite) {
    TempDir demoDir;
    // Differs from store in name and folder, so a call that ignored its argument would show up in
    // one of the two.
    platform::Defaults demo{"com.ostrel.zoru.demo", demoDir.path()};
    Preferences::setShowsInMenuBar(demo, false);
    Preferences::setLastScan(demo, platform::Clock::now());
    EXPECT_FALSE(Preferences::showsInMenuBar(demo));
    EXPECT_TRUE(demo.snapshot().contains("menuBar"));
    EXPECT_TRUE(store.snapshot().empty()) << "the standard store stays untouched";
    EXPECT_TRUE(Preferences::showsInMenuBar(store));
    EXPECT_EQ(Preferences::lastScan(store), std::nullopt);
}

// ---- whether the vault app can take projects ----

TEST(VaultMove, ADestinationOnlyOutsideTheDemoWithTheVaultApp) {
    struct Case {
        const char* name;
        bool demo;
        bool installed;
        bool present;
    };
    const Case cases[] = {
        {"the vault app here", false, true, true},
        {"no vault app", false, false, false},
        {"demo with the vault app", true, true, false},
        {"demo without it", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VaultMove::hasDestination(c.demo, c.installed), c.present);
    }
}

// Sets an environment variable for as long as it lives, then restores the earlier value, or unsets
// the variable if there was none. Only the pointer to the name is kept, so the name must outlive
// the object, as a literal does. The change applies to the whole process.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // Copied before setenv runs, because that call may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(VaultApp, FoundByItsDesktopEntryOrItsProgram) {
    FakeHome home;
    TempDir shared, bin;
    // The shared data folders come from the variable as the run read it.
    const std::string dirs = shared.path() + ":relative/ignored";
    // Answers the one variable from dirs and passes every other name on to the real environment.
    // The lambda returns a pointer into dirs, which therefore has to stay alive during the call.
    const auto read = platform::Environment::fromVariables(
        [&](const char* name) { return std::string_view(name) == "XDG_DATA_DIRS" ? dirs.c_str() : std::getenv(name); });
    platform::Environment e = home.environment();
    e.dataDirs = read.dataDirs;
    // Built after home and so undone before it, which brings back the fake home's own environment
    // first.
    platform::ScopedEnvironment dataDirs(e);
    // PATH holds nothing but the empty bin folder, so a vault program installed on the machine
    // can't be found.
    ScopedVariable path("PATH", bin.path());

    // The user's own folder comes first, then the shared one. The relative entry is dropped, which
    // leaves two.
    EXPECT_EQ(platform::vaultapp::applicationFolders(),
              (std::vector<std::string>{home.path() + "/.local/share/applications", shared.path() + "/applications"}));
    EXPECT_FALSE(platform::vaultapp::isInstalled());

    shared.mkdir("applications/ostrel-vault.desktop");
    EXPECT_FALSE(platform::vaultapp::isInstalled()) << "a folder is no desktop entry";
    home.dir().write("elsewhere/entry", "[Desktop Entry]\n");
    // A link to a regular file is accepted as an entry, so the target decides and not the link.
    home.dir().symlink(home.path() + "/elsewhere/entry", ".local/share/applications/ostrel-vault.desktop");
    EXPECT_TRUE(platform::vaultapp::isInstalled());
    // Takes the entry away again, so that the checks below depend on the program alone.
    ASSERT_EQ(::unlink((home.path() + "/.local/share/applications/ostrel-vault.desktop").c_str()), 0);

    const std::string program = bin.write("ostrel-vault", "#!/bin/sh\n");
    EXPECT_FALSE(platform::vaultapp::isInstalled()) << "not executable";
    // The file's content is unchanged; adding the execute permission is what makes it count.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    EXPECT_TRUE(platform::vaultapp::isInstalled());
}

}  // namespace
