// The result dialogs and the Undo toast in the window's smallest size, in
// English and Arabic: every line of theirs is whole (wrapped, or ending in
// "…" with the whole as its tooltip), nothing is drawn over anything, and a
// dialog's text takes the card's width rather than a narrow column of it.

#include "ActionFixture.h"

#include "tests/ui/window/ReadingFaults.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTToast.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/window/SafekeepingFlow.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace actions_test {
namespace {

using ResultDialogs = OnTheDemo;

// The shown dialog's title and detail wrap across the card, and nothing in
// the dialog is cut or drawn over anything in it (the window behind is dimmed).
void expectReadable(MainWindowController& main) {
    QTest::qWait(50);  // the result's own layout settles
    ASSERT_NE(main.dialogs().modal(), nullptr);
    const auto* body = main.dialogs().modal()->findChild<DialogBody*>();
    ASSERT_NE(body, nullptr);
    const int room = body->column()->width();
    for (const QString& id : {Dialog::titleID, Dialog::detailID}) {
        const auto labels = main.dialogs().modal()->findChildren<QLabel*>(id);
        ASSERT_FALSE(labels.isEmpty());
        const QLabel* label = labels.back();
        if (!label->isVisibleTo(main.window()) || label->text().isEmpty()) continue;
        const int oneLine = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_GE(label->width(), std::min(oneLine, room * 3 / 4))
            << label->text().toStdString() << ": " << label->width() << " of " << room;
    }
    const QStringList faults = testing_support::readingFaults(main.dialogs().modal());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString();
}

TEST_F(ResultDialogs, AtTheSmallestSizeEveryResultAndTheUndoToastReadWhole) {
    Toast::setOffScreen(false);
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        auto words = [arabic](const char* english, const char* inArabic) { return std::string(arabic ? inArabic : english); };
        WindowSources s = sources(true);
        s.savedFolder = sandbox->saved();
        MainWindowController main(std::move(s));
        main.showWindow();
        scan(main);
        main.window()->resize(1100, 720);
        QApplication::processEvents();

        const Project* notes = named(main, "ml-notebooks");
        ASSERT_NE(notes, nullptr);
        main.safekeeping().archiveProject(notes->url);
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<OTButton*>(u"archive.run"_s); }));
        main.dialogs().pressPrimary();
        ASSERT_TRUE(waitForTitle(main, words("Archived and checked", "أُرشف وفُحص"))) << titleOf(main);
        {
            SCOPED_TRACE("archived");
            expectReadable(main);
        }
        main.dialogs().modal()->closeModal();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }));

        const Project* shop = named(main, "storefront-web");
        ASSERT_NE(shop, nullptr);
        main.safekeeping().backUpProjects({shop->url});
        ASSERT_TRUE(waitForTitle(main, words("Back up Git history", "انسخ سجل Git احتياطيًا"))) << titleOf(main);
        main.dialogs().pressPrimary();
        ASSERT_TRUE(waitForTitle(main, words("History backed up", "نُسخ السجل احتياطيًا"))) << titleOf(main);
        {
            SCOPED_TRACE("backed up");
            expectReadable(main);
        }
        main.dialogs().modal()->closeModal();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr; }));

        main.freeUp().freeAll();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() && main.dialogs().modal()->findChild<OTButton*>(u"freeup.move"_s); }));
        main.dialogs().modal()->findChild<OTButton*>(u"freeup.move"_s)->click();
        ASSERT_TRUE(waitForTitle(main, words("Freed and in the Trash", "أُفرغت وهي في سلة المهملات"))) << titleOf(main);
        {
            SCOPED_TRACE("freed");
            expectReadable(main);
        }

        main.dialogs().modal()->findChild<OTButton*>(u"freed.undo"_s)->click();
        ASSERT_TRUE(waitFor([&] { return main.dialogs().modal() == nullptr && !Toast::shownText().isEmpty(); }, 60'000));
        QApplication::processEvents();
        {
            SCOPED_TRACE("the Undo toast");
            // It floats over the window's content, inside the window.
            auto* toast = main.window()->findChild<QWidget*>(QString::fromLatin1(OTToast::cardID));
            ASSERT_NE(toast, nullptr);
            const QRect inWindow(toast->mapTo(main.window(), QPoint(0, 0)), toast->size());
            EXPECT_TRUE(main.window()->rect().contains(inWindow));
            const QStringList faults = testing_support::readingFaults(toast);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString();
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

}  // namespace
}  // namespace actions_test
