/*
 * Animates widgets by keeping a layer of values beside each one and working out what to show from
 * the clock on every frame. Effects add keyed animations to the layer; tick runs deferred work,
 * advances the animations, refreshes the widgets and then calls the done callbacks. A window shows
 * its layer as window opacity, a widget that paints its own layer is repainted, and any other gets
 * a snapshot laid over it. Overlay effects run beside this, redrawing themselves through after.
 * With reduced motion on, effects skip the movement. The state is global and unlocked, so it
 * belongs to the GUI thread.
 */
#include "ui/kit/OTMotion.h"

#include "platform/Defaults.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTSurfaces.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace OTMotion {

namespace {

constexpr const char* holderName = "ot.layer";
// A widget with this property set to true draws its layer in its own paintEvent, so refreshWidget
// only asks it to repaint and makes no ghost.
constexpr const char* paintsOwnLayer = "otPaintsLayer";

class RealClock : public Clock {
public:
    RealClock() { timer_.start(); }
    double now() const override { return static_cast<double>(timer_.nsecsElapsed()) / 1e9; }

private:
    QElapsedTimer timer_;
};

RealClock& realClock() {
    static RealClock clock;
    return clock;
}
// Null means the real clock. The pointer is not owned, so the clock must stay alive for as long as
// it is set.
Clock* currentClock = nullptr;
std::optional<bool> stillOverride;
std::shared_ptr<const platform::Defaults> stillSettings;

class Holder;

// The context decides whether the work still runs: once that object is destroyed, or if none was
// given, the job is dropped when it comes due.
struct Deferred {
    double due;
    QPointer<QObject> context;
    std::function<void()> work;
};

class Ghost;

// Owns the frame timer of the real clock and the list of live layers.
struct Driver {
    std::vector<Deferred> deferred;
    std::vector<QPointer<Holder>> holders;
    QTimer* timer = nullptr;
    void wake();
};

Driver& driver() {
    static Driver d;
    return d;
}

// A child of its widget, so the layer lives exactly as long as the widget and can be found again
// by object name.
class Holder : public QObject {
public:
    explicit Holder(QWidget* widget) : QObject(widget), widget_(widget) { setObjectName(QString::fromLatin1(holderName)); }
    Layer layer;
    QWidget* widget() const { return widget_; }
    QPointer<Ghost> ghost;

private:
    QWidget* widget_;
};

// Shows a non-kit widget with its layer applied: a snapshot painted over it
// while the widget itself is made invisible (it keeps its place in layouts).
class Ghost : public QWidget {
public:
    // The snapshot is taken in the initialiser list, before the invisible effect goes on the
    // target, or it would come out blank. The ghost is a sibling of the target, so both use the
    // same coordinates.
    Ghost(QWidget* target, const Layer* layer)
        : QWidget(target->parentWidget()), target_(target), layer_(layer), snapshot_(target->grab()) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(u"ot.ghost"_s);
        auto* hide = new QGraphicsOpacityEffect(target);
        hide->setOpacity(0);
        target->setGraphicsEffect(hide);
        follow();
        show();
        raise();
    }
    ~Ghost() override {
        // Removing the effect also deletes it and makes the real widget visible again.
        if (target_) target_->setGraphicsEffect(nullptr);
    }
    // Called on each refresh, so the ghost keeps up when a layout moves or resizes the target.
    void follow() {
        if (target_) setGeometry(target_->geometry());
        update();
    }

protected:
    // The layer is stored with the target, so it must not be read once the target is gone.
    void paintEvent(QPaintEvent*) override {
        if (!target_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(std::clamp(layer_->presentationOpacity(), 0.0, 1.0));
        p.setTransform(layer_->presentationTransform().matrix(width(), height()));
        p.translate(layer_->presentationOffsetX(), 0);
        p.drawPixmap(0, 0, snapshot_);
    }

private:
    QPointer<QWidget> target_;
    const Layer* layer_;
    QPixmap snapshot_;
};

bool paintsItself(const QWidget* widget) { return widget->property(paintsOwnLayer).toBool(); }

// Holder declares no meta-object of its own, so the name is what tells it apart here. No other
// direct child of a widget may use that name.
Holder* holderOf(const QWidget* widget) {
    return widget ? widget->findChild<Holder*>(QString::fromLatin1(holderName), Qt::FindDirectChildrenOnly) : nullptr;
}

double lerp(double a, double b, double p) { return a + (b - a) * p; }

Transform lerp(const Transform& a, const Transform& b, double p) {
    Transform t;
    t.scale = lerp(a.scale, b.scale, p);
    t.dx = lerp(a.dx, b.dx, p);
    t.dy = lerp(a.dy, b.dy, p);
    // Anchors are not blended. The end state's anchor is used if it is scaled, else the start's.
    // popIn ends unscaled, so it keeps the anchor it started with.
    t.ax = b.scale != 1 ? b.ax : a.ax;
    t.ay = b.scale != 1 ? b.ay : a.ay;
    return t;
}

enum class Phase { before, running, finished };

struct Sample {
    Phase phase;
    double progress;  // timing applied
};

// Turns a clock time into a phase and a progress. For a repeating, reversing animation of 0.9 s at
// t = 1.2, the cycle is 1.8 and local folds back to 0.6, so p is 0.67; easing in and out makes
// that 0.75.
Sample sample(const Animation& a, double at) {
    const double t = at - a.begin;
    if (t < 0) return {Phase::before, 0};
    const double d = a.duration;
    // A reversing animation takes twice its duration and finishes back at its start, hence
    // progress 0.
    if (!a.repeats && t >= d * (a.autoreverses ? 2 : 1)) {
        return {Phase::finished, a.autoreverses ? 0.0 : (a.spring ? 1.0 : 1.0)};
    }
    double local = t;
    bool back = false;
    if (d > 0) {
        const double cycle = a.autoreverses ? 2 * d : d;
        local = std::fmod(t, cycle);
        if (a.autoreverses && local > d) {
            local = cycle - local;
            back = true;
        }
    }
    (void)back;
    const double p = d > 0 ? std::clamp(local / d, 0.0, 1.0) : 1.0;
    // A spring is given seconds, not the fraction p, and its progress may pass 1 on the way to
    // rest.
    if (a.spring) return {Phase::running, a.spring->value(local)};
    if (a.curve) return {Phase::running, a.curve->value(p)};
    if (a.easeInOut) return {Phase::running, QEasingCurve(QEasingCurve::InOutSine).valueForProgress(p)};
    return {Phase::running, p};
}

// Spreads the keys evenly over 0 to 1 and blends the two neighbours. With keys 0, -7, 6, -4, 3, 0
// and p = 0.3, pos is 1.5, halfway from -7 to 6, which gives -0.5. No keys give 0.
double keyframe(const std::vector<double>& keys, double p) {
    if (keys.empty()) return 0;
    if (keys.size() == 1) return keys.front();
    const double pos = std::clamp(p, 0.0, 1.0) * static_cast<double>(keys.size() - 1);
    const auto i = static_cast<size_t>(std::floor(pos));
    if (i + 1 >= keys.size()) return keys.back();
    return lerp(keys[i], keys[i + 1], pos - static_cast<double>(i));
}

void Driver::wake() {
    if (currentClock) return;  // a manual clock is stepped by its owner
    if (!timer) {
        // Without an application there can be no timer. The queued work stays in the list until a
        // later wake finds one.
        if (!QCoreApplication::instance()) return;
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(16);
        QObject::connect(timer, &QTimer::timeout, [] { tick(); });
    }
    if (!timer->isActive()) timer->start();
}

void refreshWidget(Holder* holder) {
    QWidget* w = holder->widget();
    // For a window only the layer's opacity is carried over; its transform and offset are not used
    // here.
    if (w->isWindow()) {
        w->setWindowOpacity(std::clamp(holder->layer.presentationOpacity(), 0.0, 1.0));
        return;
    }
    if (paintsItself(w)) {
        w->update();
        return;
    }
    const Layer& l = holder->layer;
    // The ghost goes only when nothing is running and the resting state is the widget's plain
    // look. A widget left scaled or faded keeps its ghost.
    const bool plain = l.atRest() && l.model.isIdentity() && l.opacity == 1;
    if (plain) {
        delete holder->ghost;
        holder->ghost = nullptr;
        return;
    }
    if (!holder->ghost && w->parentWidget()) holder->ghost = new Ghost(w, &holder->layer);
    if (holder->ghost) holder->ghost->follow();
}

// A spring has no set length, so its duration is the time it takes to settle. sample needs that to
// know when to finish.
Animation springOf(const Transform& from, const Transform& to, double damping, double stiffness, double begin) {
    Animation a;
    a.property = Animation::Property::transform;
    a.fromT = from;
    a.toT = to;
    a.spring = Spring{damping, stiffness};
    a.duration = a.spring->settlingDuration();
    a.begin = begin;
    return a;
}

Animation opacityOf(double from, double to, double duration, double begin) {
    Animation a;
    a.property = Animation::Property::opacity;
    a.from = from;
    a.to = to;
    a.duration = duration;
    a.begin = begin;
    return a;
}

}  // namespace

// --- Clock ---

double now() { return currentClock ? currentClock->now() : realClock().now(); }

// Begin and due times already stored were read from the former clock, so switch clocks only while
// nothing is running or waiting.
void setClock(Clock* clock) { currentClock = clock; }

void ManualClock::advance(double seconds) {
    // Small steps, so deferred work due in between runs at its own time.
    const double end = now_ + seconds;
    // Each step is at most 1/120 s and the last is cut short to land exactly on the end. Advancing
    // by 0.02 s ticks three times; advancing by 0 does not tick at all.
    while (now_ < end) {
        now_ = std::min(end, now_ + 1.0 / 120.0);
        tick();
    }
}

ScopedManualClock::ScopedManualClock() { setClock(&clock_); }
// Goes back to the real clock, not to one set before, so these scopes do not nest.
ScopedManualClock::~ScopedManualClock() { setClock(nullptr); }

// Only queues the work and never runs it here, so even a delay of 0 waits for the next tick.
void after(double seconds, QObject* context, std::function<void()> work) {
    driver().deferred.push_back(Deferred{now() + seconds, context, std::move(work)});
    driver().wake();
}

void tick() {
    Driver& d = driver();
    const double at = now();
    // Deferred work first; work may defer more.
    std::vector<Deferred> due;
    // Due jobs are moved out before any runs, because a job may call after and change this list. A
    // job queued that way waits for the next tick, even if it is already due.
    for (auto it = d.deferred.begin(); it != d.deferred.end();) {
        if (it->due <= at) {
            due.push_back(std::move(*it));
            it = d.deferred.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& job : due) {
        // Checked just before each call, so a job that deletes a widget also cancels later jobs of
        // that widget in the same batch.
        if (job.context) job.work();
    }
    // Done callbacks are gathered and called after the loop. They may add or remove animations or
    // delete widgets, which would break the iteration.
    std::vector<std::function<void()>> finished;
    bool busy = !d.deferred.empty();
    // The loop works on a copy while live holders are put back one by one. Deleted widgets drop
    // out, and a holder created meanwhile joins the new list without disturbing the loop.
    auto holders = d.holders;
    d.holders.clear();
    for (auto& h : holders) {
        if (!h) continue;
        auto& anims = h->layer.animations_;
        for (auto it = anims.begin(); it != anims.end();) {
            const Sample s = sample(it->second, at);
            if (s.phase == Phase::finished && !it->second.held) {
                if (it->second.done) finished.push_back(std::move(it->second.done));
                it = anims.erase(it);
                continue;
            }
            // A held animation stays in the layer after it finishes, so its callback is swapped
            // for an empty one to make it fire once.
            if (s.phase == Phase::finished && it->second.done) finished.push_back(std::exchange(it->second.done, {}));
            ++it;
        }
        refreshWidget(h);
        if (!h->layer.atRest()) busy = true;
        d.holders.push_back(h);
    }
    for (auto& f : finished) f();
    if (!busy && d.timer && !currentClock) d.timer->stop();
}

// --- Reduce motion ---

bool isStill() {
    // The first source that decides wins: the test override, then the environment variable when it
    // is exactly 1, then the stored setting. With none of them, motion is on.
    if (stillOverride) return *stillOverride;
    if (const char* env = std::getenv("OSTREL_REDUCE_MOTION"); env && std::string_view(env) == "1") return true;
    // The app's own settings domain, where a person sets it (or "-reduceMotion
    // true" on the command line); the app never writes it.
    return stillSettings && stillSettings->boolean(reduceMotionKey, false);
}

void readStillFrom(std::shared_ptr<const platform::Defaults> settings) { stillSettings = std::move(settings); }

void setStillForTesting(std::optional<bool> still) { stillOverride = still; }

// --- Timing ---

double Spring::value(double t) const {
    if (t <= 0) return 0;
    const double w0 = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    // Below a damping ratio of 1 the spring passes its target and swings back. With mass 1,
    // damping 12 and stiffness 300 the ratio is about 0.35, and the value peaks near 1.31 after
    // 0.19 s.
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * w0 * t) * (std::cos(wd * t) + zeta * w0 / wd * std::sin(wd * t));
    }
    if (zeta == 1) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    const double r = w0 * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * w0 + r, r2 = -zeta * w0 - r;
    const double c2 = r1 / (r2 - r1) * -1;  // from x(0)=0, x'(0)=0
    const double c1 = -1 - c2;
    return 1 + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

// The time for the slowest part of the motion to shrink to a thousandth. With mass 1, damping 20
// and stiffness 360 the decay is 10, so this is 6.9 / 10, about 0.69 s. Damping must be above 0,
// or the spring never settles.
double Spring::settlingDuration() const {
    const double w0 = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    const double decay = zeta < 1 ? zeta * w0 : w0 * (zeta - std::sqrt(zeta * zeta - 1));
    return std::log(1000.0) / decay;
}

// The curve runs from (0, 0) to (1, 1) through the two control points; t is the x position and the
// result is the y found there.
double Bezier::value(double t) const {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// --- Layers ---

Offset offset(Edge edge, double d) {
    switch (edge) {
    case Edge::left: return {-d, 0};
    case Edge::right: return {d, 0};
    case Edge::top: return {0, -d};  // higher on screen is smaller y
    case Edge::bottom: return {0, d};
    }
    return {0, 0};
}

// Qt applies the step added last first: the anchor goes to the origin, the scale is applied, the
// anchor goes back, then dx and dy are added unscaled. At width 100, anchor 0.5 and scale 0.94,
// the edges land at 3 and 97.
QTransform Transform::matrix(double width, double height) const {
    const double cx = width * ax, cy = height * ay;
    QTransform m;
    m.translate(dx, dy);
    m.translate(cx, cy);
    m.scale(scale, scale);
    m.translate(-cx, -cy);
    return m;
}

// Makes the layer on first use and lists it with the driver, without which tick would not advance
// it. The widget must not be null, and the reference is good only while the widget lives.
Layer& Layer::of(QWidget* widget) {
    Holder* h = holderOf(widget);
    if (!h) {
        h = new Holder(widget);
        driver().holders.push_back(h);
    }
    return h->layer;
}

// Unlike of, this never creates a layer, so painting a widget that was never animated adds nothing
// to it.
const Layer* Layer::find(const QWidget* widget) {
    const Holder* h = holderOf(widget);
    return h ? &h->layer : nullptr;
}

// One animation per key: a new one replaces the old, whose done callback is then not called.
void Layer::add(const QString& key, Animation animation) {
    animations_.erase(key);
    animations_.emplace(key, std::move(animation));
    driver().wake();
}

void Layer::remove(const QString& key) { animations_.erase(key); }
bool Layer::has(const QString& key) const { return animations_.count(key) != 0; }

const Animation* Layer::animation(const QString& key) const {
    const auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : &it->second;
}

std::vector<QString> Layer::keys() const {
    std::vector<QString> out;
    for (const auto& [k, v] : animations_) out.push_back(k);
    return out;
}

// Starts from the model and lets each transform animation that has a say replace the value, so
// they do not add up. A finished animation that is not held has no say, which leaves the model;
// that is why springTo sets the model to its target.
Transform Layer::presentationTransform() const {
    Transform t = model;
    const double at = now();
    for (const auto& [key, a] : animations_) {
        if (a.property != Animation::Property::transform) continue;
        const Sample s = sample(a, at);
        if (s.phase == Phase::before) {
            if (a.fillBackwards) t = a.fromT;
            continue;
        }
        if (s.phase == Phase::finished) {
            if (a.held) t = a.toT;
            continue;
        }
        t = lerp(a.fromT, a.toT, s.progress);
    }
    return t;
}

double Layer::presentationOpacity() const {
    double o = opacity;
    const double at = now();
    for (const auto& [key, a] : animations_) {
        if (a.property != Animation::Property::opacity) continue;
        const Sample s = sample(a, at);
        if (s.phase == Phase::before) {
            if (a.fillBackwards) o = a.from;
            continue;
        }
        if (s.phase == Phase::finished) {
            if (a.held) o = a.to;
            continue;
        }
        o = lerp(a.from, a.to, s.progress);
    }
    return o;
}

// Sideways offset has no model value: outside a running animation it is 0.
double Layer::presentationOffsetX() const {
    double x = 0;
    const double at = now();
    for (const auto& [key, a] : animations_) {
        if (a.property != Animation::Property::offsetX) continue;
        const Sample s = sample(a, at);
        if (s.phase != Phase::running) continue;
        x = a.keys.empty() ? lerp(a.from, a.to, s.progress) : keyframe(a.keys, s.progress);
    }
    return x;
}

// An animation still waiting for its begin time counts as busy, so ticks go on through a delay. A
// repeating one is never at rest.
bool Layer::atRest() const {
    const double at = now();
    for (const auto& [key, a] : animations_) {
        if (a.repeats) return false;
        if (sample(a, at).phase != Phase::finished) return false;
    }
    return true;
}

// Combines the layer with the opacity and transform the painter already has. It does not restore
// them, so call it before drawing what should move with the layer.
void paint(QPainter& painter, const QWidget* widget) {
    const Layer* l = Layer::find(widget);
    if (!l) return;
    painter.setOpacity(painter.opacity() * std::clamp(l->presentationOpacity(), 0.0, 1.0));
    QTransform m = l->presentationTransform().matrix(widget->width(), widget->height());
    m.translate(l->presentationOffsetX(), 0);
    painter.setTransform(m, true);
}

QWidget* ghostOf(const QWidget* widget) {
    const Holder* h = holderOf(widget);
    return h ? h->ghost.data() : nullptr;
}

// --- Effects ---

namespace {

// Applies the layer at once, so the widget does not show its old state until the next tick.
void show(QWidget* widget) {
    if (Holder* h = holderOf(widget)) refreshWidget(h);
}

void springTo(QWidget* widget, const Transform& target, const QString& key, double damping, double stiffness) {
    Layer& l = Layer::of(widget);
    // Read before the model changes. A spring that is interrupted then carries on from where the
    // widget appears now; read afterwards, a widget at rest would start at its target and not
    // move.
    const Transform start = l.presentationTransform();
    l.model = target;
    if (isStill()) {
        l.remove(key);
    } else {
        l.add(key, springOf(start, target, damping, stiffness, now()));
    }
    show(widget);
}

}  // namespace

void scale(QWidget* widget, double factor) {
    if (!widget) return;
    Transform target;
    if (factor != 1) target.scale = factor;
    springTo(widget, target, u"ot.scale"_s, 16, 340);
}

void press(QWidget* widget) {
    if (!widget) return;
    scale(widget, 0.97);
    // The widget is the context, so the release is dropped if the widget is deleted during the
    // press.
    after(fast, widget, [widget] { scale(widget, 1); });
}

void lift(QWidget* widget, bool on) {
    if (!widget) return;
    Transform target;
    if (on) {
        target.scale = 1.03;
        target.dy = -2;  // two points higher on screen
    }
    springTo(widget, target, u"ot.lift"_s, 17, 320);
}

void glow(QWidget* widget) {
    // Looks for an existing layer instead of making one: a widget without a layer has no shadow
    // opacity to clear.
    Holder* h = holderOf(widget);
    if (!h) return;
    h->layer.shadowOpacity = 0;
    OTKit::castShadow(widget);
}

void floatUp(QWidget* widget, int level) {
    if (!widget) return;
    Layer& l = Layer::of(widget);
    // There are two depths only: levels below 3 count as 1, the rest as 3.
    l.shadowLevel = level < 3 ? 1 : 3;
    l.shadowOpacity = 1;
    OTKit::castShadow(widget);
    widget->update();
}

// Grows the widget from 94 % while fading it in. The anchor is a fraction of its size: 0, 0 grows
// from the top left corner, 0.5, 1 from the middle of the bottom edge.
void popIn(QWidget* widget, double anchorX, double anchorY, double delay) {
    if (!widget) return;
    Layer& l = Layer::of(widget);
    if (isStill()) {
        l.opacity = 1;
        widget->setVisible(true);
        show(widget);
        return;
    }
    Transform start;
    start.scale = 0.94;
    start.ax = anchorX;
    start.ay = anchorY;
    Animation spring = springOf(start, Transform{}, 20, 360, now() + delay);
    // Holds the start state through the delay. Without it the widget would show in full, then jump
    // to the small, clear start.
    spring.fillBackwards = true;
    l.add(u"ot.popIn"_s, spring);
    Animation fadeIn = opacityOf(0, 1, base, now() + delay);
    fadeIn.fillBackwards = true;
    l.add(u"ot.popInFade"_s, fadeIn);
    show(widget);
}

void slideIn(QWidget* widget, Edge edge, std::optional<double> distance, double delay) {
    if (!widget || isStill()) return;
    const bool vertical = edge == Edge::top || edge == Edge::bottom;
    // The default distance is the widget's full height or width, which puts its painted content
    // just outside its own rectangle at the start.
    const double d = distance.value_or(vertical ? widget->height() : widget->width());
    const Offset o = offset(edge, d);
    Animation a;
    a.fromT.dx = o.dx;
    a.fromT.dy = o.dy;
    a.curve = Bezier{0.2, 0.8, 0.2, 1};
    a.duration = slow;
    a.begin = now() + delay;
    a.fillBackwards = true;
    Layer::of(widget).add(u"ot.slideIn"_s, a);
    show(widget);
}

void slideOut(QWidget* widget, Edge edge, std::function<void()> done) {
    // With nothing to animate, done is called at once, before this returns. Callers must be ready
    // for it to run inside the call.
    if (!widget || isStill()) {
        if (done) done();
        return;
    }
    const bool vertical = edge == Edge::top || edge == Edge::bottom;
    const double d = vertical ? widget->height() : widget->width();
    const Offset o = offset(edge, d);
    Layer& l = Layer::of(widget);
    Animation a;
    // Starts from what is on screen, so sliding out during a slide in does not jump.
    a.fromT = l.presentationTransform();
    a.toT = a.fromT;
    a.toT.dx += o.dx;
    a.toT.dy += o.dy;
    a.curve = Bezier{0.4, 0, 1, 1};
    a.duration = 0.256;
    a.begin = now();
    // The layer keeps reporting the end position after the slide and does not fall back to the
    // model. This lasts until the animation is removed or replaced.
    a.held = true;
    a.done = std::move(done);
    l.add(u"ot.slideOut"_s, a);
    show(widget);
}

void enter(QWidget* widget, double dx, double dy) {
    if (!widget || isStill()) return;
    Transform start;
    start.scale = 0.98;
    start.dx = dx;
    start.dy = dy;
    Layer& l = Layer::of(widget);
    l.add(u"ot.enter"_s, springOf(start, Transform{}, 20, 300, now()));
    l.add(u"ot.enterFade"_s, opacityOf(0, 1, base, now()));
    show(widget);
}

// Each widget starts one step after the one before it, so the third starts at delay plus two
// steps. A null entry is skipped but still uses up its step.
void stagger(const std::vector<QWidget*>& widgets, double rise, double delay) {
    if (isStill()) return;
    for (size_t i = 0; i < widgets.size(); ++i) {
        QWidget* w = widgets[i];
        if (!w) continue;
        const double begin = now() + delay + static_cast<double>(i) * step;
        Transform start;
        start.dy = rise;  // lower on screen
        Animation spring = springOf(start, Transform{}, 20, 320, begin);
        spring.fillBackwards = true;
        Animation fadeIn = opacityOf(0, 1, base, begin);
        fadeIn.fillBackwards = true;
        Layer& l = Layer::of(w);
        l.add(u"ot.stagger"_s, spring);
        l.add(u"ot.staggerFade"_s, fadeIn);
        show(w);
    }
}

void fade(QWidget* target, double alpha, double duration, std::function<void()> done) {
    if (!target) return;
    Layer& l = Layer::of(target);
    // Taken before the model is overwritten, so a fade that interrupts another goes on from the
    // current opacity.
    const double start = l.presentationOpacity();
    l.opacity = alpha;
    if (isStill() || duration <= 0) {
        l.remove(u"ot.fade"_s);
        show(target);
        // done is queued, not called, so it runs after this returns, as it does when the fade is
        // animated. It is dropped if the target is deleted first.
        if (done) after(0, target, std::move(done));
        return;
    }
    Animation a = opacityOf(start, alpha, duration, now());
    a.done = std::move(done);
    l.add(u"ot.fade"_s, a);
    show(target);
}

void pulse(QWidget* widget, bool on) {
    if (!widget) return;
    Layer& l = Layer::of(widget);
    // Removed first in every case: turning the pulse on again restarts it from full opacity, and
    // turning it off goes back to the layer's own opacity.
    l.remove(u"ot.pulse"_s);
    if (on && !isStill()) {
        // 0.9 s down and 0.9 s back. At 1.2 s the eased progress is 0.75, so the opacity is 1 -
        // 0.65 * 0.75, about 0.51.
        Animation a = opacityOf(1, 0.35, 0.9, now());
        a.autoreverses = true;
        a.repeats = true;
        a.easeInOut = true;
        l.add(u"ot.pulse"_s, a);
    }
    show(widget);
}

void shake(QWidget* widget) {
    if (!widget || isStill()) return;
    Animation a;
    a.property = Animation::Property::offsetX;
    // Begins and ends at 0, so the widget neither jumps at the start nor snaps back at the end.
    a.keys = {0, -7, 6, -4, 3, 0};
    a.duration = slow;
    a.begin = now();
    Layer::of(widget).add(u"ot.shake"_s, a);
    show(widget);
}

namespace {

// A child laid over a widget that paints an effect off the kit's clock.
class Deco : public QWidget {
public:
    using Paint = std::function<void(QPainter&, double elapsed)>;
    // The target owns the overlay, so the paint function may use the target for as long as the
    // overlay exists. The last line starts the redraw loop.
    Deco(QWidget* target, const QString& name, Paint paint) : QWidget(target), paint_(std::move(paint)), began_(now()) {
        setObjectName(name);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(target->rect());
        show();
        raise();
        frame();
    }
    // Negative means not fading. The clock can read 0, so 0 has to count as a real start time.
    double fadeBegan = -1;
    double fadeFor = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (fadeBegan >= 0) {
            const double t = fadeFor > 0 ? (now() - fadeBegan) / fadeFor : 1;
            // A paint function that sets its own opacity replaces this one; to keep the fade it
            // must multiply by the painter's current opacity, as fly does.
            p.setOpacity(std::clamp(1 - t, 0.0, 1.0));
        }
        OT::Drawing look(this);
        paint_(p, now() - began_);
    }

private:
    // Queues itself again for the next frame with the overlay as context, so deleting the overlay
    // ends the loop. Until then the waiting job keeps the frame timer busy.
    void frame() {
        update();
        after(1.0 / 60.0, this, [this] { frame(); });
    }
    Paint paint_;
    double began_;
};

// The part of `path` from fraction a to b (both may pass 1 and wrap).
QPainterPath segment(const QPainterPath& path, double a, double b) {
    QPainterPath out;
    if (b <= a) return out;
    // About 160 points for a whole path and never fewer than 8, so a short piece still bends
    // smoothly. A fifth of a path gets about 32.
    const int steps = std::max(8, static_cast<int>((b - a) * 160));
    for (int i = 0; i <= steps; ++i) {
        double f = a + (b - a) * i / steps;
        // Keeps only the fraction, so 1.1 becomes 0.1 and a trace runs on past the start of a
        // closed path. An open path should be asked for no more than 0 to 1.
        f = f - std::floor(f);
        if (f == 0 && i > 0) f = 1;  // keep the end of a full lap
        const QPointF pt = path.pointAtPercent(std::clamp(f, 0.0, 1.0));
        if (i == 0) out.moveTo(pt);
        else out.lineTo(pt);
    }
    return out;
}

// The trace's glow: a shadow of radius 6 at 60 % around the line, as wider
// and fainter strokes beneath it.
void glowAlong(QPainter& p, const QPainterPath& path, QColor colour) {
    colour.setAlphaF(0.15f);
    // The strokes are 14, 11, 8 and 5 wide, widest first. All four overlap near the line, where 15
    // % each adds up to about 48 %, and the glow thins out from there.
    for (double reach : {6.0, 4.5, 3.0, 1.5}) {
        p.setPen(QPen(colour, 2 + 2 * reach, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
}

// The text shows at 45 % outside a bright band that sweeps across it.
class ShimmerMask : public QGraphicsEffect {
public:
    explicit ShimmerMask(QWidget* target) : QGraphicsEffect(target), target_(target), began_(now()) {
        setObjectName(QStringLiteral("ot.shimmerText"));
        frame();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        QPixmap shown = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (shown.isNull()) return;
        {
            QPainter mask(&shown);
            // This mode keeps the text's own colours and multiplies their alpha by the gradient's,
            // so only the alpha of the white stops matters: 115 of 255 is 45 %.
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            mask.translate(-offset);
            const double w = target_->width();
            // The centre goes from half a width before the text to half a width past it every 1.6
            // s. The bright part reaches 0.3 widths each way, so it is out of sight when the sweep
            // starts over.
            const double centre = -0.5 * w + 2 * w * (std::fmod(now() - began_, 1.6) / 1.6);
            QLinearGradient band(centre - 1.5 * w, 0, centre + 1.5 * w, 0);
            band.setColorAt(0.4, QColor(255, 255, 255, 115));
            band.setColorAt(0.5, QColor(255, 255, 255, 255));
            band.setColorAt(0.6, QColor(255, 255, 255, 115));
            mask.fillRect(QRectF(offset, QSizeF(shown.deviceIndependentSize())), band);
        }
        painter->drawPixmap(offset, shown);
    }

private:
    void frame() {
        update();
        after(1.0 / 60.0, this, [this] { frame(); });
    }
    QWidget* target_;
    double began_;
};

}  // namespace

std::vector<QWidget*> overlays(const QWidget* widget, const QString& name) {
    std::vector<QWidget*> out;
    if (!widget) return out;
    for (QWidget* child : widget->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly)) out.push_back(child);
    return out;
}

void working(QWidget* widget, double times, std::optional<double> radius) {
    if (!widget) return;
    // Retires any ring already there, so calling this again restarts the effect and does not stack
    // rings.
    stopWorking(widget);
    const double r = radius.value_or(14.0);
    const bool still = isStill();
    new Deco(widget, u"ot.working"_s, [widget, r, still, times](QPainter& p, double t) {
        QPainterPath path;
        const QRectF box = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
        // Limits the corner radius to half the shorter side, so a small widget gets rounded ends.
        const double rr = std::min({r, box.width() / 2, box.height() / 2});
        path.addRoundedRect(box, rr, rr);
        QColor ring = OT::accentSoft().now();
        // The ring breathes between 55 % and 100 % of its alpha: lowest at 0 s, full at 0.9 s,
        // lowest again at 1.8 s.
        if (!still) ring.setAlphaF(ring.alphaF() * static_cast<float>(0.55 + 0.45 * (0.5 - 0.5 * std::cos(M_PI * t / 0.9))));
        p.setPen(QPen(ring, 1.5));
        p.drawPath(path);
        // A negative count keeps the trace running until stopWorking. Otherwise it ends after that
        // many laps of 1.8 s, so 2 laps take 3.6 s, while the faint ring stays.
        if (!still && times >= 0 && t >= times * 1.8) return;
        // The lit piece is a fifth of the outline. Late in a lap it passes 1, as from 0.9 to 1.1
        // at 1.62 s, and segment wraps it round.
        const QPainterPath traced = still ? path : segment(path, std::fmod(t, 1.8) / 1.8, 0.2 + std::fmod(t, 1.8) / 1.8);
        glowAlong(p, traced, OT::accent().now());
        p.setPen(QPen(OT::accent().now(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(traced);
    });
}

void stopWorking(QWidget* widget) {
    const auto rings = overlays(widget, u"ot.working"_s);
    if (rings.empty()) return;
    const double fade = isStill() ? 0 : 0.2;
    for (QWidget* w : rings) {
        // The cast relies on the name: only a Deco may be a direct child called ot.working.
        auto* deco = static_cast<Deco*>(w);
        deco->setObjectName(u"ot.working.out"_s);  // a new ring may start meanwhile
        deco->fadeBegan = now();
        deco->fadeFor = fade;
        after(fade, deco, [deco] { deco->deleteLater(); });
    }
}

void success(QWidget* widget, double size) {
    if (!widget) return;
    const bool still = isStill();
    auto* deco = new Deco(widget, u"ot.success"_s, [widget, size, still](QPainter& p, double t) {
        const QPointF c(widget->width() / 2.0, widget->height() / 2.0);
        double scale = 1, drawn = 1, alpha = 1;
        if (!still) {
            // The disc pops from 40 % size to full and overshoots a little. The check is drawn
            // from 0.12 s to 0.44 s, and everything fades from 1.1 s to 1.38 s, before the overlay
            // is removed at 1.5 s.
            scale = 0.4 + 0.6 * Spring{12, 300}.value(t);
            drawn = Bezier{0.2, 0.8, 0.2, 1}.value(std::clamp((t - 0.12) / 0.32, 0.0, 1.0));
            alpha = 1 - std::clamp((t - 1.1) / 0.28, 0.0, 1.0);
        }
        p.setOpacity(alpha);
        // Puts the origin at the widget's centre, scales there, then steps back half the size, so
        // the disc grows from its middle.
        p.translate(c);
        p.scale(scale, scale);
        p.translate(-size / 2, -size / 2);
        QColor disc = OT::ok().now();
        disc.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QRectF(0, 0, size, size));
        // The check, in y-down coordinates of the disc's square.
        QPainterPath check;
        check.moveTo(0.30 * size, 0.48 * size);
        check.lineTo(0.44 * size, 0.62 * size);
        check.lineTo(0.72 * size, 0.34 * size);
        p.setPen(QPen(OT::ok().now(), size * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(drawn >= 1 ? check : segment(check, 0, drawn));
    });
    after(still ? 1.2 : 1.5, deco, [deco] { deco->deleteLater(); });
}

void shimmer(QWidget* widget, bool on) {
    if (!widget) return;
    for (QWidget* band : overlays(widget, u"ot.shimmer"_s)) delete band;
    if (!on || isStill()) return;
    new Deco(widget, u"ot.shimmer"_s, [widget](QPainter& p, double t) {
        const double w = widget->width();
        // The band is as wide as the widget. It starts just off the left edge and ends just off
        // the right one, so the restart every 1.3 s is not seen.
        const double centre = -0.5 * w + 2 * w * (std::fmod(t, 1.3) / 1.3);
        QColor wash = OT::hover().now();
        QColor clear = wash;
        clear.setAlpha(0);
        QLinearGradient band(centre - w / 2, 0, centre + w / 2, 0);
        band.setColorAt(0, clear);
        band.setColorAt(0.5, wash);
        band.setColorAt(1, clear);
        p.fillRect(QRectF(centre - w / 2, 0, w, widget->height()), band);
    });
}

void shimmerText(QWidget* widget, bool on) {
    if (!widget) return;
    // Checked by name, so turning the shimmer off leaves an effect set by other code in place.
    // Turning it on replaces whatever effect the widget has.
    if (auto* effect = widget->graphicsEffect(); effect && effect->objectName() == u"ot.shimmerText"_s)
        widget->setGraphicsEffect(nullptr);
    if (!on || isStill()) return;
    widget->setGraphicsEffect(new ShimmerMask(widget));
}

void fly(QWidget* widget, const QRectF& target, QWidget* window) {
    if (!widget || isStill()) return;
    QWidget* host = window ? window : widget->window();
    // A widget that is its own window has no host to fly across.
    if (!host || host == widget) return;
    // The flight uses this picture, so the widget may change or be deleted while it runs.
    const QPixmap shot = widget->grab();
    if (shot.isNull()) return;
    // The start is converted to the host's coordinates; the target must already be in them.
    const QRectF start(widget->mapTo(host, QPoint(0, 0)), QSizeF(widget->size()));
    const QPointF from = start.center(), to = target.center();
    // The arc rises 60 px above the higher of the two frames (y grows downwards).
    const QPointF control((from.x() + to.x()) / 2, std::min(start.top(), target.top()) - 60);
    // Only the width sets the final size, and the height keeps its proportion. Going from 200 wide
    // to 20 gives 0.1; the floor of 0.08 keeps a tiny target from shrinking the picture to
    // nothing.
    const double endScale = std::max(target.width() / std::max(start.width(), 1.0), 0.08);
    auto* ghost = new Deco(host, u"ot.fly"_s, [shot, start, from, to, control, endScale](QPainter& p, double t) {
        const double k = Bezier{0.5, 0, 0.2, 1}.value(std::min(t / 0.55, 1.0));
        // A quadratic curve pulled towards the control point. From y 300 to y 100 with the control
        // at y 30, the halfway point is at y 115.
        const QPointF at = (1 - k) * (1 - k) * from + 2 * (1 - k) * k * control + k * k * to;
        const double scale = 1 + (endScale - 1) * k;
        p.setOpacity(p.opacity() * (1 + (0.2 - 1) * k));
        const QSizeF size = start.size() * scale;
        const QRectF box(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height());
        QPainterPath corners;
        corners.addRoundedRect(box, 10 * scale, 10 * scale);
        p.setClipPath(corners);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(box, shot, QRectF(shot.rect()));
    });
    after(0.6, ghost, [ghost] {
        // The flight ends at 0.55 s. Hiding takes the picture away at once, as deleteLater acts
        // only when control returns to the event loop.
        ghost->hide();
        ghost->deleteLater();
    });
}

// Reads back the number a label shows by keeping digits and dots: "1,234.5 MB" gives 1234.5. Text
// without a number, or with two dots as in "1.2.3", gives 0.
double countStart(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if (c.isDigit() || c == u'.') kept += c;
    }
    bool ok = false;
    const double value = kept.toDouble(&ok);  // only ASCII digits read as a number
    return ok ? value : 0;
}

void countUp(QLabel* label, double target, std::function<QString(double)> format, double duration) {
    if (!label) return;
    if (isStill()) {
        label->setText(format(target));
        return;
    }
    const double start = countStart(label->text());
    const double began = now();
    // The step must queue itself again, so it sits in a shared function that it also holds.
    auto stepFn = std::make_shared<std::function<void()>>();
    *stepFn = [label, target, format, duration, start, began, stepFn]() {
        const double t = duration > 0 ? std::min(1.0, (now() - began) / duration) : 1.0;
        // Fast at first and slow at the end: halfway through the time, a count from 0 to 200
        // already shows 175.
        const double eased = 1 - std::pow(1 - t, 3);
        label->setText(format(start + (target - start) * eased));
        if (t < 1) {
            // after receives a copy, so clearing the shared function at the end does not destroy
            // the one that is running.
            after(1.0 / 60.0, label, *stepFn);
        } else {
            *stepFn = nullptr;  // breaks the self-reference
        }
    };
    after(1.0 / 60.0, label, *stepFn);
}

}  // namespace OTMotion
