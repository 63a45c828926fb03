/*
 * Checks a segmented control whose raised pill marks the chosen segment. A click and a call to
 * select both move the pill, but only the click is expected to report through onChange. The tests
 * compare the pill's target, which is the chosen segment's geometry, with its present rectangle
 * while the fixture's clock is advanced by hand. Others cover the state with no choice, titles and
 * symbols, accessibility roles and the colours drawn.
 */
#include "kit_test_support.h"

#include "ui/kit/OTSegmented.h"
#include "ui/kit/OTType.h"

#include <QAccessible>

using namespace Qt::Literals::StringLiterals;
using namespace kit_test;

namespace {

using Segmented = KitTest;

const QStringList three{u"Day"_s, u"Week"_s, u"Month"_s};

// Gives the control its natural size, shows it and runs the pending events, so that segment
// geometry is settled before a test reads it. It keeps no reference; all the work is done in the
// constructor.
struct Shown {
    explicit Shown(OTSegmented& s) {
        s.adjustSize();
        s.show();
        QApplication::processEvents();
    }
};

TEST_F(Segmented, ThePillStartsUnderTheChosenSegmentWithoutAnimation) {
    OTSegmented control(three);
    Shown shown(control);
    EXPECT_EQ(control.height(), 30);
    EXPECT_TRUE(control.pillVisible());
    // The pill must already be in place after the first layout, with a duration of 0, or the
    // control would open with a slide.
    EXPECT_EQ(control.pillTarget(), QRectF(control.segment(0)->geometry()));
    EXPECT_EQ(control.pillDuration(), 0);
    EXPECT_EQ(control.segment(0)->y(), 2) << "two pixels inside the track";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(control.segment(i)->height(), 26);
    // The pill is raised (white) over the sunken track.
    const QRect s0 = control.segment(0)->geometry();
    // Height 15 is the middle of the 30 high control, and three pixels in from the segment's left
    // edge keeps the sample in the title's padding.
    EXPECT_EQ(at(control, s0.left() + 3, 15), OT::raised().light);
    const QRect s1 = control.segment(1)->geometry();
    // An unchosen segment paints no ground of its own here, so the track colour shows through it.
    EXPECT_EQ(at(control, s1.center().x(), 4), OT::sunken().light);
}

TEST_F(Segmented, ClickingSlidesThePillRestylesAndReports) {
    OTSegmented control(three);
    Shown shown(control);
    QList<int> reported;
    control.onChange = [&](int i) { reported << i; };
    control.segment(2)->click();
    EXPECT_EQ(control.selected(), 2);
    EXPECT_EQ(reported, QList<int>{2});
    EXPECT_DOUBLE_EQ(control.pillDuration(), 0.2);
    const double start = control.pillNow().x();
    clock.advance(0.1);
    const double mid = control.pillNow().x();
    EXPECT_GT(mid, start);
    double peak = 0;
    // Samples every 10 ms from 0.11 to 0.22 seconds after the click. The 0.2 second slide passes
    // its target before settling, and a single reading could miss that peak.
    for (int i = 0; i < 12; ++i) {
        clock.advance(0.01);
        peak = std::max(peak, control.pillNow().x());
    }
    EXPECT_GT(peak, control.pillTarget().x()) << "a slight overshoot";
    clock.advance(0.2);
    EXPECT_EQ(control.pillNow(), control.pillTarget());
    EXPECT_EQ(control.pillTarget(), QRectF(control.segment(2)->geometry()));
    control.segment(2)->click();
    EXPECT_EQ(reported, (QList<int>{2, 2})) << "the chosen segment reports again";
}

TEST_F(Segmented, WithReduceMotionThePillJumps) {
    OTMotion::setStillForTesting(true);
    OTSegmented control(three);
    Shown shown(control);
    control.segment(1)->click();
    // The duration as well as the position is checked, since a pill that merely finished quickly
    // would still have animated.
    EXPECT_EQ(control.pillDuration(), 0);
    EXPECT_EQ(control.pillNow(), QRectF(control.segment(1)->geometry()));
}

TEST_F(Segmented, SelectWithoutAnimationMovesAtOnceAndIsNotReported) {
    OTSegmented control(three);
    Shown shown(control);
    int reports = 0;
    control.onChange = [&](int) { ++reports; };
    control.select(1, false);
    EXPECT_EQ(control.pillNow(), QRectF(control.segment(1)->geometry()));
    EXPECT_EQ(reports, 0);
}

TEST_F(Segmented, NoChoiceHidesThePillAndComingBackShowsItInPlace) {
    OTSegmented control(three);
    Shown shown(control);
    // With no choice the segments must all be unchecked too, not just the pill hidden.
    control.select(OTSegmented::none, true);
    EXPECT_FALSE(control.pillVisible());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(control.segment(i)->isChecked());
    // Animation is asked for here, yet the pill has no visible place to slide from and must appear
    // directly under segment 0.
    control.select(0, true);
    EXPECT_TRUE(control.pillVisible());
    EXPECT_EQ(control.pillDuration(), 0) << "no slide from no choice";
    EXPECT_EQ(control.pillNow(), QRectF(control.segment(0)->geometry()));
}

TEST_F(Segmented, TitlesAreTrimmedThenPaddedWithTwoSpaces) {
    OTSegmented control({u" \tDay\t "_s, u"Week"_s});
    // Tabs and spaces around the title go first, so " \tDay\t " ends up with the same two spaces
    // on each side as a clean title.
    EXPECT_EQ(control.shownTitle(0), u"  Day  "_s);
    EXPECT_EQ(control.shownTitle(1), u"  Week  "_s);
}

TEST_F(Segmented, ASymbolsListShorterThanTheTitlesIsNeverReadPastItsEnd) {
    // Two entries for three titles: index 0 has a symbol, index 1 is present but empty, and index
    // 2 lies past the end of the list.
    std::vector<std::optional<QString>> symbols{u"sparkles"_s, std::nullopt};
    OTSegmented control(three, symbols);
    EXPECT_TRUE(control.hasSymbol(0));
    EXPECT_FALSE(control.hasSymbol(1)) << "an entry of none";
    EXPECT_FALSE(control.hasSymbol(2)) << "no entry at all";
    Shown shown(control);
    // Choosing the segment that has no entry must work too, since restyling it could otherwise
    // look up a symbol out of range.
    control.select(2, false);
    EXPECT_EQ(control.selected(), 2);
    OTSegmented empty(three, std::vector<std::optional<QString>>{});
    EXPECT_FALSE(empty.hasSymbol(0));
}

TEST_F(Segmented, AccessibilityIsARadioGroupOfCheckedSegments) {
    // Passes no symbols list at all and starts on index 1, so the checked state below cannot come
    // from a default of 0.
    OTSegmented control(three, std::nullopt, 1);
    Shown shown(control);
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&control);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* seg = QAccessible::queryAccessibleInterface(control.segment(i));
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(seg->role(), QAccessible::RadioButton);
        EXPECT_EQ(seg->state().checked, i == 1);
        // The spoken name is the plain title, without the padding spaces that shownTitle adds.
        EXPECT_EQ(seg->text(QAccessible::Name), three[i]);
    }
}

TEST_F(Segmented, TheChosenTitleIsInTheLabelFontAndColour) {
    OTSegmented control(three);
    Shown shown(control);
    // The chosen title's ink is text, the others text2: look for each colour.
    auto hasInk = [&](int index, const QColor& ink) {
        const QImage img = control.segment(index)->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (near(img.pixelColor(x, y), ink, 8) && img.pixelColor(x, y).alpha() > 200) return true;
        return false;
    };
    EXPECT_TRUE(hasInk(0, OT::text().light));
    EXPECT_TRUE(hasInk(1, OT::text2().light));
    // Finding text2 alone would not prove the point; the unchosen title must also be free of the
    // chosen title's ink.
    EXPECT_FALSE(hasInk(1, OT::text().light));
}

}  // namespace
