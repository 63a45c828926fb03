/*
 * Exercises a modal sheet through its public calls: width limits, button order, keyboard answers,
 * focus and reuse. A sheet is built from a title and optional parts, present() puts it up in a
 * panel with a callback, and a key, a click or answer() ends it. That one answer reaches the
 * callback and panel() goes back to null, after which the same sheet can be presented again.
 */
#include "kit_test_support.h"

#include "ui/kit/OTButton.h"
#include "ui/kit/OTField.h"
#include "ui/kit/OTSheet.h"
#include "ui/kit/OTWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Sheets = KitTest;

TEST_F(Sheets, WidthsAreClampedBetween480And720) {
    EXPECT_EQ(OTSheet::clampWidth(300), 480);
    EXPECT_EQ(OTSheet::clampWidth(900), 720);
    EXPECT_EQ(OTSheet(u"T"_s).width(), 600);
    EXPECT_EQ(OTSheet(u"T"_s, std::nullopt, nullptr, std::nullopt, std::nullopt, false, {}, 300).width(), 480);
}

TEST_F(Sheets, TheFooterListsExtraThenCancelThenAction) {
    OTSheet full(u"Export"_s, u"Pick what to keep."_s, nullptr, u"Export"_s, u"Cancel"_s, false, {new OTButton(u"Options…"_s)});
    EXPECT_EQ(full.buttonTitles(), (QStringList{u"Options…"_s, u"Cancel"_s, u"Export"_s}));
    OTSheet bare(u"Info"_s, std::nullopt, nullptr, std::nullopt, std::nullopt, false, {new OTButton(u"Help"_s)});
    EXPECT_EQ(bare.primary(), nullptr);
    EXPECT_EQ(bare.cancelButton(), nullptr);
    EXPECT_EQ(bare.buttonTitles(), QStringList{u"Help"_s});
    // Positions exist only once the layout has run, so the sheet gets its preferred height, is
    // shown and has its events processed before the two buttons are compared.
    full.resize(600, full.sizeHint().height());
    full.show();
    QApplication::processEvents();
    EXPECT_GT(full.primary()->geometry().left(), full.cancelButton()->geometry().left()) << "the action is trailing";
}

TEST_F(Sheets, AnswersOnceAndReturnFollowsTheDestructiveRule) {
    struct Row {
        const char* name;
        bool destructive;
        int key;
        // Empty means the callback must not have run at the time of the check, which differs from
        // an answer of false.
        std::optional<bool> answer;
    };
    const Row rows[] = {
        {"return accepts", false, Qt::Key_Return, true},
        {"escape cancels", false, Qt::Key_Escape, false},
        {"destructive: return does nothing", true, Qt::Key_Return, std::nullopt},
        {"destructive: escape cancels", true, Qt::Key_Escape, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        window.show();
        OTSheet sheet(u"Delete?"_s, std::nullopt, nullptr, u"Delete"_s, u"Cancel"_s, row.destructive);
        std::optional<bool> got;
        int calls = 0;
        sheet.present(&window, [&](bool yes) {
            got = yes;
            ++calls;
        });
        ASSERT_NE(sheet.panel(), nullptr);
        EXPECT_EQ(sheet.panel()->windowModality(), Qt::WindowModal);
        QKeyEvent key(QEvent::KeyPress, row.key, Qt::NoModifier);
        QApplication::sendEvent(&sheet, &key);
        EXPECT_EQ(got, row.answer);
        if (row.destructive) {
            EXPECT_EQ(sheet.primary()->kind(), OTButton::Kind::danger);
        }
        // In the destructive Return row nothing has answered yet, so the first click gives the one
        // call. In the other rows the key already answered and both clicks must be ignored. Either
        // way calls ends at 1.
        sheet.primary()->click();
        sheet.primary()->click();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(sheet.panel(), nullptr);
    }
}

TEST_F(Sheets, ASheetWithAFieldOpensWithItFocusedAndCanBePresentedAgain) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(OTLabel(u"A label"_s));
    auto* field = new OTField(u"Name"_s);
    column->addWidget(field);
    OTSheet sheet(u"Rename"_s, std::nullopt, content, u"Rename"_s);
    int answers = 0;
    sheet.present(nullptr, [&](bool) { ++answers; });
    QApplication::setActiveWindow(sheet.panel());
    QApplication::processEvents();
    // Where keyboard focus shows up depends on whether the platform activated the panel, so the
    // panel's own record of its focus widget counts too.
    EXPECT_TRUE(field->hasFocus() || QApplication::focusWidget() == field || sheet.panel()->focusWidget() == field);
    EXPECT_LE(sheet.panel()->height(), 630);
    sheet.answer(false);
    sheet.present(nullptr, [&](bool) { ++answers; });
    sheet.answer(true);
    sheet.answer(true);  // nothing up: calls nothing
    EXPECT_EQ(answers, 2);
}

}  // namespace
