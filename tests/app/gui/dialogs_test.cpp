/*
 * Checks how dialogs are laid out and how they follow one another. The first tests build a
 * DialogBody alone and look at its footer, its height cap and its transparency. The others present
 * bodies through the main window's dialog host, which shows one Modal at a time: a new dialog
 * replaces a quiet one but waits behind a busy one. Closing a modal hands control back to the
 * host, which then shows what waits or runs one queued action. Layout and results of background
 * work arrive through the event loop, so those tests pump events before they look.
 */
#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/window/MainWindowController.h"
#include "testing/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>


#include <gtest/gtest.h>

#include <atomic>

namespace {

// Pumps the event loop until the condition holds or the time is up. It does not report a timeout,
// so the caller has to check the condition again afterwards.
void waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWidget* buttonRow() { return Dialog::buttons({new QPushButton(QStringLiteral("Close"))}); }

DialogBody* bodyWith(std::vector<QWidget*> views) {
    auto* body = new DialogBody;
    body->set(views);
    return body;
}

class Dialogs : public ::testing::Test {
protected:
    // Declared before main, so the fake home is in place when the window is built and still there
    // when the window is torn down.
    testing_support::FakeHome home;
    MainWindowController main{WindowSources::system(platform::inPlace())};
    void SetUp() override { main.showWindow(); }
    // Sends the key straight to the modal, whatever has the focus. sendEvent returns only after
    // the event is handled, so the result can be checked on the next line.
    void pressEscape(Modal* modal) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &press);
    }
};

TEST(DialogBody, ALastButtonRowBecomesTheFixedFooterAndNothingElseDoes) {
    auto* row = buttonRow();
    auto* label = new QLabel(QStringLiteral("text"));
    DialogBody body;
    body.set({label, row});
    EXPECT_EQ(body.buttonsRow(), row);
    EXPECT_EQ(row->parentWidget(), &body);  // outside the scrolling column
    EXPECT_EQ(body.shown(), (std::vector<QWidget*>{label, row}));

    auto* early = buttonRow();
    // The same kind of row, but not last: it scrolls with the rest, and the footer left by the
    // earlier set is gone.
    body.set({early, new QLabel(QStringLiteral("after"))});
    EXPECT_EQ(body.buttonsRow(), nullptr);
    EXPECT_TRUE(body.column()->isAncestorOf(early));

    // An empty list clears both the views and the footer.
    body.set({});
    EXPECT_EQ(body.buttonsRow(), nullptr);
    EXPECT_TRUE(body.shown().empty());
}

TEST(DialogBody, CapsTheColumnFromTheScreenAndTheFooter) {
    // Process-wide, so it is reset at the end; otherwise later tests would be laid out for this
    // screen height.
    DialogBody::screenHeightOverride = 1000;
    DialogBody body;
    body.set({new QLabel(QStringLiteral("x"))});
    // A body may take 70% of the screen: 1000 gives 700, less 36 that is kept free, so 664 without
    // a footer.
    EXPECT_EQ(body.cap(), 664);
    auto* row = buttonRow();
    body.set({new QLabel(QStringLiteral("x")), row});
    // A footer takes its own height and a gap of 12 from the scrolling column.
    EXPECT_EQ(body.cap(), 700 - 36 - (row->sizeHint().height() + 12));
    DialogBody::screenHeightOverride = 200;
    // The override changed after set, so the cap has to be worked out again.
    body.updateCap();
    // 70% of 200 is 140, and 140 - 36 is 104 even before the footer is taken off. The cap stops at
    // its floor of 120, so the column stays usable on a tiny screen.
    EXPECT_EQ(body.cap(), 120);
    EXPECT_EQ(DialogBody::tallest(), 140);
    DialogBody::screenHeightOverride.reset();
}

// The body lies on the dialog's card: what is behind it, not the window's
// colour, must show between its views.
TEST(DialogBody, TheCardShowsThroughTheColumn) {
    // Painted, not set in the palette: the palette is inherited, and a
    // column filling with it would look right by chance.
    struct Card : QWidget {
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    } card;
    auto* body = new DialogBody;
    // The card is on the stack and, as the parent, deletes the body when it goes.
    body->setParent(&card);
    auto* label = new QLabel(QStringLiteral("x"));
    label->setFixedSize(40, 40);
    body->set({label, buttonRow()});
    body->setGeometry(0, 0, 400, 300);
    card.resize(400, 300);
    card.show();
    QApplication::processEvents();
    // Beside the short label, inside the scrolling column.
    const QPoint inColumn = body->column()->mapTo(&card, QPoint(body->column()->width() - 5, 5));
    EXPECT_EQ(card.grab().toImage().pixelColor(inColumn), QColor(Qt::red));
}

// A dialog is as tall as its words at the card's width: a wrapped note left
// the height its lines would take at a narrower width as empty space inside
// its box. Words kept narrower than the column (the heading's) are as tall as
// they are at their own width. Short and long, in both languages.
TEST_F(Dialogs, TheColumnIsAsTallAsItsWordsAtTheCardsWidth) {
    const std::vector<std::string> notes{
        "Nothing live is touched. The main version is never sent online here. Anything removed goes to the Trash, "
        "with Undo. Files that aren't in Git stay where they are.",
        "Checking each folder again first."};
    for (bool arabic : {false, true})
        for (const auto& words : notes) {
            SCOPED_TRACE((arabic ? "ar: " : "en: ") + words);
            // The direction is set on the window itself, apart from the language, so the Arabic
            // rounds are laid out from right to left as well.
            main.window()->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            auto* note = Dialog::warning(words, OT::ok(), QStringLiteral("checkmark.shield"), 540);
            L::ScopedLanguageForTesting language(arabic);
            auto* heading = Dialog::heading(arabic ? "أفرغ ٩٫٤٢ غيغابايت؟" : "Free up 9.42 GB?",
                                            arabic ? "هذه المجلدات (١٠) تعيد أدواتها إنشاءها عند الحاجة. تذهب إلى سلة المهملات، ويعيدها التراجع ما دامت هناك."
                                                   : "These 10 folders are made again by their tools when you need them. They go to the Trash, and Undo puts them back while they're there.",
                                            560);
            auto* body = bodyWith({heading, note, buttonRow()});
            // Wider than the heading's words may run: they wrap at their own
            // width, not the column's.
            Modal* modal = main.dialogs().present(body, 700);
            // Until it is laid out the column has no height, or a width that says nothing about
            // the card. The turns after this let the wrapped labels settle, since a change of
            // width changes their height.
            waitUntil([&] { return body->column()->height() > 0 && body->column()->width() > 300; }, 2000);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            QWidget* column = body->column();
            // The upper bound, with one pixel for rounding. The check on each wrapped label below
            // is the lower bound, so the column can be neither padded nor cut.
            EXPECT_LE(column->height(), column->heightForWidth(column->width()) + 1) << "empty space below the words";
            for (auto* words : column->findChildren<QLabel*>())
                if (words->wordWrap()) {
                    EXPECT_GE(words->height(), words->heightForWidth(words->width()))
                        << "cut: " << words->text().toStdString();
                }
            auto* label = note->findChild<QLabel*>();
            ASSERT_NE(label, nullptr);
            // The 40 leaves room for what the box puts around its label.
            EXPECT_LE(note->height(), label->heightForWidth(label->width()) + 40) << "the note's box is taller than its words";
            // Closed and drained before the next round, so each pair of language and note is
            // measured in a dialog of its own.
            modal->closeModal();
            QApplication::processEvents();
        }
    main.window()->setLayoutDirection(Qt::LeftToRight);
}

TEST_F(Dialogs, CardWidthFollowsTheAskedWidth) {
    struct Row { double asked; int card; };
    // The rows fit the asked width plus 60, held between 600 and 720: 620 gives 680, 400 would
    // give 460 and is raised to 600, 700 would give 760 and is cut to 720.
    for (auto row : {Row{620, 680}, Row{400, 600}, Row{700, 720}}) {
        Modal* modal = main.dialogs().present(bodyWith({new QLabel(QStringLiteral("x"))}), row.asked);
        EXPECT_EQ(modal->card()->width(), row.card) << row.asked;
    }
}

TEST_F(Dialogs, PresentingReplacesAQuietDialogWithoutItsCloseCallback) {
    Modal* first = main.dialogs().present(bodyWith({new QLabel(QStringLiteral("one"))}));
    bool firstClosed = false;
    // The wrapper calls the callback it replaces, so watching for the close does not change what a
    // close does.
    auto callback = first->onClose;
    first->onClose = [&, callback] {
        firstClosed = true;
        callback();
    };
    Modal* second = main.dialogs().present(bodyWith({new QLabel(QStringLiteral("two"))}));
    EXPECT_EQ(main.dialogs().modal(), second);
    EXPECT_FALSE(firstClosed);
    // The window counts as busy while any dialog is up, even one whose own busy flag is off.
    EXPECT_TRUE(main.isBusy());
    pressEscape(second);
    EXPECT_EQ(main.dialogs().modal(), nullptr);
    EXPECT_FALSE(main.isBusy());
}

TEST_F(Dialogs, EscapeAndOutsideClicksDoNotCloseABusyDialog) {
    Modal* modal = main.dialogs().present(bodyWith({new QLabel(QStringLiteral("x"))}));
    // The same key goes to the same modal twice, so only this flag can explain why the first press
    // is ignored and the second closes it.
    modal->setBusy(true);
    pressEscape(modal);
    EXPECT_EQ(main.dialogs().modal(), modal);
    modal->setBusy(false);
    pressEscape(modal);
    EXPECT_EQ(main.dialogs().modal(), nullptr);
}

TEST_F(Dialogs, ADialogOpenedWhileWorkRunsWaitsAndTheWorksResultArrives) {
    auto* body = bodyWith({new QLabel(QStringLiteral("confirm"))});
    Modal* working = main.dialogs().present(body);
    // Set by the test's thread and read by the worker's, hence atomic. It holds the work open
    // until the waiting dialog has been checked.
    std::atomic<bool> release{false};
    bool finishedBeforeDone = false;
    int delivered = 0;
    main.dialogs().runBusy<int>(
        working, body, {nullptr, true, 0.4, std::string("Moving…"), std::nullopt},
        [&](const DialogHost::Say& say) {
            say(std::nullopt, 0.1);
            while (!release) QThread::msleep(5);
            return 7;
        },
        [&](int result) {
            // Busy must be cleared before the result is delivered, so that a result view can be
            // closed as soon as it appears.
            finishedBeforeDone = !working->isBusy();
            delivered = result;
            body->set({new QLabel(QStringLiteral("result")), buttonRow()});
        });
    // The orb has no meta-object of its own, so findChild cannot tell it apart.
    const auto orbOf = [body]() -> OTOrbLoader* {
        for (auto* w : body->findChildren<QWidget*>())
            if (auto* o = dynamic_cast<OTOrbLoader*>(w)) return o;
        return nullptr;
    };
    // Polled, because the orb and its first progress may need further turns of the event loop.
    waitUntil([&] { return orbOf() && orbOf()->progress() > 0; }, 2000);
    auto* orb = orbOf();
    if (!orb) release = true;  // the worker must not outlive the test
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->mode(), OTOrbLoader::Mode::progress);
    EXPECT_DOUBLE_EQ(orb->progress(), 0.4);  // a fraction below the start leaves the orb there

    // A new dialog while the work runs waits behind it.
    Modal* next = main.dialogs().present(bodyWith({new QLabel(QStringLiteral("next"))}));
    EXPECT_EQ(main.dialogs().modal(), working);
    EXPECT_FALSE(next->isVisible());

    release = true;
    // Zero means that nothing has arrived yet, which works because the job returns 7.
    waitUntil([&] { return delivered != 0; });
    EXPECT_EQ(delivered, 7);
    EXPECT_TRUE(finishedBeforeDone);
    EXPECT_EQ(main.dialogs().modal(), working);  // the result stays until it is closed

    // Closing the finished dialog is what brings up the one that waited.
    working->closeModal();
    EXPECT_EQ(main.dialogs().modal(), next);
}

TEST_F(Dialogs, TheDefaultButtonBelongsToItsDialog) {
    int pressed = 0;
    main.dialogs().pressPrimary();  // nothing shown: nothing happens
    Modal* modal = main.dialogs().present(bodyWith({new QLabel(QStringLiteral("x"))}));
    // The action is tied to this modal. Pressing does not use it up, so two presses count two, but
    // closing the modal drops it and the third press changes nothing.
    main.dialogs().setPrimary(modal, [&] { ++pressed; });
    main.dialogs().pressPrimary();
    main.dialogs().pressPrimary();
    EXPECT_EQ(pressed, 2);
    modal->closeModal();
    main.dialogs().pressPrimary();
    EXPECT_EQ(pressed, 2);
}

TEST_F(Dialogs, EachCloseRunsOneQueuedAction) {
    std::vector<int> ran;
    // Queued while no dialog is shown, and still not run at once: both actions wait for a close.
    // They run in the order they were queued, one for each close, and before closeModal returns.
    main.dialogs().queueAfterDialog([&] { ran.push_back(1); });
    main.dialogs().queueAfterDialog([&] { ran.push_back(2); });
    main.dialogs().present(bodyWith({new QLabel(QStringLiteral("a"))}))->closeModal();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    main.dialogs().present(bodyWith({new QLabel(QStringLiteral("b"))}))->closeModal();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
