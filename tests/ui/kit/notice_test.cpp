/*
 * Checks notices, dividers and stat tiles through their accessors, callbacks and painted pixels.
 * Fades and counting numbers are moved on with clock.advance instead of waiting. Translucent
 * colours are compared after being laid over the white backdrop beneath them. Where digits are
 * converted or a number is still counting, the visible text and the spoken name are checked
 * separately, because they may differ.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTNotice.h"
#include "ui/kit/OTWindow.h"

#include <QApplication>
#include <QPointer>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Notices = KitTest;

TEST_F(Notices, ANoticeHasOnlyWhatItWasGivenAndSaysTitleThenMessage) {
    OTNotice plain(u"Saved."_s, OTTone::ok);
    EXPECT_EQ(plain.actionButton(), nullptr);
    EXPECT_EQ(plain.closeButton(), nullptr);
    EXPECT_EQ(plain.accessibleName(), u"Saved."_s);
    OTNotice titled(u"Three projects changed."_s, OTTone::warn, u"Check again"_s, u"Scan"_s, true);
    EXPECT_EQ(titled.accessibleName(), u"Check again. Three projects changed."_s);
    ASSERT_NE(titled.actionButton(), nullptr);
    ASSERT_NE(titled.closeButton(), nullptr);
    EXPECT_EQ(OTNotice(u"x"_s).tone(), OTTone::info);
}

TEST_F(Notices, ANoticePaintsItsWashAndRecoloursWithTheLook) {
    Backdrop back(Qt::white);
    back.resize(300, 60);
    auto* notice = new OTNotice(u"Saved."_s, OTTone::info, std::nullopt, std::nullopt, false, &back);
    notice->setGeometry(0, 0, 300, 60);
    EXPECT_COLOR_NEAR(at(back, 200, 5), over(OTTones::wash(OTTone::info).light, Qt::white));
    // The top row of pixels carries the border line, which is itself translucent and lies over the
    // wash, hence the two nested layers. The probe at y = 5 is below that line and sees the wash
    // alone.
    EXPECT_COLOR_NEAR(at(back, 150, 0), over(OT::line().light, over(OTTones::wash(OTTone::info).light, Qt::white)));
    OT::apply(OT::Look::dark);
    // The base stays white in the dark look because the backdrop keeps the colour it was given.
    EXPECT_COLOR_NEAR(at(back, 200, 5), over(OTTones::wash(OTTone::info).dark, Qt::white));
}

TEST_F(Notices, ClosingCallsOnCloseOnceAndRemovesTheNoticeAfterItsFade) {
    for (bool still : {false, true}) {
        SCOPED_TRACE(still ? "still" : "moving");
        OTMotion::setStillForTesting(still);
        QWidget host;
        auto* notice = new OTNotice(u"Saved."_s, OTTone::ok, std::nullopt, std::nullopt, true, &host);
        // A QPointer turns null when the notice is destroyed, so it can still be read at the end,
        // where the raw pointer would dangle.
        QPointer<OTNotice> held(notice);
        int closes = 0;
        notice->onClose = [&] { ++closes; };
        notice->closeButton()->click();
        notice->closeButton()->click();  // a second press during the fade
        EXPECT_EQ(closes, 1);
        if (!still) {
            clock.advance(0.1);
            EXPECT_EQ(notice->parentWidget(), &host) << "still fading";
        }
        clock.advance(0.2);
        // In the moving case 0.3 has passed in total. The notice may be detached and waiting for
        // deletion or already deleted, so both are accepted.
        EXPECT_TRUE(!held || held->parentWidget() == nullptr) << "gone from its parent";
        // Runs the pending deleteLater calls, since no event loop is running here to do it.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(held.isNull());
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(Notices, TheActionCallsOnActionAndTheNoticeStays) {
    QWidget host;
    auto* notice = new OTNotice(u"Saved."_s, OTTone::ok, std::nullopt, u"Undo"_s, false, &host);
    notice->actionButton()->click();  // nothing set: nothing happens
    int acted = 0;
    notice->onAction = [&] { ++acted; };
    notice->actionButton()->click();
    notice->actionButton()->click();
    // Leaves ample time for a closing fade, so a notice that its action had closed would be gone
    // by the check below.
    clock.advance(1);
    EXPECT_EQ(acted, 2);
    EXPECT_EQ(notice->parentWidget(), &host);
}

TEST_F(Notices, DividersAreOnePixelThick) {
    Backdrop host(Qt::white);
    host.resize(200, 200);
    auto* across = new OTDivider(false, &host);
    auto* down = new OTDivider(true, &host);
    EXPECT_EQ(across->maximumHeight(), 1);
    EXPECT_EQ(down->maximumWidth(), 1);
    down->setGeometry(10, 0, 1, 200);
    // The divider fills only column 10; column 11 must still show the bare backdrop.
    EXPECT_COLOR_NEAR(at(host, 10, 150), over(OT::line().light, Qt::white));
    EXPECT_EQ(at(host, 11, 150), QColor(Qt::white));
}

TEST_F(Notices, StatTilesColourTheirValueByToneAndSayTheFinalNumberAtOnce) {
    OTStatTile neutral(u"12"_s, u"Projects"_s, u"folder"_s);
    EXPECT_EQ(neutral.value()->color().light, OT::text().light);
    OTStatTile ok(u"3"_s, u"Backed up"_s, u"checkmark.circle.fill"_s, OTTone::ok);
    EXPECT_EQ(ok.value()->color().light, OT::okText().light);
    EXPECT_EQ(ok.accessibleName(), u"3 Backed up"_s);
    // The cast cuts off the fraction, so 39.9 still reads 39 and the label does not show 40 early.
    // The spoken name skips the counting and takes the final number straight away.
    ok.set(40, [](double v) { return QString::number(static_cast<int>(v)); });
    EXPECT_EQ(ok.accessibleName(), u"40 Backed up"_s);
    clock.advance(0.2);
    EXPECT_NE(ok.value()->text(), u"40"_s) << "still counting";
    clock.advance(0.6);
    EXPECT_EQ(ok.value()->text(), u"40"_s);
}

TEST_F(Notices, InArabicTheTileShowsArabicDigitsAndSaysASCII) {
    L::ScopedLanguageForTesting arabic(true);
    OTStatTile tile(u"12"_s, u"مشروع 3"_s);
    EXPECT_EQ(tile.value()->text(), u"١٢"_s);
    EXPECT_EQ(tile.caption()->text(), u"مشروع ٣"_s);
    // Digits are converted only in the two visible labels; the spoken name keeps the text as it
    // was passed in.
    EXPECT_EQ(tile.accessibleName(), u"12 مشروع 3"_s);
}

}  // namespace
