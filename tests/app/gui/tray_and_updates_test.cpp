// The app as main.cpp puts it together: the tray and the update checks are
// the shell's hooks, and the settings switches act on the running app.
#include "app/AppRoot.h"
#include "app/TrayAndUpdates.h"
#include "app/TrayIcon.h"
#include "app/UpdateController.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "platform/Defaults.h"
#include "platform/Services.h"
#include "testing/TempDir.h"
#include "testing/UpdateSite.h"
#include "ui/window/MainWindowController.h"
#include "vault/VaultConnection.h"

#include "ui/kit/OTOrbLoader.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Compares the whole title, so it depends on the language in force, and gives null when no entry
// matches.
QAction* item(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions())
        if (action->text() == title) return action;
    return nullptr;
}

// Runs the whole app around a test feed. The wiring fills the shell's hooks, the root takes them
// over, and both work on the same store as the tests, so a switch set here acts on the running
// app. Members are built in the order they are declared and destroyed in reverse, so that order
// matters.
class AppWithTray : public ::testing::Test {
protected:
    // Declared first, so it is in place before platform::inPlace() runs below and outlives
    // everything built on it.
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english{false};
    testing_support::TempDir sandbox{"oz-tray-app-"};
    // The run's bundle: its general store holds the tray's switches.
    const platform::Services bundle = platform::inPlace();
    platform::Defaults& preferences = *bundle.defaults;
    testing_support::UpdateSite site;
    std::vector<std::string> alerts;
    // Declared before the root, so it goes after it, as in main.cpp.
    std::unique_ptr<TrayAndUpdates> wiring;
    std::unique_ptr<AppRoot> root;
    // The wiring asks for this through a lambda, so a test can change the desktop's answer while
    // the app runs.
    bool desktopHasTray = true;

    void SetUp() override {
        // The switches and the feed address go into the store before the root starts, because
        // starting already shows the tray and checks for updates.
        Preferences::setShowsInMenuBar(preferences, true);
        Preferences::setChecksWeekly(preferences, true);
        ASSERT_TRUE(preferences.set(update::feedOverrideKey, site.feedAddress()));
        // The same version as the installed one, so the start-up check finds nothing to offer and
        // raises no alert.
        site.setFeed({{"version", "1.0"}, {"sha256", "ab"}});
        update::Installation where;
        where.installFolder = sandbox / "zoru";
        testing_support::writeInstall(where.installFolder, "1.0", "10");
        // Notices go to a bus name nobody owns: none are expected here.
        wiring = std::make_unique<TrayAndUpdates>(
            bundle.defaults, update::AppVersion{"Ostrel Zoru", "1.0", "10"}, where,
            QStringLiteral("org.freedesktop.Notifications.nobody%1").arg(::getpid()));
        // Keeps each alert as "title | text" and answers 1, which is "Later" on an offer, so no
        // test here begins an install.
        wiring->updates().showAlert = [this](const update::Alert& alert) {
            alerts.push_back(alert.title + " | " + alert.text);
            return 1;
        };
        wiring->desktopHasTray = [this] { return desktopHasTray; };
        shell::ShellServices services;
        // The root does not exist yet, so the hooks get a lambda that looks it up when called.
        // Installing has to come before the services are moved into the root on the next line.
        wiring->install(services, [this] { return root.get(); });
        root = std::make_unique<AppRoot>(shell::LaunchFlags::parse({"ostrel-zoru"}), std::move(services),
                                                 bundle, nullptr);
        root->start();
        // Tests begin with no scan running, so one they see later is one they caused.
        settle();
    }

    void TearDown() override {
        // The root goes before the wiring its hooks lead to, and both go before the store is put
        // back, so those changes reach no running app.
        root.reset();
        wiring.reset();
        preferences.remove(update::feedOverrideKey);
        Preferences::setShowsInMenuBar(preferences, true);
        Preferences::setChecksWeekly(preferences, true);
    }

    MainWindowController& main() { return *root->main(); }
    // Runs the event loop until the scan ends, at most ten seconds, and returns at once when none
    // is running.
    void settle() { QTRY_VERIFY_WITH_TIMEOUT(!main().scan().isScanning(), 10000); }
    // Counts requests for the feed alone, so an archive download would not raise the number.
    std::size_t feedFetches() const {
        auto paths = site.requested();
        return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), "/updates/zoru.json"));
    }
};

TEST_F(AppWithTray, TheTrayFollowsItsSwitchAndKeepsTheAppRunningWhileShown) {
    auto tray = wiring->tray();
    ASSERT_TRUE(tray);
    EXPECT_TRUE(tray->isShown());
    // The window's summary reached the tray.
    EXPECT_EQ(tray->menu()->actions().front()->text(), QStringLiteral("Nothing to free right now"));
    EXPECT_FALSE(root->quitsAfterLastWindowClosed());

    // The item acts through the stored switch, and the tray hides once the event loop has
    // delivered that change, so the check has to wait.
    item(tray->menu(), QStringLiteral("Hide From Tray"))->trigger();
    QTRY_VERIFY(!tray->isShown());
    EXPECT_TRUE(root->quitsAfterLastWindowClosed());

    // The settings window's switch brings it back.
    Preferences::setShowsInMenuBar(preferences, true);
    QTRY_VERIFY(tray->isShown());
    EXPECT_FALSE(root->quitsAfterLastWindowClosed());
}

TEST_F(AppWithTray, OnADesktopWithoutATrayClosingTheWindowQuitsThoughTheItemIsSwitchedOn) {
    // The switch stays on throughout. No event runs between changing the flag and the checks, so
    // both answers must ask the desktop anew and not rely on a remembered state.
    desktopHasTray = false;
    ASSERT_TRUE(Preferences::showsInMenuBar(preferences));
    EXPECT_FALSE(wiring->tray()->isShown());
    EXPECT_TRUE(root->quitsAfterLastWindowClosed()) << "the app would run on with nothing on screen";
    // A tray that comes up later keeps the app running again.
    desktopHasTray = true;
    EXPECT_TRUE(wiring->tray()->isShown());
    EXPECT_FALSE(root->quitsAfterLastWindowClosed());
}

TEST_F(AppWithTray, HidingTheItemWithNoWindowShownQuitsTheApp) {
    int quits = 0;
    // Counts the request instead of ending the test program.
    wiring->quit = [&quits] { ++quits; };
    auto tray = wiring->tray();
    ASSERT_TRUE(tray);
    // With the window shown, hiding the item only hides it.
    item(tray->menu(), QStringLiteral("Hide From Tray"))->trigger();
    QTRY_VERIFY(!tray->isShown());
    // Gives a wrongly queued quit time to arrive; without the wait a count of 0 would prove
    // little.
    QTest::qWait(50);
    EXPECT_EQ(quits, 0);

    Preferences::setShowsInMenuBar(preferences, true);
    QTRY_VERIFY(tray->isShown());
    // Closing the window while the tray is shown leaves the app running. Hiding the item then
    // takes away the last thing on screen, so exactly one quit must follow.
    main().window()->close();
    item(tray->menu(), QStringLiteral("Hide From Tray"))->trigger();
    QTRY_COMPARE(quits, 1);
    EXPECT_FALSE(tray->isShown());
}

TEST_F(AppWithTray, ItsItemsReachTheMainWindow) {
    auto tray = wiring->tray();
    ASSERT_TRUE(tray);
    main().window()->close();
    ASSERT_FALSE(main().window()->isVisible());
    item(tray->menu(), QStringLiteral("Open Ostrel Zoru"))->trigger();
    EXPECT_TRUE(main().window()->isVisible());

    item(tray->menu(), QStringLiteral("Scan Again"))->trigger();
    // Checked without running the event loop, so the item must start the scan before trigger()
    // returns. The scan is then waited out so that it does not run into the teardown.
    EXPECT_TRUE(main().scan().isScanning());
    settle();
}

TEST_F(AppWithTray, TheWeeklyTickScansTheWindowOnlyWhenDueAndSwitchedOn) {
    struct Case {
        const char* name;
        std::chrono::hours sinceLastScan;
        bool checksWeekly;
        bool scans;
    };
    // A week is 168 hours: six days make 144 and are not due, eight make 192 and are. The middle
    // row is due but switched off, so it shows that the switch alone can stop the scan.
    const Case cases[] = {
        {"six days", 24h * 6, true, false},
        {"eight days, switched off", 24h * 8, false, false},
        {"eight days", 24h * 8, true, true},
    };
    auto tray = wiring->tray();
    ASSERT_TRUE(tray);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are written anew in each round, so no row depends on what the one before
        // left behind.
        Preferences::setLastScan(preferences, platform::Clock::now() - c.sinceLastScan);
        Preferences::setChecksWeekly(preferences, c.checksWeekly);
        // Called by hand, so the outcome does not hang on when a timer fires.
        tray->tick();
        EXPECT_EQ(main().scan().isScanning(), c.scans);
        settle();
    }
}

TEST_F(AppWithTray, StartUpChecksSilentlyAndTheAppMenusItemAnswers) {
    // The start-up check fetched the feed and, finding nothing newer, said nothing.
    QTRY_COMPARE(feedFetches(), std::size_t{1});
    // The site counts a request before the app has dealt with the answer, so a wrong alert could
    // still be on its way.
    QTest::qWait(50);
    EXPECT_TRUE(alerts.empty());

    // The app menu comes first in the bar, and the update entry is its second. The title is
    // checked before the entry is triggered.
    QMenu* appMenu = root->menuBar()->actions().front()->menu();
    ASSERT_EQ(appMenu->actions().at(1)->text(), QStringLiteral("Check for Updates…"));
    appMenu->actions().at(1)->trigger();
    QTRY_COMPARE(alerts.size(), std::size_t{1});
    EXPECT_EQ(alerts[0], "You're up to date | Ostrel Zoru 1.0 is the latest version.");
    // One fetch from the start-up check and one from the menu.
    EXPECT_EQ(feedFetches(), std::size_t{2});
}

TEST_F(AppWithTray, ANewerVersionIsOfferedAndLaterChangesNothing) {
    // The start-up check must have fetched the old feed before it changes, or it could see 1.1 and
    // raise an alert of its own.
    QTRY_COMPARE(feedFetches(), std::size_t{1});
    site.setFeed({{"version", "1.1"}, {"sha256", "ab"}});
    QMenu* appMenu = root->menuBar()->actions().front()->menu();
    appMenu->actions().at(1)->trigger();
    QTRY_COMPARE(alerts.size(), std::size_t{1});
    EXPECT_EQ(alerts[0], "Ostrel Zoru 1.1 is ready | A newer version is available. You have 1.0.");
    // "Later" was answered: nothing was downloaded and nothing is installing.
    EXPECT_EQ(wiring->updates().progressWindow(), nullptr);
    // Both requests are feed fetches, at start-up and from the menu, so no archive was asked for.
    EXPECT_EQ(site.requested().size(), std::size_t{2});
}

}  // namespace

namespace {

// The window of a running update: a spinning orb beside its title and line,
// each shown whole, in either language.
TEST(UpdateProgressWindow, ASpinningOrbBesideItsWholeTitleAndLine) {
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        L::ScopedLanguageForTesting language{arabic};
        std::unique_ptr<QDialog> window(UpdateController::makeProgressWindow());
        // The unique_ptr owns the dialog. If closing also deleted it, it would be destroyed twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        window->show();
        // Lets the layout place the widgets; the sizes and positions below mean nothing before
        // that.
        QApplication::processEvents();
        auto* orb = window->findChild<OTOrbLoader*>();
        ASSERT_NE(orb, nullptr);
        EXPECT_EQ(orb->mode(), OTOrbLoader::Mode::spin);
        QStringList texts;
        // A wrapped label's height depends on its width, so it is measured at the width it was
        // given. For the side, Arabic compares the label's right edge with the orb and English its
        // left edge.
        for (auto* label : window->findChildren<QLabel*>()) {
            texts << label->text();
            EXPECT_GE(label->height(), label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                                  : label->sizeHint().height())
                << label->text().toStdString();
            // Beside the orb, on the side the language reads from after it.
            if (arabic) EXPECT_LT(label->mapTo(window.get(), QPoint(label->width(), 0)).x(), orb->x());
            else EXPECT_GT(label->mapTo(window.get(), QPoint(0, 0)).x(), orb->x());
        }
        // The expected words come from the same functions in the current language, so one check
        // serves both rounds.
        EXPECT_TRUE(texts.contains(QString::fromStdString(update::installingTitle()))) << texts.join(QStringLiteral("|")).toStdString();
        EXPECT_TRUE(texts.contains(QString::fromStdString(update::installingText()))) << texts.join(QStringLiteral("|")).toStdString();
        window->close();
    }
}

}  // namespace
