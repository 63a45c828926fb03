/*
 * Checks the blend helpers, which turn a text and a size into a string, font or colour, and the
 * backdrop widget that is laid over a whole view. The backdrop tests build a hidden view, fill it,
 * show it and let the event loop turn, then read geometry and pool positions back. Time comes from
 * the fixture's stepped clock, so drift is measured at exact moments.
 */
#include "kit_test_support.h"

#include "ui/kit/OTBlend.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;
using namespace kit_test;

namespace {

using Blend = KitTest;

// Text that already ends in a full stop, exclamation mark, question mark (Latin or Arabic) or
// ellipsis must come back unchanged; only "Freed" gains a stop. An empty string must stay empty
// instead of becoming a lone full stop.
TEST_F(Blend, HeadlinesEndWithClosingPunctuation) {
    const std::pair<QString, QString> rows[] = {
        {u"Freed"_s, u"Freed."_s}, {u"Done."_s, u"Done."_s},   {u"Wow!"_s, u"Wow!"_s},
        {u"Why?"_s, u"Why?"_s},    {u"لماذا؟"_s, u"لماذا؟"_s}, {u"Wait…"_s, u"Wait…"_s},
        {QString(), QString()},
    };
    for (const auto& [in, out] : rows) EXPECT_EQ(OTBlend::headline(in), out) << in.toStdString();
}

TEST_F(Blend, FiguresAndSerifPickTheirFonts) {
    const QFont money = OTBlend::figure(40, u"$1,200"_s);
    // The pixel size is a whole number, so 32.8 has to be rounded; cutting it off would give 32.
    EXPECT_EQ(money.pixelSize(), 33);  // 40 x 0.82 = 32.8
    EXPECT_EQ(money.weight(), QFont::Light);
    const QFont one = OTBlend::figure(40, u"1 GB"_s);
    EXPECT_EQ(one.pixelSize(), 36);
    EXPECT_EQ(one.weight(), QFont::Light);
    // Two digits before the unit leave the special case that "1 GB" gets, so the result must equal
    // the plain serif font.
    const QFont other = OTBlend::figure(40, u"23 GB"_s);
    EXPECT_EQ(other, OTBlend::serif(40, u"23 GB"_s));
    const QFont arabic = OTBlend::serif(40, u"مساحة"_s);
    EXPECT_EQ(arabic.pixelSize(), 32);
    EXPECT_EQ(arabic.weight(), QFont::DemiBold);
    EXPECT_EQ(OTBlend::glass(), OT::rgb(0xFFFFFF, 0.05));
    EXPECT_EQ(OTBlend::ink(), QColor(0x07, 0x08, 0x0D));
}

TEST_F(Blend, ClicksPassThroughTheBackdrop) {
    QWidget view;
    view.resize(200, 100);
    auto* button = new QPushButton(u"Go"_s, &view);
    button->setGeometry(10, 10, 80, 30);
    auto* backdrop = OTBlendBackdrop::fill(&view);
    EXPECT_EQ(view.children().indexOf(backdrop) < view.children().indexOf(button) || backdrop->isVisible(), true);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(backdrop->geometry(), view.rect());
    view.resize(300, 150);
    // No event loop turn comes between the resize and this check, so the backdrop has to follow
    // within the resize itself.
    EXPECT_EQ(backdrop->geometry(), view.rect()) << "stays pinned to the view";
    EXPECT_TRUE(backdrop->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The point lies outside the button but inside the grown view. childAt() skips widgets that
    // are transparent for mouse events, so null means that only the backdrop is there.
    EXPECT_EQ(view.childAt(150, 120), nullptr) << "the backdrop never takes a click";
    EXPECT_EQ(view.childAt(20, 20), button);
}

TEST_F(Blend, PoolsDriftOnlyOnceTheWindowShowsAndMotionIsAllowed) {
    QWidget view;
    view.resize(400, 300);
    auto* backdrop = OTBlendBackdrop::fill(&view);
    EXPECT_LT(backdrop->driftStart(0), 0) << "hidden window: placed, not drifting";
    const QRectF placed = backdrop->poolRect(0);
    EXPECT_NEAR(placed.center().x(), 400 * 0.18, 1e-9);
    EXPECT_NEAR(placed.center().y(), 300 * (1 - 0.74), 1e-9) << "measured from the top";
    EXPECT_NEAR(placed.width(), 400 * 1.9, 1e-9);
    view.show();
    QApplication::processEvents();
    EXPECT_GE(backdrop->driftStart(0), 0);
    clock.advance(8);
    const QRectF moved0 = backdrop->poolRect(0), moved1 = backdrop->poolRect(1);
    EXPECT_GT(moved0.center().x(), placed.center().x()) << "the first pool drifts right";
    EXPECT_LT(moved0.center().y(), placed.center().y()) << "and up";
    EXPECT_LT(moved1.center().x(), 400 * 0.92) << "the second the other way";
    clock.advance(8);
    // 8 + 8 = 16 s have passed, so the centre is expected at 72 + 26 = 98.
    EXPECT_NEAR(backdrop->poolRect(0).center().x(), 400 * 0.18 + 26, 0.5) << "full distance after 16 s";
}

TEST_F(Blend, WithReduceMotionPoolsNeverDrift) {
    // Must come before the view is shown, since showing it is what starts the drift. TearDown
    // clears the override for the next test.
    OTMotion::setStillForTesting(true);
    QWidget view;
    view.resize(400, 300);
    auto* backdrop = OTBlendBackdrop::fill(&view);
    view.show();
    QApplication::processEvents();
    EXPECT_LT(backdrop->driftStart(0), 0);
    EXPECT_LT(backdrop->driftStart(2), 0);
}

}  // namespace
