/*
 * Checks the loader orb's fixed network, its projection, its modes and its frame timer, then the
 * status line that holds a spinner. Geometry tests pass a time straight to project and envelopes,
 * so they need no timer. Timer tests show a window, move time with clock.advance and read frames,
 * clock and isRunning. Hiding, pausing and reduced motion each stop the timer, but they treat the
 * orb's clock differently.
 */
#include "kit_test_support.h"

#include "language/L.h"
#include "ui/kit/OTNotice.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTWindow.h"

#include <QApplication>

using namespace kit_test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Orbs = KitTest;

TEST_F(Orbs, EveryOrbBuildsTheSameNetworkFromTheFixedGenerator) {
    OTOrbLoader big(96), small(16, OTOrbLoader::Mode::spin);
    ASSERT_EQ(big.points().size(), 46u);
    ASSERT_EQ(small.points().size(), 12u);
    struct Row {
        size_t index;
        double x, y, z, fx, fy, d;
    };
    const Row rows[] = {{0, 0.6454, 0.2458, -0.4420, -0.6477, -1.2670, 0.1141}, {1, 0.2381, 0.4256, 0.6592, -0.5522, 0.9677, 0.1694}};
    // Both sizes must give the same first two points, so size may change how many points are made
    // but not the values of these earlier ones.
    for (const OTOrbLoader* orb : {&big, &small})
        for (const Row& row : rows) {
            const auto& p = orb->points()[row.index];
            EXPECT_NEAR(p.x, row.x, 5e-5);
            EXPECT_NEAR(p.y, row.y, 5e-5);
            EXPECT_NEAR(p.z, row.z, 5e-5);
            EXPECT_NEAR(p.fx, row.fx, 5e-5);
            EXPECT_NEAR(p.fy, row.fy, 5e-5);
            EXPECT_NEAR(p.d, row.d, 5e-5);
        }
    // The switch lies just above 60: 60 itself still gets 12 points and 60.5 gets 46.
    EXPECT_EQ(OTOrbLoader(60).points().size(), 12u);
    EXPECT_EQ(OTOrbLoader(60.5).points().size(), 46u);
    for (const auto& l : big.links()) {
        // With a below b, a pair cannot be stored again in reverse and no point can link to
        // itself.
        EXPECT_LT(l.a, l.b) << "a link is made only from its lower end";
        EXPECT_GE(l.phase, 0);
        EXPECT_LT(l.phase, 1);
    }
}

TEST_F(Orbs, ProgressIsClampedAndFramesRunFasterForLargerOrbs) {
    OTOrbLoader orb(96, OTOrbLoader::Mode::progress);
    orb.setProgress(1.4);
    EXPECT_EQ(orb.progress(), 1);
    orb.setProgress(-0.2);
    EXPECT_EQ(orb.progress(), 0);
    // A stored NaN would fail the next check, since NaN equals nothing, not even itself.
    orb.setProgress(std::nan(""));
    EXPECT_EQ(orb.progress(), 0);
    EXPECT_EQ(OTOrbLoader::fps(40), 30);
    EXPECT_EQ(OTOrbLoader::fps(39.9), 15);
}

TEST_F(Orbs, AssemblyBringsEveryPointHomeAndProgressShowsPointsInProportion) {
    OTOrbLoader orb(96);
    for (const auto& n : orb.project(0, 96)) EXPECT_EQ(n.k, 0);
    for (const auto& n : orb.project(2.2, 96)) EXPECT_NEAR(n.k, 1, 1e-9);
    const auto env = orb.envelopes(2.2);
    EXPECT_NEAR(env.b, 1, 1e-9);
    EXPECT_NEAR(env.c, 1, 1e-9);
    orb.setMode(OTOrbLoader::Mode::progress);
    orb.setProgress(0.5);  // A = 0.575: nodes 0..26 of 46
    const auto nodes = orb.project(0, 96);
    int shown = 0;
    for (const auto& n : nodes) shown += n.k == 1 ? 1 : 0;
    // 0.575 x 46 = 26.45, so index 26 is the last one under the limit, which makes 27 points.
    EXPECT_EQ(shown, 27);
    EXPECT_EQ(nodes[26].k, 1);
    EXPECT_EQ(nodes[27].k, 0);
}

TEST_F(Orbs, AtProgressZeroNothingShows) {
    Backdrop back(Qt::white);
    back.resize(96, 96);
    auto* orb = new OTOrbLoader(96, OTOrbLoader::Mode::progress, &back);
    orb->move(0, 0);
    const QImage img = back.grab().toImage();
    for (int y = 0; y < 96; y += 3)
        for (int x = 0; x < 96; x += 3) ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    // The same widget must now paint, which shows that the blank picture came from the progress
    // value.
    orb->setProgress(1);
    const QImage full = back.grab().toImage();
    // The ring's head is at twelve o'clock (radius 1.12 x 0.4 x 96 = 43).
    EXPECT_FALSE(near(full.pixelColor(48, 48 - 43), Qt::white, 30));
}

TEST_F(Orbs, TheTimerRunsOnlyWhileSeenAndMotionIsAllowed) {
    QWidget window;
    auto* orb = new OTOrbLoader(96, OTOrbLoader::Mode::assemble, &window);
    EXPECT_FALSE(orb->isRunning()) << "created stopped";
    window.show();
    EXPECT_TRUE(orb->isRunning());
    clock.advance(1.0);
    // At size 96 the rate is 30 a second, so one second gives 30 frames; one more or fewer is
    // allowed for where the ticks fall.
    EXPECT_GE(orb->frames(), 29);
    EXPECT_LE(orb->frames(), 31);
    orb->hide();
    EXPECT_FALSE(orb->isRunning());
    const int frames = orb->frames();
    clock.advance(1.0);
    EXPECT_EQ(orb->frames(), frames);
    orb->show();
    EXPECT_TRUE(orb->isRunning());
    // The clock counts hidden time although no frames are made: one second seen plus one hidden is
    // about 2.
    EXPECT_GT(orb->clock(), 1.9) << "unhiding does not replay the assembly";
    OTMotion::setStillForTesting(true);
    orb->restart();
    EXPECT_FALSE(orb->isRunning());
    // 10 is well past 2.2, by which time every point is home, so the still picture is the finished
    // orb.
    EXPECT_EQ(orb->clock(), 10);
}

TEST_F(Orbs, PauseKeepsTheFrameUntilResumeAndSpinnersTurnInStep) {
    QWidget window;
    auto* orb = new OTOrbLoader(96, OTOrbLoader::Mode::assemble, &window);
    window.show();
    clock.advance(0.5);
    orb->pause();
    EXPECT_FALSE(orb->isRunning());
    const double at = orb->clock();
    clock.advance(3);
    // Unlike hiding, pausing stops the orb's own clock, and resume carries on from the held value
    // instead of jumping ahead by 3.
    EXPECT_EQ(orb->clock(), at);
    orb->resume();
    EXPECT_TRUE(orb->isRunning());
    EXPECT_NEAR(orb->clock(), at, 1e-9);
    OTOrbLoader first(16, OTOrbLoader::Mode::spin);
    clock.advance(2);
    OTOrbLoader second(16, OTOrbLoader::Mode::spin);
    // The two were made 2 seconds apart yet agree, so a spinner takes its angle from a shared time
    // and not from its own creation.
    EXPECT_EQ(first.clock(), second.clock());
}

TEST_F(Orbs, TheStatusLineShowsTheSpinnerWhileInfoAndADotOtherwise) {
    L::ScopedLanguageForTesting arabic(true);
    QWidget window;
    auto* line = new OTStatusLine(u"Checking 3 projects"_s, OTTone::info, &window);
    // A child counts as visible only when its parents are shown, so the window must be up before
    // these checks.
    window.show();
    EXPECT_TRUE(line->spinner()->isVisible());
    EXPECT_FALSE(line->dot()->isVisible());
    EXPECT_EQ(line->label()->text(), u"Checking ٣ projects"_s);
    EXPECT_EQ(line->toolTip(), u"Checking 3 projects"_s);
    EXPECT_EQ(line->accessibleName(), u"Checking 3 projects"_s);
    line->set(u"Done"_s, OTTone::ok);
    EXPECT_FALSE(line->spinner()->isVisible());
    EXPECT_FALSE(line->spinner()->isRunning()) << "a hidden spinner stops its timer";
    EXPECT_TRUE(line->dot()->isVisible());
    EXPECT_EQ(line->dot()->color().light, OT::ok().light);
    // The tone is left out, so it falls back to neutral instead of keeping ok from the call
    // before.
    line->set(u"Idle"_s);
    EXPECT_EQ(line->tone(), OTTone::neutral);
    EXPECT_EQ(line->dot()->color().light, OT::text3().light);
}

}  // namespace
