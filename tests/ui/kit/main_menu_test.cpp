/*
 * Checks the menu bar that OTMainMenu builds, the spacing of OTToolbar and the words OTKeyCap
 * gives for key symbols. The menu tests build a bar and then either compare its titles as plain
 * string lists or put it in an active window and send real key presses, so that shortcuts travel
 * through Qt's own dispatch to a callback or to the focused field. Titles depend on the interface
 * language, so the tests that compare item titles hold it fixed with a scoped override first. The
 * toolbar tests measure child geometry and grabbed pixels instead.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "ui/kit/OTMainMenu.h"
#include "ui/kit/OTTone.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

// "About Zoru", "-" for a separator, ...
QStringList titles(QMenu* menu) {
    QStringList out;
    // Qt shows whatever follows a tab in a menu text as the shortcut column, so only the part
    // before it is kept: "Undo\tCtrl+Z" would be listed as "Undo".
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? u"-"_s : a->text().section(u'\t', 0, 0));
    return out;
}

QStringList topTitles(QMenuBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions()) out << a->text();
    return out;
}

// Looks one level deep and returns the first match in bar order, comparing titles as titles()
// does. Each top entry must have a menu, since its pointer is used unchecked; a title that is not
// there gives nullptr.
QAction* find(QMenuBar* bar, const QString& title) {
    for (QAction* top : bar->actions())
        for (QAction* a : top->menu()->actions())
            if (a->text().section(u'\t', 0, 0) == title) return a;
    return nullptr;
}

// A window holding the menu bar, as the main window does, with a text field.
struct Window {
    QWidget widget;
    // Has no parent here; adding it to the layout below makes it a child of the widget, which then
    // deletes it.
    QLineEdit* field = new QLineEdit;
    explicit Window(QMenuBar* bar) {
        auto* column = new QVBoxLayout(&widget);
        // The layout reparents the bar to the widget, so callers can pass a freshly made bar
        // without keeping an owner for it.
        column->setMenuBar(bar);
        column->addWidget(field);
        widget.show();
        widget.activateWindow();
        // Key presses trigger window shortcuts only while the window is active, so this waits
        // before focus is set. EXPECT is used because the ASSERT macros return from the function,
        // which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
        field->setFocus();
    }
};

using MainMenu = KitTest;

TEST_F(MainMenu, ShortcutsTakeCtrlForCommandAndAltForOption) {
    struct Row {
        QString key;
        int modifiers;
        QString expected;
    };
    // Lower case keys come out as capitals, a control character becomes a named key, and an empty
    // key gives an empty sequence even though a modifier is passed.
    const Row rows[] = {
        {u","_s, OTMainMenu::command, u"Ctrl+,"_s},
        {u"\b"_s, OTMainMenu::command, u"Ctrl+Backspace"_s},
        {u"z"_s, OTMainMenu::command | OTMainMenu::shift, u"Ctrl+Shift+Z"_s},
        {u"h"_s, OTMainMenu::command | OTMainMenu::option, u"Ctrl+Alt+H"_s},
        {u""_s, OTMainMenu::command, u""_s},
    };
    for (const Row& row : rows)
        EXPECT_EQ(OTMainMenu::shortcut(row.key, row.modifiers).toString(QKeySequence::PortableText), row.expected)
            << row.expected.toStdString();
}

TEST_F(MainMenu, TheAppMenuHasSettingsAndSignOutOnlyWhenGiven) {
    L::ScopedLanguageForTesting english(false);
    // With no callbacks, both the optional items and the separators that would go with them are
    // left out: five entries here against nine for the full bar below.
    std::unique_ptr<QMenuBar> bare(OTMainMenu::make(u"Zoru"_s));
    EXPECT_EQ(titles(bare->actions()[0]->menu()),
              (QStringList{u"About Zoru"_s, u"-"_s, u"Hide Zoru"_s, u"-"_s, u"Quit Zoru"_s}));
    std::unique_ptr<QMenuBar> full(OTMainMenu::make(u"Zoru"_s, [] {}, [] {}));
    EXPECT_EQ(titles(full->actions()[0]->menu()),
              (QStringList{u"About Zoru"_s, u"-"_s, u"Settings…"_s, u"-"_s, u"Sign Out"_s, u"-"_s, u"Hide Zoru"_s,
                           u"-"_s, u"Quit Zoru"_s}));
    EXPECT_EQ(titles(full->actions()[1]->menu()),
              (QStringList{u"Undo"_s, u"Redo"_s, u"-"_s, u"Cut"_s, u"Copy"_s, u"Paste"_s, u"Select All"_s, u"-"_s,
                           u"Find…"_s}));
    EXPECT_EQ(titles(full->actions()[2]->menu()),
              (QStringList{u"Minimise"_s, u"Zoom"_s, u"Close"_s, u"-"_s, u"Bring All to Front"_s}));
    // The item carries a number as its action data. A missing value would read as 0, so the check
    // also catches data that was not set.
    EXPECT_EQ(find(full.get(), u"Find…"_s)->data().toInt(), 1);
}

TEST_F(MainMenu, TheAppsOwnMenusStandBetweenEditAndWindowInTheirOrder) {
    L::ScopedLanguageForTesting english(false);
    QMenu* file = OTMainMenu::menu(u"File"_s, {});
    QMenu* view = OTMainMenu::menu(u"View"_s, {});
    // The two empty functions leave out the optional app items; the list then gives the extra
    // menus, whose order is kept.
    std::unique_ptr<QMenuBar> bar(OTMainMenu::make(u"Zoru"_s, {}, {}, {file, view}));
    EXPECT_EQ(topTitles(bar.get()), (QStringList{u"Zoru"_s, u"Edit"_s, u"File"_s, u"View"_s, u"Window"_s}));
}

TEST_F(MainMenu, TitlesFollowTheInterfaceLanguageAndKeepTheAppName) {
    L::ScopedLanguageForTesting arabic(true);
    // Only the settings callback is given, so the expected list has no sign-out entry. The app
    // name stays as passed inside the translated titles.
    std::unique_ptr<QMenuBar> bar(OTMainMenu::make(u"Ostrel Zoru"_s, [] {}));
    EXPECT_EQ(topTitles(bar.get()), (QStringList{u"Ostrel Zoru"_s, u"تحرير"_s, u"نافذة"_s}));
    EXPECT_EQ(titles(bar->actions()[0]->menu()),
              (QStringList{u"حول Ostrel Zoru"_s, u"-"_s, u"الإعدادات…"_s, u"-"_s, u"أخفِ Ostrel Zoru"_s, u"-"_s,
                           u"أنهِ Ostrel Zoru"_s}));
}

TEST_F(MainMenu, SettingsShortcutReachesItsCallbackNotTheFocus) {
    int settings = 0;
    // The callback holds a reference to the counter, which is declared first and so outlives the
    // window and its menu.
    Window w(OTMainMenu::make(u"Zoru"_s, [&] { ++settings; }));
    QTest::keyClick(w.field, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settings, 1);
    // An empty field shows that the comma was taken as a shortcut and not typed as well.
    EXPECT_EQ(w.field->text(), QString());
}

TEST_F(MainMenu, EditingShortcutsGoToTheFocusedField) {
    Window w(OTMainMenu::make(u"Zoru"_s));
    QTest::keyClicks(w.field, u"web"_s);
    // One undo removes all three letters, because the field groups uninterrupted typing into a
    // single step. The redo that follows depends on that step, so the order of these presses
    // matters.
    QTest::keyClick(w.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.field->text(), QString());
    QTest::keyClick(w.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.field->text(), u"web"_s);
    QTest::keyClick(w.field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.field->selectedText(), u"web"_s);
}

TEST_F(MainMenu, WindowItemsActOnTheActiveWindowAndEditingNeedsAFocus) {
    Window w(OTMainMenu::make(u"Zoru"_s));
    w.field->clearFocus();
    // Focus moves from the text field to the bare window, which has nowhere to paste, so perform()
    // reports false. The window can still receive the close shortcut sent next.
    w.widget.setFocus();
    EXPECT_FALSE(OTMainMenu::perform(OTMainMenu::Standard::paste));
    QTest::keyClick(&w.widget, Qt::Key_W, Qt::ControlModifier);
    // Closing only hides the widget, so the stack object is still valid to ask.
    EXPECT_FALSE(w.widget.isVisible());
}

TEST_F(MainMenu, AMenuShowsInTheLookOfTheWindowItBelongsTo) {
    // The system look is forced to light, so a dark menu can only have got its colour from the
    // window.
    OT::setSystemDarkForTesting(false);
    QMenu* file = OTMainMenu::menu(u"File"_s, {OTMainMenu::item(u"Scan"_s, u"r"_s, OTMainMenu::command, [] {})});
    Window w(OTMainMenu::make(u"Zoru"_s, {}, {}, {file}));
    OT::setLook(&w.widget, OT::Look::dark);
    // Copies the current palette and changes one role, leaving the others as they were.
    w.widget.setPalette([&] {
        QPalette p = w.widget.palette();
        p.setColor(QPalette::Window, OT::background().dark);
        return p;
    }());
    // Sending the signal by hand runs what is connected to it without opening a real pop-up.
    emit file->aboutToShow();
    EXPECT_EQ(file->palette().color(QPalette::Window), OT::background().dark);
}

using Toolbar = KitTest;

TEST_F(Toolbar, RowsStartClearOfTheWindowButtonsAndNeverMeet) {
    struct Row {
        const char* name;
        bool trafficLights;
        bool rtl;
        int leadingInset;
    };
    const Row rows[] = {
        {"with window buttons", true, false, 80},
        {"without", false, false, 16},
        {"with window buttons, right to left", true, true, 80},
        {"without, right to left", false, true, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* a = new QWidget;
        a->setFixedSize(300, 28);
        auto* b = new QWidget;
        b->setFixedSize(300, 28);
        OTToolbar bar({a}, {b}, row.trafficLights);
        bar.setLayoutDirection(row.rtl ? Qt::RightToLeft : Qt::LeftToRight);
        bar.resize(800, 46);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        EXPECT_EQ(bar.height(), 46);
        if (row.rtl) {
            // right() is the last pixel inside the rectangle, hence the added 1. With an inset of
            // 80 the row covers x 420 to 719, and 800 - 720 gives 80.
            EXPECT_EQ(800 - (a->geometry().right() + 1), row.leadingInset);
            EXPECT_EQ(b->x(), 12);
        } else {
            EXPECT_EQ(a->x(), row.leadingInset);
            EXPECT_EQ(800 - (b->geometry().right() + 1), 12);
        }
        // (46 - 28) / 2 = 9.
        EXPECT_EQ(a->y(), 9);  // centred
        // Too narrow for both: they still keep 12 apart.
        bar.setFixedWidth(row.leadingInset + 600 + 12 + 12);
        // The new width is the inset, two rows of 300, a gap of 12 and an end margin of 12, so 704
        // for an inset of 80. Pending events are handled before the geometry is read.
        QApplication::processEvents();
        // Put in screen order first, because right to left places b on the left; the gap is then
        // measured the same way for both directions.
        const QRect left = row.rtl ? b->geometry() : a->geometry();
        const QRect right = row.rtl ? a->geometry() : b->geometry();
        EXPECT_GE(right.left() - (left.right() + 1), 12);
    }
}

TEST_F(Toolbar, AHairlineRunsAlongTheBottomEdge) {
    Backdrop back(Qt::white);
    auto* bar = new OTToolbar({}, {}, false, &back);
    back.resize(300, 46);
    bar->resize(300, 46);
    // Row 45 is the last of 46, and the row above it must still show the white backdrop, so the
    // line is one pixel high. The expected colour is blended over white, as the grab shows it.
    EXPECT_COLOR_NEAR(at(back, 150, 45), over(OT::line().light, Qt::white));
    EXPECT_COLOR_NEAR(at(back, 150, 44), QColor(Qt::white));
}

TEST(KeyCaps, KeyNamesAreSpokenInTheInterfaceLanguage) {
    struct Row {
        bool arabic;
        QString cap;
        QString said;
    };
    // Each symbol becomes a word and the words are joined with hyphens, while a plain letter such
    // as K is passed through unchanged.
    const Row rows[] = {
        {false, u"⌃⌥⇧⌘K"_s, u"Control-Option-Shift-Command-K"_s},
        {true, u"⌃⌥⇧⌘K"_s, u"تحكم-خيار-تبديل-أمر-K"_s},
        {true, u"⏎⌫⎋⇥␣"_s, u"إدخال-حذف-خروج-جدولة-مسافة"_s},
    };
    for (const Row& row : rows) {
        L::ScopedLanguageForTesting language(row.arabic);
        EXPECT_EQ(OTKeyCap::spoken(row.cap), row.said) << row.said.toStdString();
    }
}

}  // namespace
