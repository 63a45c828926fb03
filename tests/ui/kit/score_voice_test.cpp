/*
 * Checks a score ring and a voice recording strip, both through their accessors and through pixels
 * read back from a grabbed image. The ring tests lay the widget on a white backdrop, set a score,
 * and compare points along the arc with the fill or track colour. The strip tests push levels,
 * move the fixture's clock by hand, then read bar rectangles, the time text or button positions.
 * Both suite names are aliases of one fixture, so timed results depend on how far a test has
 * advanced that clock.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTScoreRing.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTVoiceBar.h"

#include <QApplication>
#include <QLabel>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using ScoreRings = KitTest;
using VoiceBars = KitTest;

TEST_F(ScoreRings, BandsTurnAtFortyAndSeventy) {
    struct Row {
        int score;
        const OT::Pair* color;
    };
    // The rows sit on both sides of each turn, 39 and 40, then 69 and 70, and also outside 0 to
    // 100 to show that such scores take the end bands.
    const Row rows[] = {{-5, &OT::danger()}, {0, &OT::danger()}, {39, &OT::danger()}, {40, &OT::warn()},
                        {69, &OT::warn()},   {70, &OT::ok()},     {150, &OT::ok()}};
    // Addresses are compared, not colour values, so this relies on each colour function returning
    // a reference to the same object at each call.
    for (const Row& row : rows) EXPECT_EQ(&OTScoreRing::color(row.score), row.color) << row.score;
}

TEST_F(ScoreRings, TheArcFillsClockwiseFromTwelveToTheScore) {
    Backdrop back(Qt::white);
    back.resize(100, 100);
    auto* ring = new OTScoreRing(&back);
    ring->setGeometry(0, 0, 100, 100);
    // side 100: line 8, radius 46; points on the ring at 1, 4 and 7 o'clock
    auto onRing = [](double degreesClockwise) {
        // Zero degrees is twelve o'clock and y grows downwards, hence sine for x and a subtracted
        // cosine for y. For 30 degrees x is 50 + 23 = 73 and y is 50 - 39.8, rounded to 10.
        const double a = qDegreesToRadians(degreesClockwise);
        return QPoint(static_cast<int>(std::lround(50 + 46 * std::sin(a))), static_cast<int>(std::lround(50 - 46 * std::cos(a))));
    };
    // The grab holds colours already blended with the backdrop, so the track colour is laid over
    // white before it is compared.
    const QColor track = over(OT::line2().light, Qt::white);
    EXPECT_COLOR_NEAR(at(back, onRing(90).x(), onRing(90).y()), track);
    // 73 % of 360 degrees is 262.8, so the points at 30 and 250 degrees are filled and the one at
    // 300 is still track.
    ring->setScore(73);
    const QImage img = back.grab().toImage();
    EXPECT_COLOR_NEAR(img.pixelColor(onRing(30)), OT::ok().light);
    EXPECT_COLOR_NEAR(img.pixelColor(onRing(250)), OT::ok().light);
    EXPECT_COLOR_NEAR(img.pixelColor(onRing(300)), track) << "73 % stops before ten o'clock";
    ring->setScore(150);
    EXPECT_COLOR_NEAR(at(back, onRing(300).x(), onRing(300).y()), OT::ok().light) << "clamped to a full ring";
    ring->setScore(std::nullopt);
    EXPECT_COLOR_NEAR(at(back, onRing(30).x(), onRing(30).y()), track);
}

TEST_F(ScoreRings, ANonSquareFrameDrawsTheRingOfItsShortSideCentred) {
    Backdrop back(Qt::white);
    back.resize(96, 60);
    auto* ring = new OTScoreRing(&back);
    ring->setGeometry(0, 0, 96, 60);
    ring->setScore(100);
    // side 60: line 4.8, radius 27.6, centre (48, 30)
    EXPECT_COLOR_NEAR(at(back, 48, 3), OT::ok().light);
    // The ring's left side is centred on x = 48 - 27.6 = 20.4 and is 4.8 wide, so x = 20 lies on
    // it while x = 10 below is outside and stays white.
    EXPECT_COLOR_NEAR(at(back, 48 - 28, 30), OT::ok().light);
    EXPECT_EQ(at(back, 10, 30), QColor(Qt::white));
    EXPECT_EQ(ring->sizeHint(), QSize(96, 96));
}

TEST_F(ScoreRings, TheRingSaysItsScoreAndShowsTheLanguagesDigits) {
    L::ScopedLanguageForTesting english(false);
    OTScoreRing ring;
    EXPECT_TRUE(ring.accessibleName().isEmpty());
    ring.setScore(73);
    EXPECT_EQ(ring.accessibleName(), u"Score 73 out of 100"_s);
    ring.setScore(std::nullopt);
    EXPECT_EQ(ring.accessibleName(), u"No score yet"_s);
    L::ScopedLanguageForTesting arabic(true);
    // The ring was made while English was in force, so the name must follow the language at the
    // time of this call, not that at construction.
    ring.setScore(73);
    EXPECT_EQ(ring.accessibleName(), u"النتيجة 73 من ١٠٠"_s);
    ring.setScore(std::nullopt);
    EXPECT_EQ(ring.accessibleName(), u"لا نتيجة بعد"_s) << "the words of the language of the moment";
}

TEST_F(ScoreRings, ARingSaysTheWordsItsOwnerHandsIn) {
    // The first function words a score and the second words its absence; both replace the defaults
    // for this ring alone.
    OTScoreRing ring({[](int score) { return u"Health %1"_s.arg(score); }, [] { return u"Not checked"_s; }});
    ring.setScore(41);
    EXPECT_EQ(ring.accessibleName(), u"Health 41"_s);
    ring.setScore(std::nullopt);
    EXPECT_EQ(ring.accessibleName(), u"Not checked"_s);
    OTScoreRing other;
    other.setScore(41);
    EXPECT_EQ(other.accessibleName(), u"Score 41 out of 100"_s) << "another ring keeps the kit's words";
}

TEST_F(VoiceBars, ACountBelowOneIsRefused) {
    EXPECT_THROW(OTVoiceBar(0), std::invalid_argument);
    EXPECT_THROW(OTVoiceBar(-3), std::invalid_argument);
    OTVoiceBar one(1);
    one.resize(300, 40);
    one.show();
    one.push(0.5);
    ASSERT_EQ(one.bars().size(), 1u);
    // A lone bar is both the oldest and the newest; it takes the faint 0.35 of the oldest end, not
    // the full opacity of the newest.
    EXPECT_EQ(one.bars()[0].opacity, 0.35);
}

TEST_F(VoiceBars, DecibelsMapToLevelsAndPushesClamp) {
    EXPECT_EQ(OTVoiceBar::level(-60), 0);
    EXPECT_EQ(OTVoiceBar::level(-25), 0.5);
    EXPECT_EQ(OTVoiceBar::level(3), 1);
    OTVoiceBar bar(4);
    bar.push(2);
    bar.push(0);
    // Levels run from oldest to newest. The two untouched slots hold the floor of 0.04, the pushed
    // 2 is cut to 1 and the pushed 0 is raised to 0.04.
    EXPECT_EQ(bar.levels(), (std::vector<double>{0.04, 0.04, 1, 0.04}));
}

TEST_F(VoiceBars, TheClockShowsWholeMinutesAndPaddedSeconds) {
    EXPECT_EQ(OTVoiceBar::clock(7), u"0:07"_s);
    EXPECT_EQ(OTVoiceBar::clock(754), u"12:34"_s);
    OTVoiceBar bar;
    EXPECT_EQ(bar.clockText(), u"0:00"_s);
    bar.start();
    // 71 steps make 7.1 seconds, shown as 7. The extra step keeps rounding in the repeated 0.1
    // from leaving the sum just short of the whole second.
    for (int i = 0; i < 71; ++i) clock.advance(0.1);
    EXPECT_EQ(bar.clockText(), u"0:07"_s);
    bar.start();  // restarts from zero
    for (int i = 0; i < 21; ++i) clock.advance(0.1);
    EXPECT_EQ(bar.clockText(), u"0:02"_s);
    int stops = 0;
    bar.onStop = [&] { ++stops; };
    bar.stopButton()->click();
    // Had the clock still been running, 2.1 + 5 seconds would show 0:07.
    clock.advance(5);
    EXPECT_EQ(bar.clockText(), u"0:02"_s) << "the last time stays";
    // The pulsing dot is not looked up by name; instead each descendant is checked, and one
    // without a layer counts as not pulsing.
    for (const QWidget* child : bar.findChildren<QWidget*>()) {
        const auto* layer = OTMotion::Layer::find(child);
        EXPECT_TRUE(!layer || !layer->has(u"ot.pulse"_s)) << "the dot stops pulsing";
    }
    bar.stopButton()->click();
    EXPECT_EQ(stops, 2);
}

TEST_F(VoiceBars, BarsGrowWithLevelFromFaintOldestToOpaqueNewest) {
    OTVoiceBar bar(36);
    bar.resize(400, 40);
    bar.show();
    for (int i = 0; i < 36; ++i) bar.push(i == 35 ? 1.0 : 0.0);
    // The newest bar grows over time, so its full height can be read only after the clock has
    // moved past the animation.
    clock.advance(0.1);
    const auto bars = bar.bars();
    ASSERT_EQ(bars.size(), 36u);
    EXPECT_DOUBLE_EQ(bars.back().rect.height(), 26) << "a full level";
    // A pushed 0 is held as 0.04, and 0.04 of 26 is about 1, which the floor lifts to 3.
    EXPECT_DOUBLE_EQ(bars.front().rect.height(), 3) << "silence floors at 3";
    EXPECT_DOUBLE_EQ(bars.front().opacity, 0.35);
    EXPECT_DOUBLE_EQ(bars.back().opacity, 1);
    EXPECT_DOUBLE_EQ(bars.front().rect.left(), 26);
    EXPECT_EQ(bar.dotRect(), QRectF(12, 16, 8, 8));
    // mid-push the newest bar is between its old and new height; still: at once
    bar.push(0.04);
    clock.advance(0.04);
    EXPECT_GT(bar.bars().back().rect.height(), 3);
    EXPECT_LT(bar.bars().back().rect.height(), 26);
    OTMotion::setStillForTesting(true);
    bar.push(1);
    EXPECT_DOUBLE_EQ(bar.bars().back().rect.height(), 26);
}

TEST_F(VoiceBars, ANarrowBarDrawsNoBarsAndTheClockSitsTenLeftOfStop) {
    OTVoiceBar bar(36);
    bar.resize(100, 40);
    bar.show();
    EXPECT_TRUE(bar.bars().empty());
    EXPECT_EQ(bar.doneButton(), nullptr);
    auto* time = bar.findChild<QLabel*>();
    // QRect::right() is the last pixel inside the rectangle, so one is added to get the edge
    // before measuring the gap.
    EXPECT_EQ(bar.stopButton()->geometry().left() - (time->geometry().right() + 1), 10);
    OTVoiceBar withDone(36, u"Done"_s);
    withDone.resize(400, 40);
    withDone.show();
    ASSERT_NE(withDone.doneButton(), nullptr);
    EXPECT_EQ(withDone.doneButton()->geometry().right() + 1, 400 - 6);
    EXPECT_EQ(withDone.doneButton()->geometry().left() - (withDone.stopButton()->geometry().right() + 1), 6);
}

TEST_F(VoiceBars, InArabicTheStripMirrors) {
    OTVoiceBar bar(8);
    bar.setLayoutDirection(Qt::RightToLeft);
    bar.resize(400, 40);
    bar.show();
    EXPECT_EQ(bar.stopButton()->geometry().left(), 6) << "the stop button leads on the left";
    bar.push(1);
    clock.advance(0.1);
    const QImage img = bar.grab().toImage();
    // bars() gives left-to-right coordinates, so the rectangle is mirrored before it is compared
    // with what was painted.
    const QRectF newest = OTMirror::rect(&bar, bar.bars().back().rect);
    EXPECT_LT(newest.center().x(), 200) << "the newest bar is on the left";
    EXPECT_COLOR_NEAR(img.pixelColor(newest.center().toPoint()), OT::text().light);
}

}  // namespace
