/*
 * Drives the whole app through its root as a user would, by menu items, shortcuts and links, and
 * checks what the windows then show. Menus starts the root with no services set and covers the
 * shortcuts and the main window. AccountItems fills in the account services with callbacks on its
 * own fields, so a test can see what the app asked for and change what it is told. Both wait in
 * SetUp for the start-up scan to end, because a scan still running would blur the results.
 */
#include "app/AppRoot.h"
#include "app/settings/SettingsWindow.h"
#include "ui/family/OTRoomKeeper.h"
#include "ui/views/Storage.h"
#include "ui/views/Toast.h"
#include "language/L.h"
#include "testing/TempDir.h"
#include "ui/window/MainWindowController.h"
#include "vault/VaultConnection.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Looks one level deep, at the items directly under each top menu, and leaves out separators and
// items without a shortcut. Portable text spells the keys the same on every platform. Each top
// action must have a menu, since it is used unchecked.
std::map<QString, QString> shortcutsByTitle(QMenuBar* bar) {
    std::map<QString, QString> out;
    for (QAction* top : bar->actions())
        for (QAction* item : top->menu()->actions())
            if (!item->isSeparator() && !item->shortcut().isEmpty())
                out[item->text()] = item->shortcut().toString(QKeySequence::PortableText);
    return out;
}

class Menus : public ::testing::Test {
protected:
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english{false};
    // Built after the fake home and the language, so the root starts with both in place and the
    // titles are in English.
    AppRoot root{shell::LaunchFlags::parse({"ostrel-zoru"}), shell::ShellServices{}, platform::inPlace(), nullptr};

    void SetUp() override {
        root.start();
        QElapsedTimer timer;
        timer.start();
        while (root.main()->scan().isScanning() && timer.elapsed() < 120'000) QApplication::processEvents();
        // A fatal failure here keeps the test's body from running, so no test begins in the middle
        // of a scan.
        ASSERT_FALSE(root.main()->scan().isScanning());
    }
    QWidget* window() { return root.main()->window(); }
    // Typed at the window, so the shortcut's own route is tested and not just the action behind
    // it.
    void press(const QKeySequence& keys) { QTest::keySequence(window(), keys); }
};

TEST_F(Menus, EachItemCarriesItsShortcut) {
    const std::map<QString, QString> expected = {
        {QStringLiteral("Settings…"), QStringLiteral("Ctrl+,")},
        {QStringLiteral("Hide Ostrel Zoru"), QStringLiteral("Ctrl+H")},
        {QStringLiteral("Quit Ostrel Zoru"), QStringLiteral("Ctrl+Q")},
        {QStringLiteral("Add Folder…"), QStringLiteral("Ctrl+O")},
        {QStringLiteral("Scan Again"), QStringLiteral("Ctrl+R")},
        {QStringLiteral("Free Up Space…"), QStringLiteral("Ctrl+Backspace")},
        {QStringLiteral("Back Up Git History…"), QStringLiteral("Ctrl+B")},
        {QStringLiteral("Close Window"), QStringLiteral("Ctrl+W")},
        {QStringLiteral("Undo Last Change"), QStringLiteral("Ctrl+Z")},
        {QStringLiteral("Cut"), QStringLiteral("Ctrl+X")},
        {QStringLiteral("Copy"), QStringLiteral("Ctrl+C")},
        {QStringLiteral("Paste"), QStringLiteral("Ctrl+V")},
        {QStringLiteral("Select All"), QStringLiteral("Ctrl+A")},
        {QStringLiteral("Find"), QStringLiteral("Ctrl+F")},
        {QStringLiteral("Minimize"), QStringLiteral("Ctrl+M")},
    };
    // The maps are compared whole, so a shortcut added to a menu without a row here fails as
    // surely as one that is lost.
    EXPECT_EQ(shortcutsByTitle(root.menuBar()), expected);
}

TEST_F(Menus, ScanAgainStartsAScan) {
    ASSERT_FALSE(root.main()->scan().isScanning());
    press(QKeySequence(QStringLiteral("Ctrl+R")));
    // Checked without pumping events: the scan must count as running by the time the key press
    // returns.
    EXPECT_TRUE(root.main()->scan().isScanning());
}

TEST_F(Menus, FindFocusesTheSearchAndUndoTakesBackTypingFirst) {
    press(QKeySequence(QStringLiteral("Ctrl+F")));
    auto* search = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("web"));
    ASSERT_EQ(search->text(), QStringLiteral("web"));
    // With the focus in the field, Undo belongs to the typing and not to the last cleanup. One
    // press takes back all three letters.
    press(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(search->text(), QString());
}

TEST_F(Menus, CloseWindowClosesTheMainWindow) {
    ASSERT_TRUE(window()->isVisible());
    press(QKeySequence(QStringLiteral("Ctrl+W")));
    EXPECT_FALSE(window()->isVisible());
    // Closing only puts the window away. The root still answers for it, and reopening shows it
    // again.
    root.reopen();
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(Menus, WithoutAMenuBarItemClosingTheLastWindowQuits) {
    EXPECT_TRUE(root.quitsAfterLastWindowClosed());
}

}  // namespace

namespace {

// The account as the family's services give it to the shell.
class AccountItems : public ::testing::Test {
protected:
    testing_support::FakeHome home;
    L::ScopedLanguageForTesting english{false};
    // Read by isSignedIn and cleared by signOut, so the menu's wording follows what the app itself
    // did.
    bool signedIn = true;
    int signIns = 0;
    // A pointer, because the services must be filled in before the root is made. Declared last, it
    // is destroyed first, while the fields its callbacks use still exist.
    std::unique_ptr<AppRoot> root;

    void SetUp() override {
        shell::ShellServices services;
        services.isSignedIn = [this] { return signedIn; };
        services.signIn = [this] { ++signIns; };
        // Calls done before it returns, so whatever follows a sign-out has happened once the
        // item's trigger returns.
        services.signOut = [this](std::function<void()> done) {
            signedIn = false;
            done();
        };
        services.accountEmail = [] { return std::optional<std::string>("ada@example.com"); };
        // Stands for the check of a reply: only a link containing state=good is accepted, whatever
        // its token.
        services.handleSignInReply = [](std::string_view url, platform::TimePoint) {
            return url.find("state=good") != std::string_view::npos;
        };
        root = std::make_unique<AppRoot>(shell::LaunchFlags::parse({"ostrel-zoru"}), std::move(services),
                                                 platform::inPlace(), nullptr);
        root->start();
        QElapsedTimer timer;
        timer.start();
        while (root->main()->scan().isScanning() && timer.elapsed() < 120'000) QApplication::processEvents();
        ASSERT_FALSE(root->main()->scan().isScanning());
    }
    QAction* accountItem() {
        for (QAction* top : root->menuBar()->actions()) {
            // Qt sends this signal only when a menu is about to open. Sent by hand, it lets items
            // that refresh on opening take their current wording before they are read.
            emit top->menu()->aboutToShow();
            for (QAction* item : top->menu()->actions())
                if (item->text() == QStringLiteral("Sign Out") || item->text() == QStringLiteral("Sign in with Ostrel…"))
                    return item;
        }
        return nullptr;
    }
};

TEST_F(AccountItems, SignOutEndsWithTheToastAndTheItemOffersSignInAgain) {
    QAction* item = accountItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Sign Out"));
    item->trigger();
    EXPECT_FALSE(signedIn);
    EXPECT_EQ(Toast::shownText(), QStringLiteral("Signed out"));
    // Looked up again, so that the menu gets its signal and the new wording is read.
    item = accountItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Sign in with Ostrel…"));
    item->trigger();
    EXPECT_EQ(signIns, 1);
}

TEST_F(AccountItems, AnAcceptedSignInReplyOpensSettingsWithItsToast) {
    // The refused reply has to come first: once settings have been opened, a null settings() could
    // no longer show that nothing happened.
    root->openLink(QStringLiteral("ostrel-code://signed-in?state=bad&token=abcdefghij0123456789"));
    EXPECT_EQ(root->settings(), nullptr);
    root->openLink(QStringLiteral("ostrel-code://signed-in?state=good&token=abcdefghij0123456789"));
    ASSERT_NE(root->settings(), nullptr);
    EXPECT_TRUE(root->settings()->window()->isVisible());
    EXPECT_TRUE(Toast::shownText().startsWith(QStringLiteral("Signed in as "))) << Toast::shownText().toStdString();
    EXPECT_TRUE(Toast::shownText().contains(QStringLiteral("ada@example.com")));
}

TEST_F(AccountItems, TheStoragePagesConnectGitHubOpensSettings) {
    ASSERT_EQ(root->settings(), nullptr);
    // Calls the page's callback directly, so this covers the root's wiring and not the button.
    root->main()->storageView()->onConnectGitHub();
    ASSERT_NE(root->settings(), nullptr);
    EXPECT_TRUE(root->settings()->window()->isVisible());
}

TEST_F(AccountItems, TheMainAndSettingsWindowsKeepClearOfOtherAppsColumns) {
    EXPECT_TRUE(family::OTRoomKeeper::isFollowing(root->main()->window()));
    root->openSettings();
    EXPECT_TRUE(family::OTRoomKeeper::isFollowing(root->settings()->window()));
}

}  // namespace
