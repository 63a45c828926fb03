#pragma once
// The kit's motion: timing constants, one replaceable clock, one
// reduce-motion switch, springs (a damped oscillator of our own), Bézier
// timing, and one-call effects.
//
// Effects animate a widget's layer: a scale about the widget's centre (or an
// anchor), an offset and an opacity, all in Qt's y-down coordinates (a rise
// on screen is a negative dy). Kit widgets paint their own layer
// (`OTMotion::Paint`); any other widget is shown, while its layer is not at
// rest, as a snapshot painted by an overlay laid over it.
//
// Tests install a `ManualClock` and step it: every effect, deferred step and
// timer of the kit runs off this clock, so nothing in a test waits.

#include <QPointer>
#include <QString>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Defaults;
}

class QLabel;
class QRectF;
class QPainter;
class QWidget;

namespace OTMotion {

inline constexpr double fast = 0.12;
inline constexpr double base = 0.2;
inline constexpr double slow = 0.32;
inline constexpr double quick = 0.18;
inline constexpr double glowTime = 0.22;
inline constexpr double fadeOut = 0.28;
inline constexpr double step = 0.035;

// --- Clock ---
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;  // seconds
};
double now();
// nullptr: the real clock again.
void setClock(Clock* clock);

class ManualClock : public Clock {
public:
    double now() const override { return now_; }
    // Moves time on and runs every deferred step and animation frame now due.
    void advance(double seconds);

private:
    double now_ = 1000.0;
};

// Installs a manual clock for the guard's life.
class ScopedManualClock {
public:
    ScopedManualClock();
    ~ScopedManualClock();
    ManualClock& clock() { return clock_; }
    void advance(double seconds) { clock_.advance(seconds); }

private:
    ManualClock clock_;
};

// Runs `work` on the GUI thread after `seconds` of the kit's clock, unless
// `context` is gone by then.
void after(double seconds, QObject* context, std::function<void()> work);
// Runs what is due now (the real clock's timer and ManualClock::advance call it).
void tick();

// --- Reduce motion ---
// OSTREL_REDUCE_MOTION=1, else the "reduceMotion" setting of the store the
// program hands in (none handed: motion); tests may force it.
bool isStill();
// The store a person sets "reduceMotion" in (the app's own settings), read
// at every ask; handed in once at start by the program's owner.
void readStillFrom(std::shared_ptr<const platform::Defaults> settings);
void setStillForTesting(std::optional<bool> still);
inline constexpr const char* reduceMotionKey = "reduceMotion";

// --- Timing ---
struct Spring {
    double damping;
    double stiffness;
    double mass = 1;
    // Progress from 0 to 1 at `t` seconds (may overshoot 1).
    double value(double t) const;
    // When the motion stays within 0.1 % of its end.
    double settlingDuration() const;
};

struct Bezier {
    double x1, y1, x2, y2;
    double value(double t) const;  // through QEasingCurve::BezierSpline
};

// --- Layers ---
enum class Edge { left, right, top, bottom };
// The offset that moves a widget `distance` towards an edge, y-down.
struct Offset {
    double dx;
    double dy;
};
Offset offset(Edge edge, double distance);

struct Transform {
    double scale = 1;
    double dx = 0;  // after scaling, y-down
    double dy = 0;
    double ax = 0.5;  // scale anchor as a unit point of the bounds
    double ay = 0.5;
    bool operator==(const Transform&) const = default;
    bool isIdentity() const { return scale == 1 && dx == 0 && dy == 0; }
    QTransform matrix(double width, double height) const;
};

struct Animation {
    enum class Property { transform, opacity, offsetX };
    Property property = Property::transform;
    Transform fromT, toT;
    double from = 0, to = 0;  // opacity or offsetX
    std::vector<double> keys;  // offsetX keyframes, evenly spaced
    double begin = 0;
    double duration = 0;
    std::optional<Spring> spring;
    std::optional<Bezier> curve;  // none: linear
    bool easeInOut = false;
    bool autoreverses = false;
    bool repeats = false;
    bool fillBackwards = false;
    bool held = false;  // keeps its end value after it finishes
    std::function<void()> done;
};

// The animatable state of one widget: a model and keyed animations on top.
class Layer {
public:
    static Layer& of(QWidget* widget);
    static const Layer* find(const QWidget* widget);

    Transform model;
    double opacity = 1;
    double shadowOpacity = 0;
    int shadowLevel = 0;  // 0: none; 1-2 small floating shadow; 3+: large

    void add(const QString& key, Animation animation);
    void remove(const QString& key);
    bool has(const QString& key) const;
    const Animation* animation(const QString& key) const;
    std::vector<QString> keys() const;

    Transform presentationTransform() const;
    double presentationOpacity() const;
    double presentationOffsetX() const;
    bool atRest() const;

private:
    friend void tick();
    std::map<QString, Animation> animations_;
};

// Kit widgets call this at the start of paintEvent.
void paint(QPainter& painter, const QWidget* widget);

// --- Effects (see each for what reduce motion does instead) ---
void scale(QWidget* widget, double factor);
void press(QWidget* widget);
void lift(QWidget* widget, bool on);
void glow(QWidget* widget);
void floatUp(QWidget* widget, int level = 2);  // "float" is a keyword
void popIn(QWidget* widget, double anchorX = 0.5, double anchorY = 0.5, double delay = 0);
void slideIn(QWidget* widget, Edge edge, std::optional<double> distance = std::nullopt, double delay = 0);
void slideOut(QWidget* widget, Edge edge, std::function<void()> done = {});
void enter(QWidget* widget, double dx = 0, double dy = 8);
void stagger(const std::vector<QWidget*>& widgets, double rise = 8, double delay = 0);
void fade(QWidget* target, double alpha, double duration = quick, std::function<void()> done = {});
void pulse(QWidget* widget, bool on);
void shake(QWidget* widget);
// Counts the label's number up to `target` over `duration`, eased out.
void countUp(QLabel* label, double target, std::function<QString(double)> format, double duration = 0.7);
// The number a count starts from: digits (any script) and "." of the text.
double countStart(const QString& text);

// A ring traced around the widget while work runs (`times` < 0: until
// stopped); reduce motion shows a still outline. Painted by a child overlay
// named "ot.working" laid over the widget.
void working(QWidget* widget, double times = -1, std::optional<double> radius = std::nullopt);
// Fades the working rings out over 0.2 s (at once when still) and removes them.
void stopWorking(QWidget* widget);
// A check mark that pops in a soft disc at the widget's centre, then fades;
// the overlay ("ot.success") goes after 1.5 s (1.2 s when still).
void success(QWidget* widget, double size = 56);
// A soft band of the hover wash sweeping across the widget every 1.3 s
// (overlay "ot.shimmer"); off, or when still, removes it.
void shimmer(QWidget* widget, bool on);
// A bright band sweeping through the widget's text every 1.6 s: the widget
// shows at 45 % outside the band (a graphics effect named "ot.shimmerText").
void shimmerText(QWidget* widget, bool on);
// A snapshot of the widget flies along an upward arc to `target` (in the
// window's coordinates), shrinking to its width and fading, over 0.55 s; the
// widget itself is untouched. `window` defaults to the widget's own; the
// overlay ("ot.fly") is removed after 0.6 s. Nothing when still.
void fly(QWidget* widget, const QRectF& target, QWidget* window = nullptr);
// The overlays of that name on a widget (tests).
std::vector<QWidget*> overlays(const QWidget* widget, const QString& name);

// Tests: the overlay shows non-kit widgets with a transform while it runs.
QWidget* ghostOf(const QWidget* widget);

}  // namespace OTMotion
