#include "app/AppDelegate.h"
#include "language/L.h"
#include "testing/TempDir.h"
#include "ui/window/MainWindowController.h"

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
    AppDelegate delegate{shell::LaunchFlags::parse({"ostrel-zoru"}), shell::ShellServices{}};

    void SetUp() override {
        delegate.start();
        QElapsedTimer timer;
        timer.start();
        while (delegate.main()->isScanning() && timer.elapsed() < 10000) QApplication::processEvents();
    }
    QWidget* window() { return delegate.main()->window(); }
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
    EXPECT_EQ(shortcutsByTitle(delegate.menuBar()), expected);
}

TEST_F(Menus, ScanAgainStartsAScan) {
    ASSERT_FALSE(delegate.main()->isScanning());
    press(QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_TRUE(delegate.main()->isScanning());
}

TEST_F(Menus, FindFocusesTheSearchAndUndoTakesBackTypingFirst) {
    press(QKeySequence(QStringLiteral("Ctrl+F")));
    auto* search = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, QStringLiteral("web"));
    ASSERT_EQ(search->text(), QStringLiteral("web"));
    press(QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(search->text(), QString());
}

TEST_F(Menus, CloseWindowClosesTheMainWindow) {
    ASSERT_TRUE(window()->isVisible());
    press(QKeySequence(QStringLiteral("Ctrl+W")));
    EXPECT_FALSE(window()->isVisible());
    delegate.reopen();
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(Menus, WithoutAMenuBarItemClosingTheLastWindowQuits) {
    EXPECT_TRUE(delegate.quitsAfterLastWindowClosed());
}

}  // namespace
