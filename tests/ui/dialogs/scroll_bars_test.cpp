// A dialog that is taller than its room scrolls as the window's pages do: its
// scroll bars are drawn over the content only while it moves, never as a
// standing bar with arrows in the middle of the card.

#include "ActionFixture.h"

#include "ui/dialogs/FreeUpList.h"
#include "ui/views/MoreBelow.h"
#include "ui/views/Theme.h"
#include "ui/dialogs/DialogBody.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace actions_test {
namespace {

using DialogScrolling = OnTheDemo;

// The scroll areas of the widget whose bars stand beside the content.
QStringList standingBars(QWidget* root) {
    QStringList out;
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        const QScrollBar* bar = area->verticalScrollBar();
        if (!bar->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, bar))
            out << QString::fromLatin1(area->parentWidget()->metaObject()->className());
    }
    return out;
}

TEST_F(DialogScrolling, AtTheSmallestSizeTheFreeUpDialogsBarsHideThemselves) {
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        MainWindowController main(sources(false));
        main.showWindow();
        scan(main);
        main.window()->resize(1100, 720);
        main.freeUp().freeAll();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
        QApplication::processEvents();
        {
            SCOPED_TRACE("the dialog's column");
            ASSERT_FALSE(main.dialogs().modal()->findChildren<QAbstractScrollArea*>().isEmpty());
            const QStringList standing = standingBars(main.dialogs().modal());
            EXPECT_TRUE(standing.isEmpty()) << standing.join(u", "_s).toStdString();
        }
        {
            SCOPED_TRACE("every folder, in the list's own box");
            auto* list = main.dialogs().modal()->findChild<FreeUpList*>();
            list->showAllPressed();
            QApplication::processEvents();
            ASSERT_FALSE(list->findChildren<QAbstractScrollArea*>().isEmpty());
            const QStringList standing = standingBars(main.dialogs().modal());
            EXPECT_TRUE(standing.isEmpty()) << standing.join(u", "_s).toStdString();
        }
        main.dialogs().modal()->closeModal();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A dialog taller than its room says so at rest: with bars that hide
// themselves, the free-up list in Arabic ended at its sixth folder and looked
// whole, its "more" line and safety line out of view. The cue sits inside the
// card at the foot of the column, and goes once the end is in view.
TEST_F(DialogScrolling, ATallerDialogShowsItHasMoreBelowUntilTheEndIsInView) {
    DialogBody::screenHeightOverride = 800;
    int overflowed = 0;
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        MainWindowController main(sources(false));
        main.showWindow();
        scan(main);
        main.window()->resize(1280, 800);
        main.freeUp().freeAll();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
        QTest::qWait(50);
        auto* body = main.dialogs().modal()->findChild<DialogBody*>();
        ASSERT_NE(body, nullptr);
        QScrollArea* column = nullptr;
        for (auto* area : body->findChildren<QScrollArea*>())
            if (area->widget() == body->column()) column = area;
        ASSERT_NE(column, nullptr);
        auto* cue = column->findChild<QWidget*>(QString::fromLatin1(UI::moreBelowID), Qt::FindDirectChildrenOnly);
        ASSERT_NE(cue, nullptr);
        QScrollBar* bar = column->verticalScrollBar();
        if (bar->maximum() > 0) {
            ++overflowed;
            EXPECT_TRUE(cue->isVisibleTo(main.window()));
            const QRect inCard(cue->mapTo(main.dialogs().modal()->card(), QPoint(0, 0)), cue->size());
            EXPECT_TRUE(main.dialogs().modal()->card()->rect().contains(inCard));
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        EXPECT_FALSE(cue->isVisibleTo(main.window())) << "with the end in view";
        main.dialogs().modal()->closeModal();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }));
    }
    // The Arabic list, with its taller lines, is the one that overflowed.
    EXPECT_GE(overflowed, 1);
    DialogBody::screenHeightOverride.reset();
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// "Show all" shows all the window has room for: the list used to stay in a
// box of about seven rows at every window size, ending on a row edge with
// no cue. Now it grows with the window until the dialog meets the window's
// edge, and past that its rows scroll under a header that stays, with the
// cue at their foot; the dialog itself does not scroll, so its heading and
// buttons stay in view.
TEST_F(DialogScrolling, ShowAllGrowsTheListToTheWindowThenScrollsItsRows) {
    DialogBody::screenHeightOverride = 1440;  // the window, not the screen, bounds the dialog
    struct Size {
        int width, height;
    };
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        MainWindowController main(sources(false));
        main.showWindow();
        scan(main);
        main.freeUp().freeAll();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<FreeUpList*>(); }));
        Modal* modal = main.dialogs().modal();
        auto* list = modal->findChild<FreeUpList*>();
        list->showAllPressed();
        QTest::qWait(50);
        QScrollArea* box = list->rowsBox();
        ASSERT_NE(box, nullptr);
        auto* body = modal->findChild<DialogBody*>();
        QScrollArea* column = nullptr;
        for (auto* area : body->findChildren<QScrollArea*>())
            if (area->widget() == body->column()) column = area;
        ASSERT_NE(column, nullptr);
        const QString folder = QString::fromStdString(L::t("Folder", "المجلد"));

        int lastHeight = 0;
        bool scrolled = false, grewPastTheOldBox = false;
        for (const Size& size : {Size{1100, 720}, Size{1280, 800}, Size{1600, 1000}}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            main.window()->resize(size.width, size.height);
            // The card follows the list through a few turns of layout: waited
            // for, with room for a loaded machine.
            const auto settled = [&] {
                const bool whole = box->viewport()->height() >= box->widget()->height();
                return column->verticalScrollBar()->maximum() == 0 &&
                       (whole || modal->card()->height() >= modal->cardRoom() - 4);
            };
            waitFor(settled, 5000);
            const int rowsHeight = box->widget()->height();
            // The card fits the window, and the dialog's own column does not scroll.
            EXPECT_LE(modal->card()->height(), modal->cardRoom() + 1);
            EXPECT_TRUE(modal->rect().contains(QRect(modal->card()->mapTo(modal, QPoint(0, 0)), modal->card()->size())));
            EXPECT_EQ(column->verticalScrollBar()->maximum(), 0);
            // The header stays above the moving rows.
            bool header = false;
            for (auto* label : list->findChildren<QLabel*>())
                if (label->text().compare(folder, Qt::CaseInsensitive) == 0 && label->isVisibleTo(modal) &&
                    !box->isAncestorOf(label))
                    header = true;
            EXPECT_TRUE(header);
            auto* cue = box->findChild<QWidget*>(QString::fromLatin1(UI::moreBelowID), Qt::FindDirectChildrenOnly);
            ASSERT_NE(cue, nullptr);
            if (box->viewport()->height() < rowsHeight) {
                // Past the room: the rows scroll, the cue says so, and the
                // dialog took all the room the window gives it.
                scrolled = true;
                EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
                EXPECT_TRUE(cue->isVisibleTo(modal));
                EXPECT_GE(modal->card()->height(), modal->cardRoom() - 4);
            } else {
                EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
                EXPECT_FALSE(cue->isVisibleTo(modal));
            }
            EXPECT_GE(box->height(), lastHeight) << "a taller window shows no fewer rows";
            lastHeight = box->height();
            grewPastTheOldBox = grewPastTheOldBox || box->height() > FreeUpList::standaloneHeight;
        }
        EXPECT_TRUE(scrolled) << "the smallest window scrolls the rows";
        EXPECT_TRUE(grewPastTheOldBox);
        modal->closeModal();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }));
    }
    DialogBody::screenHeightOverride.reset();
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
}  // namespace actions_test
