/*
 * Checks what OTMotion's effects look like by grabbing widgets and comparing pixels at chosen
 * moments. Each timed test starts an effect, steps the fixture's clock to a point where the
 * picture can be worked out by hand, and reads colours there. Effects drawn as separate widgets
 * are also counted through their overlay names. Several tests end by switching reduce motion on
 * and starting the effect again, which must then leave nothing behind.
 */
#include "kit_test_support.h"

#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSegmented.h"
#include "ui/kit/OTSurfaces.h"

#include <QGraphicsEffect>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Effects = KitTest;

// deleteLater() only posts an event, and advancing the test clock need not run an event loop. This
// delivers those events for all objects, so finished overlays are really gone before they are
// counted.
void settleDeletes() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A solid patch of colour, a plain (non-kit) widget.
QWidget* patch(QWidget* parent, QColor colour, QRect geometry) {
    auto* w = new QWidget(parent);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // Without this a plain child widget does not paint its Window colour, and the patch would show
    // its parent instead.
    w->setAutoFillBackground(true);
    w->setGeometry(geometry);
    return w;
}

// A rough brightness, from 0 for black to 765 for white, for checks that only ask which of two
// pixels is darker.
int sum(const QColor& c) { return c.red() + c.green() + c.blue(); }

TEST_F(Effects, AShimmerBandSweepsAcrossEveryOnePointThreeSeconds) {
    Backdrop back(Qt::white);
    back.resize(200, 40);
    OTMotion::shimmer(&back, true);
    const QColor wash = over(OT::hover().light, Qt::white);
    clock.advance(0.65);  // halfway: the band is centred on the middle
    EXPECT_COLOR_NEAR(at(back, 100, 20), wash);
    EXPECT_COLOR_NEAR(at(back, 1, 20), QColor(Qt::white));
    // The total is now 0.65 + 0.975 = 1.625 s, which is 0.325 s or a quarter into the second
    // sweep. The centre is at x 0 after a quarter and at x 100 after half, so the band starts well
    // outside the left edge.
    clock.advance(1.3 * 0.75);  // a quarter into the next sweep: centred on the left edge
    EXPECT_COLOR_NEAR(at(back, 1, 20), wash);
    EXPECT_COLOR_NEAR(at(back, 150, 20), QColor(Qt::white));
    OTMotion::shimmer(&back, true);  // again: still one band
    EXPECT_EQ(OTMotion::overlays(&back, u"ot.shimmer"_s).size(), 1u);
    OTMotion::shimmer(&back, false);
    EXPECT_TRUE(OTMotion::overlays(&back, u"ot.shimmer"_s).empty());
    OTMotion::setStillForTesting(true);
    OTMotion::shimmer(&back, true);
    EXPECT_TRUE(OTMotion::overlays(&back, u"ot.shimmer"_s).empty()) << "reduce motion shows no band";
}

TEST_F(Effects, ShimmeringTextShowsAtFortyFivePercentOutsideItsBrightBand) {
    Backdrop back(Qt::white);
    back.resize(200, 20);
    QWidget* ink = patch(&back, Qt::black, QRect(0, 0, 200, 20));
    OTMotion::shimmerText(ink, true);
    // A full pass takes 1.6 s: half of it puts the bright point at x 100, and the second step of
    // 0.8 s below returns it to the start.
    clock.advance(0.8);  // the bright point is at the middle
    EXPECT_LT(sum(at(back, 100, 10)), 15);
    const int faint = at(back, 2, 10).red();
    EXPECT_GT(faint, 120);  // 45 % black over white is about 140
    EXPECT_LT(faint, 150);
    clock.advance(0.8);  // back at the start, left of the text: all of it faint
    EXPECT_GT(at(back, 100, 10).red(), 120);
    OTMotion::shimmerText(ink, false);
    // Switching off must remove the effect itself and not just stop it, or the text would stay
    // faint.
    EXPECT_EQ(ink->graphicsEffect(), nullptr);
    EXPECT_LT(sum(at(back, 2, 10)), 15);
    OTMotion::setStillForTesting(true);
    OTMotion::shimmerText(ink, true);
    EXPECT_EQ(ink->graphicsEffect(), nullptr);
}

// Where the reddish pixels of the flying snapshot are, leaving out the widget itself.
QRect reddish(QWidget& host, QRect leaveOut) {
    // Returns the box around all matching pixels, empty when there are none. The source widget is
    // red too, so it is left out. The limits still accept a faded snapshot: red at 20 % over white
    // is (255, 204, 204), while white fails on its green of 255.
    const QImage img = host.grab().toImage();
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (leaveOut.contains(x, y)) continue;
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 235) box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST_F(Effects, AFlyingSnapshotArcsUpwardsShrinksAndFadesAtItsTarget) {
    Backdrop host(Qt::white);
    host.resize(420, 320);
    QWidget* source = patch(&host, Qt::red, QRect(20, 200, 100, 40));
    const QRectF target(300, 210, 50, 20);
    OTMotion::fly(source, target);
    ASSERT_EQ(OTMotion::overlays(&host, u"ot.fly"_s).size(), 1u);
    // Starts below any possible row; y grows downwards, so the smallest centre found is the
    // highest point of the flight.
    int highest = 1000;
    for (int i = 0; i < 11; ++i) {
        clock.advance(0.05);
        const QRect seen = reddish(host, source->geometry());
        if (!seen.isEmpty()) highest = std::min(highest, seen.center().y());
    }
    // 200 is the top edge of the source and the target's top is 210, so a smaller centre lies
    // above both.
    EXPECT_LT(highest, 200) << "the arc rises above both frames";
    clock.advance(0.02);  // 0.57 s: arrived, held
    const QRect end = reddish(host, source->geometry());
    // The target covers x 300 to 350 and y 210 to 230, which puts its centre at (325, 220).
    EXPECT_NEAR(end.center().x(), 325, 2);
    EXPECT_NEAR(end.center().y(), 220, 2);
    EXPECT_NEAR(end.width(), 50, 3) << "scaled to the target's width";
    const QColor faded = at(host, 325, 220);
    // Alpha 51 of 255 is 20 %, the opacity left on arrival.
    EXPECT_COLOR_NEAR(faded, over(QColor(255, 0, 0, 51), Qt::white));
    EXPECT_COLOR_NEAR(at(host, 70, 220), QColor(Qt::red)) << "the widget itself is untouched";
    clock.advance(0.05);
    settleDeletes();
    EXPECT_TRUE(OTMotion::overlays(&host, u"ot.fly"_s).empty());
    OTMotion::setStillForTesting(true);
    OTMotion::fly(source, target);
    EXPECT_TRUE(OTMotion::overlays(&host, u"ot.fly"_s).empty());
}

TEST_F(Effects, TheWorkingTraceGlows) {
    OTMotion::setStillForTesting(true);  // a still, full outline
    Backdrop back(Qt::white);
    back.resize(200, 100);
    OTMotion::working(&back);
    // White has equal red and blue, so the difference between them measures the tint alone.
    const QColor near = at(back, 100, 5);  // four pixels inside the line
    EXPECT_GT(near.blue() - near.red(), 8) << "tinted by the accent's glow";
    EXPECT_COLOR_NEAR(at(back, 100, 50), QColor(Qt::white));
}

TEST_F(Effects, AFloatingSurfaceCastsASoftShadowBelowItThatFollowsIt) {
    Backdrop back(Qt::white);
    back.resize(320, 260);
    auto* card = new OTCard(14, &back);
    card->setGeometry(100, 50, 100, 60);
    // The shadow can only count as visible once its parent window is shown.
    back.show();
    OTMotion::floatUp(card);
    QWidget* shadow = OTKit::shadowOf(card);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->isVisible());
    // The card covers rows 50 to 109, so these two samples lie a few pixels outside its lower and
    // upper edges.
    const int below = sum(at(back, 150, 114)), above = sum(at(back, 150, 46));
    EXPECT_LT(below, 3 * 255 - 6) << "shaded under the card";
    EXPECT_LT(below, above) << "the shadow falls downwards";
    // Taken before the level is raised, at a row further out, to compare the reach of the two
    // shadow sizes at the same spot.
    const int far = sum(at(back, 150, 132));
    OTMotion::floatUp(card, 3);
    EXPECT_LT(sum(at(back, 150, 132)), far) << "the large shadow reaches further";
    EXPECT_EQ(OTKit::shadowOf(card), shadow) << "one shadow per surface";
    card->move(100, 120);
    EXPECT_EQ(shadow->geometry().center().x(), card->geometry().center().x());
    // The shadow keeps its downward offset after the move, so its centre sits lower than the
    // card's while the horizontal centres agree.
    EXPECT_GT(shadow->geometry().center().y(), card->geometry().center().y());
    OTMotion::glow(card);
    // A glowing card keeps its shadow widget but no longer shows it.
    EXPECT_FALSE(shadow->isVisible());
}

TEST_F(Effects, TheSegmentedPillsShadowIsBlurredBeyondItsSides) {
    OT::apply(OT::Look::dark);  // the shadow is strongest in the dark look
    OTSegmented control({u"Day"_s, u"Week"_s, u"Month"_s});
    control.adjustSize();
    control.show();
    QApplication::processEvents();
    const QRect pill = control.pillTarget().toRect();
    // right() is still inside the pill, so one more is the first pixel of the track. Anything
    // darker there than the plain track colour must come from the shadow.
    const QColor beside = at(control, pill.right() + 1, pill.center().y());
    EXPECT_LT(sum(beside), sum(OT::sunken().dark)) << "the track just beside the pill is shaded";
}

}  // namespace
