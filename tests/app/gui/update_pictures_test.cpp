// The tray menu and the update windows in both looks and both languages.
// Each picture must show its whole text; with OZ_SHOTS set to a folder the
// pictures are written there for a reviewer.

#include "app/TrayIcon.h"
#include "app/UpdateController.h"
#include "config/Preferences.h"
#include "language/L.h"
#include "platform/Services.h"
#include "testing/TempDir.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTAlert.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// Fails on an empty picture even when nothing is to be written. An ASSERT here leaves this
// function only, so the caller goes on to the next picture.
void save(const QPixmap& picture, const QString& name) {
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    if (const char* folder = std::getenv("OZ_SHOTS")) {
        ASSERT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
}

// Every label's text fits its width on one line, or wraps.
void expectLabelsFit(QWidget* window) {
    // Hidden labels have no settled width and wrapped ones may take more lines, so both are passed
    // over. The extra pixel allows for rounding in the text's measure.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width() + 1)
            << label->text().toStdString();
    }
}

TEST(UpdatePictures, TheTrayMenuAndTheUpdateWindowsInBothLooksAndLanguages) {
    // Must exist before the store is asked for in the next line.
    testing_support::FakeHome home;
    const auto preferences = platform::inPlace().defaults;
    Preferences::setShowsInMenuBar(*preferences, true);
    Preferences::setChecksWeekly(*preferences, true);
    // Taken once and handed to each tray as its clock, so the last scan lies exactly three hours
    // back in all four rounds.
    auto now = platform::Clock::now();
    Preferences::setLastScan(*preferences, now - 3h);
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The look is applied before the round's widgets are built, and likewise the language and
        // direction, so that each picture is made under one setting.
        for (OT::Look look : {OT::Look::light, OT::Look::dark}) {
            OT::apply(look);
            // Gives each round its own file names, such as "tray-menu-en-" followed by the look,
            // so no picture overwrites another.
            QString suffix = QStringLiteral("-%1-%2").arg(arabic ? QStringLiteral("ar") : QStringLiteral("en"),
                                                         OT::rawValue(look));
            SCOPED_TRACE(suffix.toStdString());

            // Empty hooks are enough, since no item is triggered.
            TrayIcon tray(preferences, TrayHooks{}, nullptr, [now] { return now; });
            tray.update(12'400'000'000, 3);
            tray.menu()->popup(QPoint(40, 40));
            // The popup needs the event loop to be laid out and painted before it is grabbed.
            QTest::qWait(50);
            save(tray.menu()->grab(), QStringLiteral("tray-menu") + suffix);
            tray.menu()->hide();

            // Version 2.1 is offered to a program at 2.0, so the box shows an offer.
            update::Feed feed{"2.1", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt};
            auto offer = UpdateController::makeAlertBox(update::offer(feed, {"Ostrel Zoru", "2.0", "57"}));
            offer->show();
            QTest::qWait(50);
            // Has to follow show(), because labels that are not visible are skipped and would pass
            // unmeasured.
            expectLabelsFit(offer.get());
            save(offer->grab(), QStringLiteral("update-offer") + suffix);

            update::Failure failure{update::FailureKind::notSigned, {}};
            auto failed = UpdateController::makeAlertBox(
                {update::failureTitle(), update::failureText(failure), {update::okTitle()}});
            failed->show();
            QTest::qWait(50);
            expectLabelsFit(failed.get());
            save(failed->grab(), QStringLiteral("update-failed") + suffix);

            // No smart pointer holds this dialog: closing it at the end of the round is what
            // disposes of it.
            QDialog* progress = UpdateController::makeProgressWindow();
            progress->show();
            QTest::qWait(50);
            expectLabelsFit(progress);
            save(progress->grab(), QStringLiteral("update-progress") + suffix);
            progress->close();
        }
    }
    // Direction and look belong to the whole application, so they are put back for tests that run
    // later in the same program.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    OT::apply(OT::Look::system);
}

}  // namespace
