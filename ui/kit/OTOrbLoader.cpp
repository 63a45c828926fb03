/*
 * Draws a turning globe of linked points inside a ring, as a spinner, a build-up or a progress
 * display. The constructor fixes the points and links once; each paint then takes the time from
 * clock, turns it into strengths in envelopes and into positions in project. Frames come from a
 * chain of delayed calls on the kit's clock: run starts it, tick asks for a repaint and schedules
 * the next call, and generation_ tells the live chain from retired ones.
 */
#include "ui/kit/OTOrbLoader.h"

#include "language/OTLanguage.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTMotion.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadialGradient>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double pi = 3.14159265358979323846;
// Cosine and sine of one angle, 0.35 radians or about 20 degrees. Change them together, or the
// tilt in project will also stretch the globe.
constexpr double cosTilt = 0.9393727128473789;
constexpr double sinTilt = 0.34289780745545134;

// Cubic ease-out, held at 0 and 1 outside the range so callers can pass times before the start or
// after the end. Halfway gives 1 - 0.5^3 = 0.875.
double ease(double u) {
    if (u < 0) return 0;
    if (u > 1) return 1;
    return 1 - std::pow(1 - u, 3);
}

// The clock's time at the first call, kept for the life of the program. Spinning orbs count from
// it, so they turn in step whenever they were created.
double epoch() {
    static const double at = OTMotion::now();
    return at;
}

// Painted once and then scaled for each node, which spares a gradient per node per frame. The last
// stop is fully transparent, so the sprite's square edge does not show.
const QImage& glow() {
    static const QImage sprite = [] {
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        QRadialGradient g(QPointF(32, 32), 32);
        g.setColorAt(0, QColor::fromRgbF(1, 1, 1, 1));
        g.setColorAt(0.18, QColor::fromRgbF(0.75f, 0.78f, 1, 0.9f));
        g.setColorAt(0.45, QColor::fromRgbF(0.43f, 0.49f, 1, 0.3f));
        g.setColorAt(1, QColor::fromRgbF(0.43f, 0.49f, 1, 0));
        p.fillRect(img.rect(), g);
        return img;
    }();
    return sprite;
}

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

// Whether a window counts as seen.
bool onScreen(const QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }

// Qt's arcs run counter-clockwise in 1/16 degrees; ours grow clockwise on screen.
void arc(QPainter& p, QPointF centre, double radius, double from, double to) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // A quarter turn from 0 to pi/2 gives a span of -1440, which runs from three o'clock down to
    // six o'clock.
    p.drawArc(box, static_cast<int>(std::lround(-from * 180 / pi * 16)), static_cast<int>(std::lround(-(to - from) * 180 / pi * 16)));
}

}  // namespace


OTOrbLoader::OTOrbLoader(double size, Mode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), start_(mode == Mode::spin ? epoch() : OTMotion::now()) {
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    OTAccess::setRole(this, QAccessible::ProgressBar);
    setAccessibleName(QString::fromStdString(OTLanguage::localized("Working")));
    // The model: a fixed generator so every orb of one size has the same network.
    double s = 11;
    auto next = [&s] {
        // The first step gives 11 * 9301 + 49297 = 151608, so next returns about 0.65. Results lie
        // in [0, 1), and the whole numbers stay small enough for a double to hold exactly.
        s = std::fmod(s * 9301 + 49297, 233280);
        return s / 233280;
    };
    const int n = size > 60 ? 46 : 12;
    for (int i = 0; i < n; ++i) {
        // A uniform height and a uniform angle spread the points evenly over a sphere. The order
        // of the draws is part of the model: one more or one fewer changes every later point and
        // link.
        const double v = next() * 2 - 1, a = next() * 2 * pi, r = std::sqrt(1 - v * v);
        // fx and fy are the scattered starting place, from -1.6 to 1.6 globe radii; d, below 0.5,
        // delays the node's arrival in project.
        const double fx = (next() - 0.5) * 3.2, fy = (next() - 0.5) * 3.2, d = next() * 0.5;
        points_.push_back({std::cos(a) * r * 0.82, v * 0.82, std::sin(a) * r * 0.82, fx, fy, d});
    }
    for (int i = 0; i < n; ++i) {
        std::vector<int> others;
        for (int j = 0; j < n; ++j)
            if (j != i) others.push_back(j);
        auto dist = [&](int j) {
            const Point &p = points_[static_cast<size_t>(i)], &q = points_[static_cast<size_t>(j)];
            return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
        };
        // A stable sort settles equal distances by index, so the network does not depend on the
        // library's sort.
        std::stable_sort(others.begin(), others.end(), [&](int a, int b) { return dist(a) < dist(b); });
        // Each point looks at its two nearest, and a link is kept only from its lower index, so no
        // pair is listed twice: 3 choosing 7 adds it, 7 choosing 3 does not.
        for (size_t k = 0; k < std::min<size_t>(2, others.size()); ++k)
            if (i < others[k]) links_.push_back({i, others[k], next()});
    }
}

OTOrbLoader::~OTOrbLoader() { ++generation_; }

void OTOrbLoader::setMode(Mode mode) {
    mode_ = mode;
    restart();
}

void OTOrbLoader::setProgress(double value) {
    // NaN needs its own test because clamp would let it through. The value is stored in every mode
    // and shows once the mode is progress.
    progress_ = std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0);
    if (mode_ == Mode::progress) update();
}

void OTOrbLoader::setOnAccent(bool on) {
    onAccent_ = on;
    update();
}

// Also ends a pause. If a chain is already running, run leaves it alone and its next frame simply
// reads the new start.
void OTOrbLoader::restart() {
    start_ = mode_ == Mode::spin ? epoch() : OTMotion::now();
    frozen_.reset();
    update();
    run();
}

void OTOrbLoader::pause() {
    frozen_ = OTMotion::now() - start_;
    // Retires the call already scheduled: tick will find an older number and stop.
    ++generation_;
    running_ = false;
}

void OTOrbLoader::resume() {
    if (frozen_) {
        // Moves the start so that time goes on where it stopped: paused at 3 s, the clock reads 3
        // s again on resuming, however long the pause. A spinning orb is then out of step with the
        // others until restart.
        start_ = OTMotion::now() - *frozen_;
        frozen_.reset();
    }
    run();
}

double OTOrbLoader::clock() const {
    // By 10 s each assemble envelope has reached 1, so reduce motion shows the finished orb.
    if (OTMotion::isStill()) return 10;
    return frozen_ ? *frozen_ : OTMotion::now() - start_;
}

int OTOrbLoader::fps(double width) { return width >= 40 ? 30 : 15; }

bool OTOrbLoader::canRun() const {
    return isVisible() && onScreen(window()) && !OTMotion::isStill() && !frozen_;
}

// Safe to call whenever visibility, pause or mode may have changed: it stops a chain that may no
// longer run, keeps one that may, and starts one if none is live.
void OTOrbLoader::run() {
    if (!canRun()) {
        if (running_) {
            ++generation_;
            running_ = false;
        }
        update();
        return;
    }
    if (running_) return;
    running_ = true;
    const int mine = ++generation_;
    QPointer<OTOrbLoader> self(this);
    OTMotion::after(1.0 / fps(width()), this, [self, mine] {
        if (self) self->tick(mine);
    });
}

void OTOrbLoader::tick(int generation) {
    if (generation != generation_) return;
    // Asked again at each frame, so a chain ends by itself once the window is hidden or minimised;
    // run can start a new one later.
    if (!isVisible() || !onScreen(window())) {
        ++generation_;
        running_ = false;
        return;
    }
    ++frames_;
    update();
    QPointer<OTOrbLoader> self(this);
    OTMotion::after(1.0 / fps(width()), this, [self, generation] {
        if (self) self->tick(generation);
    });
}

void OTOrbLoader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    run();
}

void OTOrbLoader::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    run();
}

bool OTOrbLoader::event(QEvent* event) {
    // A new parent can put the orb in a window with another visibility, so run decides again.
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::ParentChange) run();
    return QWidget::event(event);
}

// Strengths of the nodes, the links and the ring, in that order. Assembling overlaps them: nodes
// from 0.15 to 1.55 s, links from 0.9 to 1.9 s, ring from 1.3 to 2.2 s. In progress mode the nodes
// run ahead and are complete at about 87 %.
OTOrbLoader::Envelopes OTOrbLoader::envelopes(double t) const {
    switch (mode_) {
    case Mode::assemble: return {ease((t - 0.15) / 1.4), ease(t - 0.9), ease((t - 1.3) / 0.9)};
    case Mode::progress: return {std::min(1.15 * progress_, 1.0), progress_, progress_};
    case Mode::spin: return {1, 1, 1};
    }
    return {1, 1, 1};
}

std::vector<OTOrbLoader::Node> OTOrbLoader::project(double t, double width) const {
    const double R = 0.4 * width, cx = width / 2, cy = width / 2;
    // One full turn takes about 18 s. The points turn about the upright axis first and are then
    // tilted towards the viewer; there is no perspective, so depth only affects size and
    // brightness.
    const double theta = 0.35 * t;
    const double A = envelopes(t).a;
    const double n = static_cast<double>(points_.size());
    std::vector<Node> out;
    for (size_t i = 0; i < points_.size(); ++i) {
        const Point& p = points_[i];
        const double x1 = p.x * std::cos(theta) + p.z * std::sin(theta);
        const double z1 = p.z * std::cos(theta) - p.x * std::sin(theta);
        const double y1 = p.y * cosTilt - z1 * sinTilt;
        const double depth = p.y * sinTilt + z1 * cosTilt;
        // Progress switches whole nodes on in index order: at 50 %, A is 0.575 and 27 of 46 are
        // present. Otherwise each node glides in after its own delay, and as 1.6 - 0.5 exceeds 1,
        // the latest still arrives when A reaches 1.
        const double k = mode_ == Mode::progress ? (static_cast<double>(i) / n < A ? 1 : 0) : ease(1.6 * A - p.d);
        out.push_back({cx + k * x1 * R + (1 - k) * p.fx * R, cy + k * y1 * R + (1 - k) * p.fy * R, depth, k});
    }
    return out;
}

void OTOrbLoader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = clock();
    const double W = width();
    // The orb paints centred in a square of its width.
    const double dy = (height() - W) / 2;
    p.translate(0, dy);
    const double cx = W / 2, cy = W / 2, R = 0.4 * W;
    const auto [A, B, C] = envelopes(t);
    const QColor accent = OT::accent().in(this);
    const QColor ink = onAccent_ ? QColor(Qt::white) : accent;
    const QColor sky = QColor::fromRgbF(0.165f, 0.616f, 0.682f);
    if (W > 30) {
        QRadialGradient halo(QPointF(cx, cy), 1.05 * R, QPointF(cx - 0.35 * R, cy - 0.4 * R), 0.1 * R);
        halo.setColorAt(0, QColor::fromRgbF(0.47f, 0.53f, 1.0f, static_cast<float>(0.28 * A)));
        halo.setColorAt(0.6, QColor::fromRgbF(0.16f, 0.2f, 0.43f, static_cast<float>(0.22 * A)));
        halo.setColorAt(1, QColor::fromRgbF(0.04f, 0.05f, 0.09f, 0));
        p.save();
        QPainterPath clip;
        clip.addEllipse(QRectF(cx - 1.02 * R, cy - 1.02 * R, 2.04 * R, 2.04 * R));
        p.setClipPath(clip);
        p.fillRect(QRectF(0, 0, W, W), halo);
        p.restore();
    }
    const std::vector<Node> nodes = project(t, W);
    const double lineWidth = std::max(0.006 * W, 0.6);
    for (const Link& l : links_) {
        const Node &a = nodes[static_cast<size_t>(l.a)], &b = nodes[static_cast<size_t>(l.b)];
        // The weaker end decides, so a link never shows before both of its nodes.
        const double w = std::min(a.k, b.k) * B;
        if (w <= 0.01) continue;
        const double m = (a.depth + b.depth) / 2 + 1;
        QPen pen(withAlpha(ink, (m * 0.45 * 0.5 + 0.25) * w), lineWidth);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
        if (W > 30 && w > 0.95) {
            // A bright dot runs along each finished link in about 1.7 s, and the link's phase
            // keeps the dots from moving together.
            const double f = std::fmod(l.phase + 0.6 * t, 1.0);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Qt::white, (m * 0.6 * 0.5 + 0.4) * 0.9));
            const double r = 0.009 * W;
            p.drawEllipse(QPointF(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)), r, r);
        }
    }
    p.setPen(Qt::NoPen);
    for (const Node& n : nodes) {
        if (n.k <= 0.01) continue;
        const double e = (n.depth + 1) * 0.5;
        // Up to 30 px wide the 0.8 px floor always wins, so on small orbs depth shows only in
        // colour and alpha.
        const double rho = std::max((e * 0.009 + 0.007) * W, 0.8);
        const double alpha = (e * 0.65 + 0.35) * std::min(n.k, 1.0);
        if (W > 30) {
            p.setOpacity(std::clamp(alpha, 0.0, 1.0));
            p.drawImage(QRectF(n.x - 3.5 * rho, n.y - 3.5 * rho, 7 * rho, 7 * rho), glow());
            p.setOpacity(1);
        } else {
            p.setBrush(withAlpha(e > 0.6 ? QColor(Qt::white) : ink, alpha));
            p.drawEllipse(QPointF(n.x, n.y), rho, rho);
        }
    }
    if (C <= 0) return;
    double sweep = 2 * pi * C;
    // In progress mode the tail stays at twelve o'clock: at 25 % the sweep is a quarter turn and
    // the head stands at three o'clock. In the other modes the head circles at 1.6 radians a
    // second and the arc grows to 90 % of the ring.
    const double head = mode_ == Mode::progress ? sweep - pi / 2 : 1.6 * t;
    if (mode_ != Mode::progress) sweep = std::min(C, 1.0) * 2 * pi * 0.9;
    const double ringR = 1.12 * R;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(ink, 0.18 * C), std::max(0.005 * W, 0.6)));
    p.drawEllipse(QPointF(cx, cy), ringR, ringR);
    // The arc is cut into short pieces so that each can have its own colour and alpha. A full spin
    // arc gets 32 pieces above 60 px and 14 below; short arcs get at least 8.
    const int count = std::max(static_cast<int>(sweep / (2 * pi) * (W > 60 ? 36 : 16)), 8);
    const double L = std::max(0.018 * W, 1.2);
    const double a0 = head - sweep;
    for (int i = 0; i < count; ++i) {
        const double f = static_cast<double>(i) / count;
        QColor c = accent;
        if (f < 0.5) {
            const double u = 2 * f;
            c = QColor::fromRgbF(static_cast<float>(sky.redF() + (accent.redF() - sky.redF()) * u),
                                 static_cast<float>(sky.greenF() + (accent.greenF() - sky.greenF()) * u),
                                 static_cast<float>(sky.blueF() + (accent.blueF() - sky.blueF()) * u));
        }
        // The tail fades in from nothing and is opaque from 62.5 % of the arc onwards.
        QPen pen(withAlpha(c, std::min(1.6 * f, 1.0)), L);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // The extra 0.01 radians overlaps the next piece and hides the seam.
        arc(p, QPointF(cx, cy), ringR, a0 + sweep * f, a0 + sweep * (i + 1) / count + 0.01);
    }
    // A wide, faint stroke over the leading 35 % of the arc makes its head glow.
    if (W > 30) {
        QPen pen(withAlpha(accent, 0.35), 3.2 * L);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        arc(p, QPointF(cx, cy), ringR, head - 0.35 * sweep, head);
    }
}
