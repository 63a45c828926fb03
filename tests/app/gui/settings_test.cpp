/*
 * Opens the settings window by its shortcut and works its controls, comparing what they show with
 * what is stored. Each test starts the app on a fake home, gets the window from open() and finds
 * its controls by type, since the page offers no direct handles. The language choice, the poster
 * and the last alert are shared by the whole process, so TearDown puts them back for the next
 * test.
 */
#include "app/AppDelegate.h"
#include "app/SettingsWindow.h"
#include "cleanup/Preferences.h"
#include "language/L.h"
#include "language/OTLanguage.h"
#include "platform/Places.h"
#include "testing/TempDir.h"
#include "ui/kit/Kit.h"
#include "ui/views/Glass.h"
#include "ui/views/Toast.h"
#include "ui/window/MainWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class Settings : public ::testing::Test {
protected:
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english{false};
    // Comes after the language, since the tests find controls and compare messages by their
    // English words.
    AppDelegate delegate{shell::LaunchFlags::parse({"ostrel-zoru"}), shell::ShellServices{}};
    std::vector<std::string> announced;

    void SetUp() override {
        // Announcements of a language change go into the fixture's list while a test runs.
        OTLanguage::setPosterForTesting([this](const std::string& name, const std::string&) { announced.push_back(name); });
        delegate.start();
        QElapsedTimer timer;
        // Only a limit on the wait: the tests go on even if the scan is still running, as they do
        // not look at its results.
        timer.start();
        while (delegate.main()->isScanning() && timer.elapsed() < 10000) QApplication::processEvents();
    }
    void TearDown() override {
        L::setChoice("auto");
        // The poster holds this fixture, so it must go before the fixture does. It is cleared
        // after the choice is put back, so any announcement from that still has somewhere to go.
        OTLanguage::setPosterForTesting({});
        if (auto alert = OTAlert::lastShown()) alert->reject();
    }
    // Gives nullptr when no settings window came up, so callers check before using it.
    OTSettingsWindow* open() {
        QTest::keySequence(delegate.main()->window(), QKeySequence(QStringLiteral("Ctrl+,")));
        return delegate.settings() ? delegate.settings()->window() : nullptr;
    }
    static OTSwitch* switchNamed(OTSettingsWindow* w, const QString& name) {
        // Kit widgets carry no meta-object of their own: find them by type.
        for (QWidget* child : w->findChildren<QWidget*>())
            if (auto* s = dynamic_cast<OTSwitch*>(child); s && s->accessibleName() == name && s->isVisible()) return s;
        return nullptr;
    }
    // Takes the first visible segmented control without asking its name. A second one placed above
    // the language row would be found instead.
    static OTSegmented* language(OTSettingsWindow* w) {
        for (QWidget* child : w->findChildren<QWidget*>())
            if (auto* s = dynamic_cast<OTSegmented*>(child); s && s->isVisible()) return s;
        return nullptr;
    }
};

TEST_F(Settings, TheShortcutOpensOneSettingsWindowOnThisMacsPage) {
    OTSettingsWindow* first = open();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pageTitle()->text(), QStringLiteral("On this computer"));
    EXPECT_EQ(first->pages().size(), 1u);
    first->close();
    EXPECT_FALSE(first->isVisible());
    // The same pointer: closing hides the window and the shortcut shows it again, so the page is
    // not built twice.
    EXPECT_EQ(open(), first);
    EXPECT_TRUE(first->isVisible());
}

TEST_F(Settings, SwitchesShowAndWriteTheStoredPreferences) {
    // Stored before the window opens, and with opposite values, so switches that ignored the store
    // could not both look right.
    Preferences::setShowsInMenuBar(false);
    Preferences::setChecksWeekly(true);
    OTSettingsWindow* w = open();
    ASSERT_NE(w, nullptr);
    OTSwitch* menuBar = switchNamed(w, QStringLiteral("Show in the menu bar"));
    OTSwitch* weekly = switchNamed(w, QStringLiteral("Check every week"));
    ASSERT_TRUE(menuBar && weekly);
    EXPECT_FALSE(menuBar->isChecked());
    EXPECT_TRUE(weekly->isChecked());
    menuBar->click();
    weekly->click();
    EXPECT_TRUE(Preferences::showsInMenuBar());
    EXPECT_FALSE(Preferences::checksWeekly());
}

TEST_F(Settings, OpenAtLoginWritesTheAutostartEntryOrFallsBackWithAWarning) {
    const std::string autostart = platform::places::configHome() + "/autostart";
    OTSettingsWindow* w = open();
    ASSERT_NE(w, nullptr);
    OTSwitch* login = switchNamed(w, QStringLiteral("Open at login"));
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->isChecked());
    login->click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(autostart + "/ostrel-zoru.desktop")));
    login->click();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(autostart + "/ostrel-zoru.desktop")));

    // The desktop refuses: a file stands where the autostart folder goes.
    QDir(QString::fromStdString(autostart)).removeRecursively();
    // The stream is a temporary that closes at the end of this statement, so the file is there
    // before the click.
    std::ofstream(autostart) << "in the way";
    login = switchNamed(w, QStringLiteral("Open at login"));
    ASSERT_NE(login, nullptr);
    login->click();
    QApplication::processEvents();
    // Found afresh, because the row may have been rebuilt after the refusal. The switch must show
    // what is really set, not what was clicked.
    OTSwitch* shown = switchNamed(w, QStringLiteral("Open at login"));
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isChecked());
    EXPECT_TRUE(Toast::shownText().startsWith(QStringLiteral("The desktop didn't allow that just now.")))
        << Toast::shownText().toStdString();
}

TEST_F(Settings, ChoosingTheLanguageOnShowAsksNothingAndAnotherAsksToReopen) {
    OTSettingsWindow* w = open();
    ASSERT_NE(w, nullptr);
    OTSegmented* segments = language(w);
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->accessibleName(), QStringLiteral("Language"));
    // An alert may have been shown earlier, so a new one is told by comparing with this. A
    // QPointer turns null if its dialog is deleted.
    const QPointer<OTAlert::Dialog> before = OTAlert::lastShown();

    segments->segment(1)->click();  // English, in an English app
    // The choice is stored even though the language on show does not change; only the question is
    // left out.
    EXPECT_EQ(L::choice(), "en");
    EXPECT_EQ(OTAlert::lastShown(), before);

    segments->segment(2)->click();  // Arabic
    // Stored before the question is answered, which is why Later has nothing to undo.
    EXPECT_EQ(L::choice(), "ar");
    QPointer<OTAlert::Dialog> asked = OTAlert::lastShown();
    ASSERT_TRUE(asked);
    EXPECT_NE(asked, before);
    EXPECT_EQ(asked->message(), QStringLiteral("Reopen Ostrel Zoru now?"));
    EXPECT_EQ(asked->detail(), QStringLiteral("The new language shows when Zoru opens again."));
    EXPECT_EQ(asked->button(0)->text(), QStringLiteral("Reopen"));
    EXPECT_EQ(asked->button(1)->text(), QStringLiteral("Later"));
    asked->reject();  // Later: the choice stays stored
    EXPECT_EQ(L::choice(), "ar");
}

TEST_F(Settings, TheRowsStandOnAGlassCardAndUnnamedControlsTakeTheirSpokenNames) {
    OTSettingsWindow* w = open();
    ASSERT_NE(w, nullptr);
    OTSegmented* segments = language(w);
    ASSERT_NE(segments, nullptr);
    // Climbs from the control to the nearest glass card, and ends with null if there is none.
    QWidget* card = segments->parentWidget();
    while (card && !dynamic_cast<GlassView*>(card)) card = card->parentWidget();
    ASSERT_NE(card, nullptr) << "the language row is not on a glass card";
    EXPECT_EQ(dynamic_cast<GlassView*>(card)->radius(), OTRadius::card);
    // Filled a quarter second after the page was built.
    EXPECT_TRUE(QTest::qWaitFor([segments] { return !segments->toolTip().isEmpty(); }, 5000));
    EXPECT_EQ(segments->toolTip(), QStringLiteral("Language"));
    // Checked without another wait: the segments must have their names by the time the whole
    // control has its own.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(segments->segment(i)->toolTip().isEmpty()) << i;
}

}  // namespace
