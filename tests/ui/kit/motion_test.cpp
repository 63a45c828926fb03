/*
 * Checks the timing rules of OTMotion: its curves as plain functions, and its animations by
 * stepping a manual clock and reading the state they leave on a widget's layer. A layer holds a
 * model value, where the widget belongs, and a presentation value, what is on screen at the
 * current clock time; many tests compare the two part way and after the end. Most effects are also
 * run with reduce motion on, where they must jump to their result or not start. That switch, the
 * environment and the stored settings are shared by the whole process, so a test that changes them
 * has to put them back.
 */
#include "ui/kit/OTMotion.h"

#include "platform/Defaults.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QWidget>

#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// A stepped clock and motion allowed, unless a test says otherwise.
class Motion : public ::testing::Test {
protected:
    // Forces motion on, so that a reduce motion setting on the machine cannot change the results.
    // TearDown lifts the override again, after which the real setting decides. The clock is a
    // member, so it is in place before SetUp runs and outlasts TearDown.
    void SetUp() override { OTMotion::setStillForTesting(false); }
    void TearDown() override { OTMotion::setStillForTesting(std::nullopt); }
    OTMotion::ScopedManualClock clock;
};

// A widget that paints its own layer, as kit widgets do.
QWidget* kitWidget(QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    // Marks the widget as drawing its own layer. One without this mark is animated through a
    // snapshot instead, as a later test shows. The width of 100 set below is also the distance
    // slideOut is expected to cover.
    w->setProperty("otPaintsLayer", true);
    w->resize(100, 40);
    return w;
}

TEST(Timing, SpringsStartAtZeroOvershootAndSettle) {
    // Read as damping and stiffness for a unit mass, critical damping for 300 is 2 x sqrt(300),
    // about 34.6. So 12 swings past the target, while 60 further down creeps up to it.
    const OTMotion::Spring spring{12, 300};
    EXPECT_DOUBLE_EQ(spring.value(0), 0);
    double peak = 0;
    for (double t = 0; t < 1; t += 0.005) peak = std::max(peak, spring.value(t));
    EXPECT_GT(peak, 1.0) << "under-damped";
    const double settled = spring.settlingDuration();
    EXPECT_GT(settled, 0.3);
    EXPECT_LT(settled, 2.0);
    // Staying close for a whole second after the settling time shows that the spring has really
    // calmed down and is not just crossing 1 at that moment.
    for (double t = settled; t < settled + 1; t += 0.01) EXPECT_NEAR(spring.value(t), 1, 0.002);
    const OTMotion::Spring heavy{60, 300};  // over-damped: never passes 1
    for (double t = 0; t < 3; t += 0.01) EXPECT_LE(heavy.value(t), 1.0 + 1e-9);
}

TEST(Timing, BezierCurveEndsAtItsEndsAndTheSegmentCurveOvershoots) {
    // The last control point lies at 1.1, above the end value, which lifts the curve past 1 before
    // it comes back to end there.
    const OTMotion::Bezier slide{0.2, 0.9, 0.25, 1.1};
    EXPECT_NEAR(slide.value(0), 0, 1e-6);
    EXPECT_NEAR(slide.value(1), 1, 1e-6);
    double peak = 0;
    for (double t = 0; t <= 1; t += 0.01) peak = std::max(peak, slide.value(t));
    EXPECT_GT(peak, 1.0);
}

TEST(Timing, EdgesAreInScreenDirections) {
    struct Row {
        OTMotion::Edge edge;
        double dx, dy;
    };
    // Screen coordinates grow downwards, so the top edge is a negative dy.
    const Row rows[] = {{OTMotion::Edge::left, -5, 0}, {OTMotion::Edge::right, 5, 0}, {OTMotion::Edge::top, 0, -5},
                        {OTMotion::Edge::bottom, 0, 5}};
    for (const Row& row : rows) {
        const auto o = OTMotion::offset(row.edge, 5);
        EXPECT_EQ(o.dx, row.dx);
        EXPECT_EQ(o.dy, row.dy);
    }
}

TEST_F(Motion, ScalingBackToOneEndsAtTheExactIdentity) {
    std::unique_ptr<QWidget> w(kitWidget());
    OTMotion::scale(w.get(), 1.05);
    clock.advance(0.05);
    const auto mid = OTMotion::Layer::find(w.get())->presentationTransform();
    EXPECT_GT(mid.scale, 1.0);
    // The allowance of 0.02 leaves room for the spring to overshoot its target.
    EXPECT_LT(mid.scale, 1.05 + 0.02);
    OTMotion::scale(w.get(), 1);
    const auto& layer = *OTMotion::Layer::find(w.get());
    // The second call interrupts the first. It must start from the scale on screen and not from
    // the model, or the widget would visibly jump.
    EXPECT_NEAR(layer.presentationTransform().scale, mid.scale, 1e-9) << "continues from where the layer is";
    clock.advance(2);
    EXPECT_TRUE(layer.model.isIdentity());
    // Compared exactly and not within a tolerance: a scale left slightly off 1 would keep the
    // layer transformed and not at rest.
    EXPECT_EQ(layer.presentationTransform(), OTMotion::Transform{});
    EXPECT_TRUE(layer.atRest());
}

TEST_F(Motion, PressWithReduceMotionJumpsAndReturnsWithoutSprings) {
    OTMotion::setStillForTesting(true);
    std::unique_ptr<QWidget> w(kitWidget());
    OTMotion::press(w.get());
    const auto& layer = *OTMotion::Layer::find(w.get());
    EXPECT_DOUBLE_EQ(layer.presentationTransform().scale, 0.97);
    // No running animation: the pressed size is set directly and a timed step on the clock sets it
    // back, somewhere between 0.1 s and 0.13 s.
    EXPECT_TRUE(layer.keys().empty());
    clock.advance(0.1);
    EXPECT_DOUBLE_EQ(layer.presentationTransform().scale, 0.97);
    clock.advance(0.03);
    EXPECT_DOUBLE_EQ(layer.presentationTransform().scale, 1.0);
}

TEST_F(Motion, StaggerBeginsEachViewOneStepLater) {
    QWidget parent;
    std::vector<QWidget*> views{kitWidget(&parent), kitWidget(&parent), kitWidget(&parent)};
    const double start = OTMotion::now();
    OTMotion::stagger(views, 8, 0.1);
    // The first view waits for the given delay of 0.1 s and each later one for 0.035 s more: 0.1,
    // 0.135, 0.17.
    const double expected[] = {0.1, 0.135, 0.17};
    for (size_t i = 0; i < views.size(); ++i) {
        const auto* a = OTMotion::Layer::find(views[i])->animation(u"ot.stagger"_s);
        ASSERT_NE(a, nullptr);
        EXPECT_NEAR(a->begin - start, expected[i], 1e-9);
        EXPECT_DOUBLE_EQ(a->fromT.dy, 8) << "starts lower on screen";
        EXPECT_DOUBLE_EQ(OTMotion::Layer::find(views[i])->presentationOpacity(), 0) << "hidden until it begins";
    }
    OTMotion::setStillForTesting(true);
    QWidget other(&parent);
    OTMotion::stagger({&other}, 8, 0);
    // find() only looks a layer up, so nullptr proves that none was created for this widget.
    EXPECT_EQ(OTMotion::Layer::find(&other), nullptr) << "still: shown at once, untouched";
}

TEST_F(Motion, PopInWithReduceMotionMakesAHiddenViewVisible) {
    OTMotion::setStillForTesting(true);
    std::unique_ptr<QWidget> w(kitWidget());
    // of() creates the layer if there is none yet, unlike find(). Here it is used to start from a
    // fully transparent view.
    OTMotion::Layer::of(w.get()).opacity = 0;
    OTMotion::popIn(w.get());
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(w.get())->presentationOpacity(), 1);
}

TEST_F(Motion, SlideOutWithReduceMotionFinishesBeforeReturning) {
    OTMotion::setStillForTesting(true);
    std::unique_ptr<QWidget> w(kitWidget());
    bool done = false;
    OTMotion::slideOut(w.get(), OTMotion::Edge::left, [&] { done = true; });
    // The callback has run although the clock was not advanced, so a caller may rely on it having
    // happened once slideOut returns.
    EXPECT_TRUE(done);
}

TEST_F(Motion, SlideOutHoldsItsEndAndCallsDone) {
    std::unique_ptr<QWidget> w(kitWidget());
    bool done = false;
    OTMotion::slideOut(w.get(), OTMotion::Edge::right, [&] { done = true; });
    clock.advance(0.1);
    EXPECT_FALSE(done);
    clock.advance(0.2);
    EXPECT_TRUE(done);
    // The widget is 100 wide, so it has moved by exactly its own width. The end position is held
    // after the callback and does not snap back.
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(w.get())->presentationTransform().dx, 100);
    EXPECT_TRUE(OTMotion::Layer::find(w.get())->model.isIdentity()) << "the model never moves";
}

TEST_F(Motion, SlidingInFromTheTopStartsHigherOnScreen) {
    std::unique_ptr<QWidget> w(kitWidget());
    OTMotion::slideIn(w.get(), OTMotion::Edge::top, 30.0);
    // Top means above, so the given distance of 30 appears as a negative dy.
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(w.get())->presentationTransform().dy, -30);
    clock.advance(0.4);
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(w.get())->presentationTransform().dy, 0);
}

TEST_F(Motion, CountUpStartsFromTheShownNumberAndEasesOut) {
    struct Row {
        const char* name;
        QString shown;
        double start;
    };
    // Group separators are dropped and a unit after the number is ignored, so "1,234 MB" gives
    // 1234. Arabic digits are not read, and like a text without a number they start from 0.
    const Row rows[] = {{"grouped with a unit", u"1,234 MB"_s, 1234}, {"arabic digits", u"١٢٣٤"_s, 0},
                        {"decimal", u"2.5 GB"_s, 2.5}, {"no number", u"—"_s, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(OTMotion::countStart(row.shown), row.start);
    }
    QLabel label(u"1,000 MB"_s);
    QList<double> shown;
    OTMotion::countUp(&label, 2000, [&](double v) {
        shown << v;
        return QString::number(v, 'f', 1);
    }, 0.8);
    // Halfway through 0.8 s falls on frame 24 of 60 per second. A quarter of a frame is added so
    // that rounding cannot leave that frame out.
    clock.advance(0.4 + 1.0 / 240.0);
    ASSERT_FALSE(shown.isEmpty());
    // Halfway the eased value is start + 0.875 x (target - start); frames fall every 1/60 s.
    EXPECT_NEAR(shown.last(), 1000 + 0.875 * 1000, 25);
    // This takes the total past 0.8 s. The last value must then be the target itself, not the
    // eased value of the last frame before it.
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(shown.last(), 2000);
    EXPECT_EQ(label.text(), u"2000.0"_s);
}

TEST_F(Motion, CountUpWithReduceMotionShowsTheTargetAtOnce) {
    OTMotion::setStillForTesting(true);
    QLabel label(u"0"_s);
    OTMotion::countUp(&label, 42, [](double v) { return QString::number(v); });
    EXPECT_EQ(label.text(), u"42"_s);
}

TEST_F(Motion, FloatHasTwoShadowSizes) {
    std::unique_ptr<QWidget> w(kitWidget());
    // Levels below 3 share the small shadow and those from 3 upwards share the large one, so 7
    // gives the same as 3.
    const std::pair<int, int> rows[] = {{0, 1}, {2, 1}, {3, 3}, {7, 3}};
    for (auto [level, shadow] : rows) {
        OTMotion::floatUp(w.get(), level);
        EXPECT_EQ(OTMotion::Layer::find(w.get())->shadowLevel, shadow) << level;
    }
}

TEST_F(Motion, ShakeGoesThroughItsKeyframes) {
    std::unique_ptr<QWidget> w(kitWidget());
    OTMotion::shake(w.get());
    // The shake lasts 0.32 s in five equal parts, so this is 0.064 s, the end of the first part,
    // where the offset reaches about -7.
    clock.advance(0.32 / 5);
    EXPECT_NEAR(OTMotion::Layer::find(w.get())->presentationOffsetX(), -7, 0.6);
    clock.advance(0.3);
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(w.get())->presentationOffsetX(), 0);
    // At 0.364 s the animation is past its end and has been removed from the layer, not merely
    // returned to 0.
    EXPECT_FALSE(OTMotion::Layer::find(w.get())->has(u"ot.shake"_s));
}

TEST_F(Motion, PulseRunsUntilTurnedOffAndNeverWhenStill) {
    std::unique_ptr<QWidget> w(kitWidget());
    OTMotion::pulse(w.get(), true);
    // The pulse is at its dimmest after 0.9 s. The 10 s that follow show that it repeats until it
    // is switched off.
    clock.advance(0.9);
    EXPECT_NEAR(OTMotion::Layer::find(w.get())->presentationOpacity(), 0.35, 0.02);
    clock.advance(10);
    EXPECT_TRUE(OTMotion::Layer::find(w.get())->has(u"ot.pulse"_s));
    OTMotion::pulse(w.get(), false);
    EXPECT_FALSE(OTMotion::Layer::find(w.get())->has(u"ot.pulse"_s));
    OTMotion::setStillForTesting(true);
    OTMotion::pulse(w.get(), true);
    EXPECT_FALSE(OTMotion::Layer::find(w.get())->has(u"ot.pulse"_s));
}

TEST_F(Motion, FadeSetsTheAlphaAndCallsDone) {
    std::unique_ptr<QWidget> w(kitWidget());
    int done = 0;
    OTMotion::fade(w.get(), 0.5, 0.18, [&] { ++done; });
    // Half of the 0.18 s, so the opacity must be strictly between its start of 1 and its target of
    // 0.5.
    clock.advance(0.09);
    const double mid = OTMotion::Layer::find(w.get())->presentationOpacity();
    EXPECT_GT(mid, 0.5);
    EXPECT_LT(mid, 1.0);
    clock.advance(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(w.get())->presentationOpacity(), 0.5);
    OTMotion::setStillForTesting(true);
    OTMotion::fade(w.get(), 1, 0.18, [&] { ++done; });
    EXPECT_DOUBLE_EQ(OTMotion::Layer::find(w.get())->presentationOpacity(), 1);
    // With reduce motion the opacity changes at once but the callback waits for the next step of
    // the clock, unlike slideOut, which calls it before returning.
    clock.advance(0.01);
    EXPECT_EQ(done, 2) << "done still follows";
}

TEST_F(Motion, AnyOtherWidgetIsShownThroughASnapshotWhileItMoves) {
    QWidget parent;
    parent.resize(200, 100);
    // Lacks the property that kitWidget() sets, so the effect cannot be painted by the widget
    // itself. A ghost showing its picture is laid over the same place.
    auto* plain = new QWidget(&parent);
    plain->setGeometry(10, 10, 80, 30);
    parent.show();
    OTMotion::popIn(plain);
    QWidget* ghost = OTMotion::ghostOf(plain);
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->geometry(), plain->geometry());
    EXPECT_NE(plain->graphicsEffect(), nullptr) << "the widget itself is hidden meanwhile";
    clock.advance(2);
    // Both the ghost and the effect that hides the widget must go at the end; if the effect
    // stayed, the widget would remain invisible.
    EXPECT_EQ(OTMotion::ghostOf(plain), nullptr);
    EXPECT_EQ(plain->graphicsEffect(), nullptr);
}

TEST_F(Motion, ReduceMotionFollowsTheEnvironment) {
    // Lifts the override made in SetUp, which would otherwise win over the environment. The
    // variable is read at each ask, so changing it between two calls is enough.
    OTMotion::setStillForTesting(std::nullopt);
    ::setenv("OSTREL_REDUCE_MOTION", "1", 1);
    EXPECT_TRUE(OTMotion::isStill());
    ::setenv("OSTREL_REDUCE_MOTION", "0", 1);
    EXPECT_FALSE(OTMotion::isStill());
    ::unsetenv("OSTREL_REDUCE_MOTION");
}

// The setting is read from the store the program hands in, at every ask;
// what the process's own domain holds does not count.
TEST_F(Motion, ReduceMotionFollowsTheSettingsHandedIn) {
    OTMotion::setStillForTesting(std::nullopt);
    testing_support::TempDir folder;
    auto settings = std::make_shared<platform::Defaults>("com.ostrel.zoru", folder.path());
    // Sets the key to true in the process's own domain. The first case still expects motion, which
    // shows that this value is ignored.
    platform::Defaults::standard().setVolatile(OTMotion::reduceMotionKey, true);
    // "stored" is what the settings hold, with nullopt for no entry, and "handed" tells whether
    // OTMotion is given them. The first case stores true without handing them over, so it must
    // have no effect.
    const struct {
        const char* name;
        std::optional<bool> stored;
        bool handed;
        bool still;
    } cases[] = {
        {"none handed", true, false, false},
        {"handed, not set", std::nullopt, true, false},
        {"handed, set on", true, true, true},
        {"handed, set off", false, true, false},
        {"handed, set on again", true, true, true},
    };
    // The cases share one store and run in order. On, off and on again would fail if the first
    // answer were remembered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            ASSERT_TRUE(settings->set(OTMotion::reduceMotionKey, *c.stored));
        else
            settings->remove(OTMotion::reduceMotionKey);
        OTMotion::readStillFrom(c.handed ? settings : nullptr);
        EXPECT_EQ(OTMotion::isStill(), c.still);
    }
    // Undoes both process-wide changes, so that later tests do not see the key or go on reading
    // from the temporary folder's store.
    platform::Defaults::standard().removeVolatile(OTMotion::reduceMotionKey);
    OTMotion::readStillFrom(nullptr);
}

TEST_F(Motion, DeferredWorkRunsOnTheKitClockAndNotAfterItsContextIsGone) {
    int ran = 0;
    auto* context = new QObject;
    OTMotion::after(0.5, context, [&] { ++ran; });
    // The same context twice: the second request must not replace the first, so both run and the
    // count goes from 0 to 2.
    OTMotion::after(0.5, context, [&] { ++ran; });
    clock.advance(0.4);
    EXPECT_EQ(ran, 0);
    // Brings the total to 0.51 s, just past the delay of 0.5 s.
    clock.advance(0.11);
    EXPECT_EQ(ran, 2);
    OTMotion::after(0.1, context, [&] { ++ran; });
    // Deleted while a request is pending. The clock then passes its time, and the count must stay
    // at 2.
    delete context;
    clock.advance(0.2);
    EXPECT_EQ(ran, 2);
}

}  // namespace

namespace {

TEST_F(Motion, WorkingRingsReplaceEachOtherAndFadeOutWhenStopped) {
    QWidget w;
    w.resize(120, 40);
    // Calling this again does not simply add a ring: the old one is moved to the name
    // "ot.working.out" to fade away while a new one takes its place. The test therefore counts the
    // two names separately.
    OTMotion::working(&w);
    ASSERT_EQ(OTMotion::overlays(&w, u"ot.working"_s).size(), 1u);
    QWidget* first = OTMotion::overlays(&w, u"ot.working"_s)[0];
    EXPECT_EQ(first->geometry(), w.rect());
    // The ring covers the whole widget, so it has to let clicks through to what lies beneath.
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    OTMotion::working(&w);
    EXPECT_EQ(OTMotion::overlays(&w, u"ot.working"_s).size(), 1u) << "the new ring";
    EXPECT_EQ(OTMotion::overlays(&w, u"ot.working.out"_s).size(), 1u) << "the old one fading";
    clock.advance(0.25);
    // A faded ring is removed by a posted delete event, which has to be delivered before counting.
    // The same holds after each step below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(OTMotion::overlays(&w, u"ot.working.out"_s).empty());
    OTMotion::stopWorking(&w);
    clock.advance(0.1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OTMotion::overlays(&w, u"ot.working.out"_s).size(), 1u) << "still fading at 0.1 s";
    // Makes 0.25 s since stopWorking, the same time after which the replaced ring was gone.
    clock.advance(0.15);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(OTMotion::overlays(&w, u"ot.working.out"_s).empty());
}

TEST_F(Motion, AStillWorkingRingIsAFullOutline) {
    OTMotion::setStillForTesting(true);
    QWidget w;
    w.resize(120, 40);
    OTMotion::working(&w);
    // The ring is 40 high, so rows 1 and 38 lie equally far inside the top and bottom edges.
    // Finding both opaque enough at one moment shows a closed outline and not a moving part of
    // one.
    const QImage img = OTMotion::overlays(&w, u"ot.working"_s)[0]->grab().toImage();
    EXPECT_GT(img.pixelColor(60, 1).alpha(), 100) << "top edge";
    EXPECT_GT(img.pixelColor(60, 38).alpha(), 100) << "bottom edge";
}

TEST_F(Motion, SuccessGoesAfterItsTime) {
    struct Row {
        const char* name;
        bool still;
        double gone;
    };
    // The mark stays for 1.5 s when moving and 1.2 s when still. It is checked 0.05 s before and
    // after that time, so at 1.45 s and 1.55 s for the first row.
    for (const Row& row : {Row{"moving", false, 1.5}, Row{"still", true, 1.2}}) {
        SCOPED_TRACE(row.name);
        OTMotion::setStillForTesting(row.still);
        // A new widget for each row, so that no overlay from the row before can be counted.
        QWidget w;
        w.resize(100, 100);
        OTMotion::success(&w);
        ASSERT_EQ(OTMotion::overlays(&w, u"ot.success"_s).size(), 1u);
        clock.advance(row.gone - 0.05);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OTMotion::overlays(&w, u"ot.success"_s).size(), 1u);
        clock.advance(0.1);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(OTMotion::overlays(&w, u"ot.success"_s).empty());
    }
}

}  // namespace
