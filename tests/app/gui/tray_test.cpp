#include "app/DesktopNotifier.h"
#include "app/TrayIcon.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "platform/Defaults.h"
#include "testing/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The desktop's notification service, as much of it as the app uses:
// Notify answers a new id, or the id it was asked to replace.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Seen {
        uint replaces;
        QString summary;
        QString body;
    };
    std::vector<Seen> seen;
    // The process id keeps test programs running side by side from claiming the same name, and the
    // desktop's own service is left alone.
    QString name = QStringLiteral("org.freedesktop.Notifications.test%1").arg(::getpid());

    // Gives false without a session bus or when the name is taken; the object is registered only
    // after the name was obtained. Exporting all slots is what makes Notify callable over the bus.
    bool registerOnBus() {
        auto bus = QDBusConnection::sessionBus();
        return bus.registerService(name) &&
               bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots);
    }

public slots:
    // The parameter types make up the D-Bus signature, so the unused ones must stay for calls to
    // find this slot.
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        seen.push_back({replaces, summary, body});
        // The call is recorded before the id is made, so the first new notice gets 40 + 1 = 41.
        return replaces ? replaces : static_cast<uint>(40 + seen.size());
    }
};

// Separators show up as "---", so a comparison covers the grouping as well as the order.
QStringList titles(QMenu* menu) {
    QStringList out;
    for (QAction* action : menu->actions()) out << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return out;
}

QAction* item(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title) return action;
    }
    return nullptr;
}

// Gives each test its own store, a clock that stands still and a list of hook calls in the order
// they came.
class Tray : public ::testing::Test {
protected:
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english{false};
    testing_support::TempDir settings;
    // Declared after its folder, so the folder is still there when the store goes.
    std::shared_ptr<platform::Defaults> preferences =
        std::make_shared<platform::Defaults>("com.ostrel.zoru", settings.path());
    platform::TimePoint now = platform::Clock::now();
    std::vector<std::string> calls;
    bool busy = false;

    // The switches start as a fresh install has them.
    void SetUp() override {
        Preferences::setChecksWeekly(*preferences, true);
        Preferences::setShowsInMenuBar(*preferences, true);
        // Deals with events already queued by these changes before a test makes its tray.
        QCoreApplication::processEvents();
    }

    // The lambdas hold the fixture, so a tray made with them must not outlive it. They record and
    // do nothing else, so no scan really runs.
    TrayHooks hooks() {
        TrayHooks h;
        h.open = [this] { calls.push_back("open"); };
        h.scan = [this] { calls.push_back("scan"); };
        h.cleanUp = [this] { calls.push_back("cleanUp"); };
        h.quit = [this] { calls.push_back("quit"); };
        h.windowExists = [] { return true; };
        h.windowBusy = [this] { return busy; };
        h.desktopHasTray = [] { return true; };
        return h;
    }
};

TEST_F(Tray, ItsMenuIsTheModelsAndItsItemsReachTheWindow) {
    TrayIcon tray(preferences, hooks(), nullptr, [this] { return now; });
    ASSERT_TRUE(tray.isShown());
    tray.update(0, 0);
    EXPECT_EQ(titles(tray.menu()),
              (QStringList{QStringLiteral("Nothing to free right now"), QStringLiteral("---"),
                           QStringLiteral("Open Ostrel Zoru"), QStringLiteral("Scan Again"), QStringLiteral("---"),
                           QStringLiteral("Check Every Week"), QStringLiteral("Hide From Tray"),
                           QStringLiteral("---"), QStringLiteral("Quit Ostrel Zoru")}));
    EXPECT_FALSE(tray.menu()->actions().front()->isEnabled());

    tray.update(2'000'000'000, 0);
    // With nothing to free the fifth entry is a separator; with two billion bytes to free it is
    // the clean-up item.
    QAction* cleanUp = tray.menu()->actions().at(4);
    ASSERT_TRUE(cleanUp->text().startsWith(QStringLiteral("Clean Up ")));
    cleanUp->trigger();
    item(tray.menu(), QStringLiteral("Scan Again"))->trigger();
    item(tray.menu(), QStringLiteral("Quit Ostrel Zoru"))->trigger();
    // Cleaning up and scanning both open the window first, while quitting does not.
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "cleanUp", "open", "scan", "quit"}));
    EXPECT_TRUE(tray.icon()->toolTip().endsWith(QStringLiteral(" safe to free")));
}

TEST_F(Tray, FollowsItsTwoSwitches) {
    TrayIcon tray(preferences, hooks(), nullptr, [this] { return now; });
    QAction* weekly = item(tray.menu(), QStringLiteral("Check Every Week"));
    ASSERT_TRUE(weekly && weekly->isChecked());
    weekly->trigger();
    EXPECT_FALSE(Preferences::checksWeekly(*preferences));
    // The item is looked up again on each try, so the check still holds if the menu is rebuilt.
    QTRY_VERIFY(!item(tray.menu(), QStringLiteral("Check Every Week"))->isChecked());

    item(tray.menu(), QStringLiteral("Hide From Tray"))->trigger();
    QTRY_VERIFY(!tray.isShown());
    Preferences::setShowsInMenuBar(*preferences, true);
    QTRY_VERIFY(tray.isShown());
}

TEST_F(Tray, TheWeeklyScanPostsOneNoticeThatTheNextReplaces) {
    FakeNotifications desktop;
    ASSERT_TRUE(desktop.registerOnBus());
    DesktopNotifier notifier(nullptr, desktop.name);
    QSignalSpy posted(&notifier, &DesktopNotifier::posted);
    TrayIcon tray(preferences, hooks(), &notifier, [this] { return now; });
    Preferences::setLastScan(*preferences, now - 24h * 8);

    // A busy window holds the due scan back without using it up: the next tick after it is free
    // starts the scan.
    busy = true;
    tray.tick();
    EXPECT_TRUE(calls.empty());
    busy = false;
    tray.tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"scan"}));
    // The hook started no real scan, so the test hands in the result itself.
    tray.scanned(6'000'000'000);
    QTRY_COMPARE(posted.size(), 1);
    ASSERT_EQ(desktop.seen.size(), std::size_t{1});
    EXPECT_EQ(desktop.seen[0].replaces, 0u);
    EXPECT_EQ(posted[0][0].toString(), QStringLiteral("weekly"));
    EXPECT_TRUE(desktop.seen[0].summary.endsWith(QStringLiteral(" is safe to free")));

    // The clock stands still and the recorded date is still eight days old, so the scan counts as
    // due again.
    tray.tick();
    tray.scanned(7'000'000'000);
    QTRY_COMPARE(desktop.seen.size(), std::size_t{2});
    // The id the first notice was given, so the desktop swaps that notice and does not stack a
    // second one.
    EXPECT_EQ(desktop.seen[1].replaces, 41u);

    // A scan the weekly check did not start says nothing.
    tray.scanned(9'000'000'000);
    // Leaves time for an unwanted notice to arrive before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(desktop.seen.size(), std::size_t{2});
}

}  // namespace

#include "tray_test.moc"
