// A dialog that is taller than its room scrolls as the window's pages do: its
// scroll bars are drawn over the content only while it moves, never as a
// standing bar with arrows in the middle of the card.

#include "ActionFixture.h"

#include "ui/dialogs/FreeUpList.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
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
        main.freeAllPressed();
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

}  // namespace
}  // namespace actions_test
