/*
 * Drives alerts with key events and clicks and checks their answer, style and layout. Without a
 * window the call blocks until it is answered, so the answer has to be queued first through
 * whenShown. With a window the call returns at once, and the test takes the alert from lastShown
 * and answers it afterwards. Either way an answer is a button number, firstButton for the
 * affirmative one and secondButton for cancel. Language and layout direction reach beyond one
 * alert, so they are set before it is built.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "ui/kit/OTAlert.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Alerts = KitTest;

// Delivers the event straight to the target, whatever has the focus, and returns only when it has
// been handled. Tests can therefore check the answer on the next line.
void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &down);
}

// Answers the next application-modal alert once it is running.
void whenShown(std::function<void(OTAlert::Dialog*)> act) {
    // A zero timer fires once an event loop runs, here the blocking alert's own, so this must be
    // called before the alert is opened. The callback is copied because this function has returned
    // by then.
    QTimer::singleShot(0, [act] {
        auto* d = dynamic_cast<OTAlert::Dialog*>(QApplication::activeModalWidget());
        // Leaves only this lambda when no alert is up; the test itself goes on.
        ASSERT_NE(d, nullptr);
        act(d);
    });
}

TEST_F(Alerts, MakeChoosesTheStyleFromToneAndDestructiveness) {
    struct Row {
        const char* name;
        OTTone tone;
        bool destructive;
        OTAlert::Style style;
    };
    // The destructive row has the mild info tone, so its critical style can come only from the
    // flag.
    const Row rows[] = {
        {"danger", OTTone::danger, false, OTAlert::Style::critical},
        {"destructive", OTTone::info, true, OTAlert::Style::critical},
        {"warn", OTTone::warn, false, OTAlert::Style::warning},
        {"neutral", OTTone::neutral, false, OTAlert::Style::informational},
        {"ok", OTTone::ok, false, OTAlert::Style::informational},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The caller owns what make() returns, and the unique_ptr deletes it at the end of each
        // round.
        std::unique_ptr<OTAlert::Dialog> d(OTAlert::make(u"Delete?"_s, std::nullopt, u"Delete"_s, OTAlert::cancelWord(), row.destructive, row.tone));
        EXPECT_EQ(d->style(), row.style);
        EXPECT_EQ(d->buttonCount(), 2);
    }
}

TEST_F(Alerts, ReturnAndEscapeFollowTheDestructiveRule) {
    struct Row {
        const char* name;
        bool destructive;
        int key;
        Qt::KeyboardModifiers mods;
        int answer;  // 0: still open
    };
    // With a cancel button present, Return on a destructive alert lands on cancel, just as Escape
    // does, and confirming takes Ctrl+Backspace.
    const Row rows[] = {
        {"return accepts", false, Qt::Key_Return, Qt::NoModifier, OTAlert::firstButton},
        {"escape cancels", false, Qt::Key_Escape, Qt::NoModifier, OTAlert::secondButton},
        {"destructive return cancels", true, Qt::Key_Return, Qt::NoModifier, OTAlert::secondButton},
        {"destructive escape cancels", true, Qt::Key_Escape, Qt::NoModifier, OTAlert::secondButton},
        {"destructive ctrl+backspace confirms", true, Qt::Key_Backspace, Qt::ControlModifier, OTAlert::firstButton},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<OTAlert::Dialog> d(OTAlert::make(u"Delete?"_s, u"It cannot be undone."_s, u"Delete"_s, OTAlert::cancelWord(), row.destructive));
        d->show();
        // Zero stands for no answer, so a key the alert ignores fails its row. QDialog's plain
        // reject code is 0 too, so closing without a button number would also show.
        int answer = 0;
        // Connected before the key is sent, because finished is emitted while press() is still
        // running.
        QObject::connect(d.get(), &QDialog::finished, [&](int code) { answer = code; });
        press(d.get(), row.key, row.mods);
        EXPECT_EQ(answer, row.answer);
    }
}

TEST_F(Alerts, ALoneDestructiveButtonKeepsReturn) {
    // Without a cancel word there is one button. Return has no cancel to go to, so it accepts even
    // though the alert is destructive.
    std::unique_ptr<OTAlert::Dialog> d(OTAlert::make(u"Erase?"_s, std::nullopt, u"Erase"_s, std::nullopt, true));
    EXPECT_EQ(d->buttonCount(), 1);
    EXPECT_TRUE(d->isDestructive());
    EXPECT_EQ(d->button(0)->kind(), OTButton::Kind::danger);
    d->show();
    int answer = 0;
    QObject::connect(d.get(), &QDialog::finished, [&](int code) { answer = code; });
    press(d.get(), Qt::Key_Return);
    EXPECT_EQ(answer, OTAlert::firstButton);
}

TEST_F(Alerts, TheAffirmativeButtonIsTrailingInEitherDirection) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "rtl" : "ltr");
        std::unique_ptr<OTAlert::Dialog> d(OTAlert::make(u"Delete?"_s, std::nullopt, u"Delete"_s));
        d->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        d->show();
        // Lets the layout settle, so that the button positions read next are final.
        QApplication::processEvents();
        // Button 0 is the affirmative one in both directions; only its place changes, to the right
        // in left-to-right and to the left in right-to-left.
        const int action = d->button(0)->geometry().center().x(), cancel = d->button(1)->geometry().center().x();
        EXPECT_TRUE(rtl ? action < cancel : action > cancel);
    }
}

TEST_F(Alerts, ConfirmWithoutAWindowAnswersBeforeReturningAndWithOneAfter) {
    std::optional<bool> answer;
    // Queued before confirm(), which does not return until this key press has answered it.
    whenShown([](OTAlert::Dialog* d) { press(d, Qt::Key_Return); });
    OTAlert::confirm(u"Relaunch now?"_s, std::nullopt, u"Relaunch"_s, OTAlert::cancelWord(), false, nullptr,
                     [&](bool yes) { answer = yes; });
    EXPECT_EQ(answer, std::optional<bool>(true));

    QWidget window;
    window.show();
    // Clears the true left from the first part, which would otherwise look like an early answer
    // below.
    answer.reset();
    int calls = 0;
    OTAlert::confirm(u"Delete?"_s, std::nullopt, u"Delete"_s, OTAlert::cancelWord(), true, &window, [&](bool yes) {
        answer = yes;
        ++calls;
    });
    EXPECT_FALSE(answer.has_value()) << "returns before the answer";
    auto d = OTAlert::lastShown();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    EXPECT_EQ(d->style(), OTAlert::Style::critical);
    press(d, Qt::Key_Return);
    EXPECT_EQ(answer, std::optional<bool>(false)) << "Return cancels a destructive alert";
    // The count shows that closing the alert does not report the answer a second time.
    EXPECT_EQ(calls, 1);
}

// On a window an alert is a sheet: frameless, at the top of the window's
// middle; its words follow the app's icon (the family's emblem without one),
// in either direction, and neither runs past the alert.
TEST_F(Alerts, OnAWindowItIsASheetAtTheTopOfTheMiddleLedByTheAppsIcon) {
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        // Set on the application before the window and the alert exist, so both take it up when
        // they are built.
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        QWidget window;
        window.setGeometry(100, 80, 700, 500);
        window.show();
        OTAlert::confirm(arabic ? u"أعيد فتح Ostrel Zoru الآن؟"_s : u"Reopen Ostrel Zoru now?"_s,
                         arabic ? u"تظهر اللغة الجديدة عند فتح Zoru مرة أخرى."_s : u"The new language shows when Zoru opens again."_s,
                         u"Reopen"_s, u"Later"_s, false, &window, [](bool) {});
        auto d = OTAlert::lastShown();
        ASSERT_TRUE(d);
        QApplication::processEvents();
        EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);
        // The alert is a window of its own with its geometry in screen coordinates, so the
        // parent's corner is mapped to the screen before comparing.
        const QPoint top = window.mapToGlobal(QPoint(0, 0));
        EXPECT_EQ(d->geometry().top(), top.y());
        // One pixel is allowed for rounding. For a window at 100 and 700 wide the middle is 450,
        // while an alert 400 wide from 250 to 649 has its centre() at 449.
        EXPECT_NEAR(d->geometry().center().x(), top.x() + window.width() / 2, 1);
        auto* icon = d->findChild<QLabel*>(u"ot.alert.icon"_s);
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        // Goes through every label but the icon, so the message and the detail are both held to
        // the same rules.
        for (auto* label : d->findChildren<QLabel*>()) {
            if (label == icon) continue;
            EXPECT_FALSE(label->geometry().intersects(icon->geometry())) << label->text().toStdString();
            EXPECT_TRUE(d->rect().contains(label->geometry())) << label->text().toStdString();
            // Leading: after the icon in reading order.
            EXPECT_TRUE(arabic ? label->geometry().right() < icon->geometry().left()
                               : label->geometry().left() > icon->geometry().right())
                << label->text().toStdString();
        }
        // Ends the sheet while its window still exists, before the next round builds another.
        d->done(OTAlert::secondButton);
    }
    // The direction belongs to the whole application, so it is put back for the tests that follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(Alerts, ProblemOffersOkOrTryAgainAndRetriesOnlyWhenAccepted) {
    // With neither a window nor a retry there is a single button, and the call blocks until this
    // click.
    whenShown([](OTAlert::Dialog* d) {
        EXPECT_EQ(d->buttonCount(), 1);
        EXPECT_EQ(d->style(), OTAlert::Style::critical);
        d->button(0)->click();
    });
    OTAlert::problem(u"Could not save"_s, std::nullopt, nullptr);

    QWidget window;
    window.show();
    int retries = 0;
    // One counter spans both rounds: Escape must add nothing and Return one. If Escape retried as
    // well, the total would be 2.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        OTAlert::problem(u"Could not save"_s, u"The disk is full."_s, &window, [&] { ++retries; });
        auto d = OTAlert::lastShown();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->buttonCount(), 2);
        press(d, key);
    }
    EXPECT_EQ(retries, 1);
}

TEST_F(Alerts, AskForTextTrimsAndTreatsBlanksAsCancel) {
    QWidget window;
    window.show();
    struct Row {
        QString typed;
        int key;
        std::optional<QString> answer;
    };
    // Trimming removes only the outer blanks, so the space inside "Release 2" stays. A text of
    // nothing but blanks gives no value even on Return, the same as Escape.
    const Row rows[] = {
        {u"  Release 2 \n"_s, Qt::Key_Return, u"Release 2"_s},
        {u" \t\n "_s, Qt::Key_Return, std::nullopt},
        {u"Release 2"_s, Qt::Key_Escape, std::nullopt},
    };
    for (const Row& row : rows) {
        int calls = 0;
        // Starts as a text no row expects, so a cancel, which reports no value, cannot be confused
        // with a callback that never ran.
        std::optional<QString> got = u"unset"_s;
        OTAlert::askForText(u"Name the version"_s, std::nullopt, u"Name"_s, {}, u"Save"_s, &window, [&](std::optional<QString> text) {
            got = text;
            ++calls;
        });
        auto d = OTAlert::lastShown();
        ASSERT_TRUE(d);
        auto* field = d->findChild<OTField*>();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->width(), 300);
        field->setText(row.typed);
        // The key goes to the alert and not to the field, so it is the alert's own handling that
        // is tested.
        press(d, row.key);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(got, row.answer);
    }
}

TEST_F(Alerts, ButtonsSpeakTheLanguage) {
    L::ScopedLanguageForTesting arabic(true);
    EXPECT_EQ(OTAlert::cancelWord(), u"إلغاء"_s);
    EXPECT_EQ(OTAlert::okWord(), u"حسنًا"_s);
    // Set while the Arabic scope is still alive: the later one wins, and the two end in reverse
    // order.
    L::ScopedLanguageForTesting english(false);
    EXPECT_EQ(OTAlert::okWord(), u"OK"_s);
}

}  // namespace

// The window is as tall as its lines: a wrapped text gets the height its
// lines take at the window's width, no more (Arabic lines, laid out from a
// taller face, left wide gaps above and below the text) and no less.
TEST_F(Alerts, TheWindowIsAsTallAsItsLines) {
    struct Row {
        const char* name;
        bool arabic;
        QString message, detail;
    };
    const Row rows[] = {
        {"English", false, u"Ostrel Zoru 2.0 is ready"_s, u"A newer version is available. You have 1.4.2."_s},
        {"Arabic", true, u"الإصدار 2.0 من Ostrel Zoru جاهز"_s, u"توفّرت نسخة أحدث. لديك 1.4.2."_s},
        {"Arabic, long", true, u"لم يُثبَّت التحديث"_s,
         u"التحديث غير موقَّع من Ostrel، لذلك لم يُثبَّت. جرّب مرة أخرى لاحقًا أو نزّل النسخة من الموقع."_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Comes before the dialog is built, so its labels are laid out under the row's language
        // from the start.
        L::ScopedLanguageForTesting language{row.arabic};
        OTAlert::Dialog dialog(row.message, row.detail, OTAlert::Style::informational);
        dialog.setLayoutDirection(row.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        dialog.addButton(u"OK"_s);
        dialog.show();
        QApplication::processEvents();
        for (auto* label : dialog.findChildren<QLabel*>()) {
            // Only a wrapping label trades width for height; the others have no such height to
            // compare with.
            if (!label->wordWrap()) continue;
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            // One pixel of slack for rounding. If the lines need 40 at this width, 40 and 41 pass,
            // 39 would cut the text and 42 would leave a gap.
            EXPECT_LE(label->height(), label->heightForWidth(label->width()) + 1);
        }
        dialog.close();
    }
}
