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

}  // namespace
}  // namespace actions_test
