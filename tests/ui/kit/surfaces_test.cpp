/*
 * Renders the kit's painted surfaces into images and compares single pixels with expected colours.
 * Many tests put the view on a black Backdrop, so a pixel the view left unpainted reads black and
 * a translucent one reads as a blend, which over() computes for the expected side. The look is
 * switched either for one widget tree with OT::setLook or with OT::apply, which names no widget,
 * and the next grab must show the new colours.
 */
#include "kit_test_support.h"

#include "ui/kit/OTBlend.h"
#include "ui/kit/OTSurfaces.h"

#include <QPainter>
#include <QVBoxLayout>

using namespace kit_test;

namespace {

using Surfaces = KitTest;

TEST_F(Surfaces, AGlassViewIsRoundedWithARimOnlyWhenItHasARadius) {
    Backdrop back(Qt::black);
    back.resize(100, 60);
    auto* round = new OTGlassView(14, false, &back);
    round->setGeometry(0, 0, 100, 60);
    const QImage img = back.grab().toImage();
    // With a radius of 14 the corner's arc is centred on (14, 14). Pixel (1, 1) has its middle
    // about 17.7 away, outside the arc, so the backdrop shows.
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::black)) << "the corner is cut";
    EXPECT_EQ(img.pixelColor(50, 30), QColor(0xFF, 0xFF, 0xFF)) << "raised fill";
    EXPECT_COLOR_NEAR(img.pixelColor(50, 0), over(OT::line().light, QColor(0xFF, 0xFF, 0xFF)));
    // The second view fills the same rectangle, so the first goes before it, leaving nothing of
    // its rim or fill in the next image.
    delete round;
    auto* square = new OTGlassView(0, false, &back);
    square->setGeometry(0, 0, 100, 60);
    const QImage flat = back.grab().toImage();
    EXPECT_EQ(flat.pixelColor(0, 0), QColor(0xFF, 0xFF, 0xFF)) << "square corners, no rim";
    EXPECT_EQ(flat.pixelColor(50, 0), QColor(0xFF, 0xFF, 0xFF));
}

TEST_F(Surfaces, AResizedGlassViewIsFilledEdgeToEdge) {
    Backdrop back(Qt::black);
    back.resize(300, 200);
    auto* glass = new OTGlassView(0, false, &back);
    glass->setGeometry(0, 0, 100, 50);
    glass->resize(280, 180);
    const QImage img = back.grab().toImage();
    // The view ends at 280 by 180, so (279, 179) is its last pixel. A fill kept at the earlier 100
    // by 50 would leave it black.
    EXPECT_EQ(img.pixelColor(279, 179), QColor(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(img.pixelColor(281, 181), QColor(Qt::black));
}

TEST_F(Surfaces, CardTonesPaintTheirFillAndRimInEitherLook) {
    struct Row {
        const char* name;
        OTCard::Tone tone;
        QColor lightFill, darkFill;
    };
    const Row rows[] = {
        {"panel", OTCard::Tone::panel, QColor(0xFF, 0xFF, 0xFF), QColor(0x15, 0x17, 0x1B)},
        {"raised", OTCard::Tone::raised, QColor(0xFF, 0xFF, 0xFF), QColor(0x1B, 0x1D, 0x22)},
        {"sunken", OTCard::Tone::sunken, QColor(0xEE, 0xF0, 0xF3), QColor(0x11, 0x12, 0x16)},
        {"glass", OTCard::Tone::glass, over(OTBlend::glass(), Qt::black), over(OTBlend::glass(), Qt::black)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Backdrop back(Qt::black);
        back.resize(80, 40);
        auto* card = new OTCard(14, &back);
        card->setGeometry(0, 0, 80, 40);
        card->setTone(row.tone);
        EXPECT_COLOR_NEAR(at(back, 40, 20), row.lightFill);
        // The look is set on the backdrop and has to reach the card, its child, with no further
        // call on the card.
        OT::setLook(&back, OT::Look::dark);
        EXPECT_COLOR_NEAR(at(back, 40, 20), row.darkFill);
        EXPECT_EQ(OTCard::rimOf(row.tone, true), row.tone == OTCard::Tone::glass ? OTBlend::glassEdge() : OT::line().dark);
    }
}

TEST_F(Surfaces, ASubclassCanAnswerItsOwnTone) {
    class Sunk : public OTCard {
    public:
        Tone tone() const override { return Tone::sunken; }
    };
    Sunk card;
    card.resize(40, 40);
    EXPECT_COLOR_NEAR(at(card, 20, 20), QColor(0xEE, 0xF0, 0xF3));
}

TEST_F(Surfaces, ATintedViewFollowsItsColourAndHasABorderOnlyWhenGivenOne) {
    Backdrop back(Qt::black);
    back.resize(60, 60);
    auto* plain = new OTTintedView(OT::accent(), 0, std::nullopt, &back);
    plain->setGeometry(0, 0, 60, 60);
    EXPECT_EQ(at(back, 0, 30), OT::accent().light) << "no border";
    OT::apply(OT::Look::dark);
    EXPECT_EQ(at(back, 30, 30), OT::accent().dark) << "a dynamic colour follows the look";
    plain->setColor(OT::ok());
    EXPECT_EQ(at(back, 30, 30), OT::ok().dark);
    auto* framed = new OTTintedView(OT::accent(), 0, OT::danger(), &back);
    framed->setGeometry(0, 0, 60, 60);
    EXPECT_COLOR_NEAR(at(back, 0, 30), OT::danger().dark);
    EXPECT_EQ(at(back, 30, 30), OT::accent().dark);
}

TEST_F(Surfaces, APaintedViewPaintsUnderItsOwnLookEveryTime) {
    int runs = 0;
    OTPaintedView view([&](QPainter& p, const QRectF& r) {
        ++runs;
        p.fillRect(r, OT::text().now());
    });
    view.resize(10, 10);
    EXPECT_EQ(at(view, 5, 5), OT::text().light);
    OT::setLook(&view, OT::Look::dark);
    EXPECT_EQ(at(view, 5, 5), OT::text().dark);
    view.setPaint([](QPainter& p, const QRectF& r) { p.fillRect(r, OT::ok().now()); });
    EXPECT_EQ(at(view, 5, 5), OT::ok().dark) << "the new closure, under the view's look";
    // Only the first closure counts its runs, and a grab may paint more than once, so the check is
    // a lower bound: one run per look.
    EXPECT_GE(runs, 2);
}

TEST_F(Surfaces, DotsSitAtTheQuarterMarksOnTheBottomEdge) {
    // Each circle is as wide as the view is high: at 100 by 10 the first dot spans 20 to 30 and
    // the middle one 45 to 55, which leaves x = 37 clear.
    const auto circles = OTDots::circles(QSizeF(100, 10));
    ASSERT_EQ(circles.size(), 3u);
    const double centres[] = {25, 50, 75};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(circles[i].center().x(), centres[i]);
        EXPECT_DOUBLE_EQ(circles[i].width(), 10);
        EXPECT_DOUBLE_EQ(circles[i].bottom(), 10);
    }
    OTDots dots;
    dots.resize(100, 10);
    const QImage img = dots.grab().toImage();
    EXPECT_GT(img.pixelColor(50, 5).alpha(), 0);
    EXPECT_EQ(img.pixelColor(37, 5).alpha(), 0) << "between two dots";
}

TEST_F(Surfaces, AFlippedStackStartsAtTheTop) {
    OTFlippedStack stack;
    EXPECT_TRUE(stack.isFlipped());
    auto* first = new QWidget;
    first->setFixedHeight(20);
    stack.stack()->addWidget(first);
    stack.resize(100, 300);
    stack.show();
    EXPECT_EQ(first->y(), 0);
}

TEST_F(Surfaces, ASurfacePaintsItsMotionLayer) {
    Backdrop back(Qt::black);
    back.resize(100, 100);
    auto* card = new OTCard(0, &back);
    card->setGeometry(0, 0, 100, 100);
    OTMotion::setStillForTesting(true);
    // Still mode is on before the call because no clock is advanced here: the half size must hold
    // at the next grab. Halved about (50, 50), the card covers 25 to 75, so (10, 10) is backdrop.
    OTMotion::scale(card, 0.5);
    EXPECT_EQ(at(back, 10, 10), QColor(Qt::black)) << "shrunk about its centre";
    EXPECT_EQ(at(back, 50, 50), QColor(0xFF, 0xFF, 0xFF));
}

}  // namespace
