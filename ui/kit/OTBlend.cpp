/*
 * Supplies the colours and display fonts of a look that stays the same in light and dark, and
 * paints its animated backdrop. The backdrop is a child widget that fills its view and follows its
 * size through an event filter. Showing or resizing it starts the drift clocks and a self-renewing
 * frame timer; each frame repaints, and poolRect works out the positions from the time elapsed.
 * Painting goes from base colour to pools to shade, so the shade darkens the pools too.
 */
#include "ui/kit/OTBlend.h"

#include "ui/kit/OT.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTPrimitives.h"
#include "ui/kit/OTType.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QRadialGradient>
#include <QLinearGradient>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace OTBlend {

namespace tone = OT::tone;

// The same in both looks: each names a primitive (with an alpha).
QColor ink() { return OT::rgb(tone::abyss); }
QColor sheet() { return OT::rgb(tone::dusk, 0.8); }
QColor text() { return OT::rgb(tone::frost); }
QColor text2() { return OT::rgb(tone::haze); }
QColor lede() { return OT::rgb(tone::pearl); }
QColor lilac() { return OT::rgb(tone::lilac); }
QColor mint() { return OT::rgb(tone::mint); }
QColor amber() { return OT::rgb(tone::honey); }
QColor glass() { return OT::rgb(tone::white, 0.05); }
QColor glassEdge() { return OT::rgb(tone::white, 0.12); }
QColor glassHover() { return OT::rgb(tone::white, 0.08); }
QColor hairline() { return OT::rgb(tone::white, 0.08); }
QColor toolbar() { return OT::rgb(tone::abyss, 0.55); }
QColor rail() { return OT::rgb(tone::abyss, 0.45); }

QFont serif(double size, const QString& forText) {
    // The fonts must be registered before the family list is searched.
    OTType::registerFonts();
    // Right-to-left text gets the system face at four fifths of the size: 40 becomes 32.
    if (OTType::isRightToLeft(forText)) return OTType::system(size * 0.8, QFont::DemiBold);
    if (QFontDatabase::families().contains(u"Italiana"_s, Qt::CaseInsensitive)) {
        QFont f;
        f.setFamily(u"Italiana"_s);
        // Pixel sizes are whole numbers, so 33.6 becomes 34 instead of being cut to 33.
        f.setPixelSize(static_cast<int>(std::lround(size)));
        return f;
    }
    return OTType::system(size, QFont::Light);
}

QFont figure(double size, const QString& forText) {
    // The currency test comes first: at size 50, "$12" takes the number face at 41 although it
    // contains a 1, "128" takes the system face at 45, and "204" goes to serif at the full 50.
    if (forText.contains(u'$') || forText.contains(u'€') || forText.contains(u'£')) {
        return OTType::number(size * 0.82, QFont::Light);
    }
    if (forText.contains(u'1')) return OTType::system(size * 0.9, QFont::Light);
    return serif(size, forText);
}

QString headline(const QString& text) {
    // back() needs at least one character, so empty text leaves here. "Ready" becomes "Ready.",
    // while "Ready?" stays as it is.
    if (text.isEmpty()) return text;
    static const QString closing = u".!?\u061F\u2026"_s;
    if (closing.contains(text.back())) return text;
    return text + u'.';
}

}  // namespace OTBlend

const std::array<OTBlendBackdrop::Pool, 3>& OTBlendBackdrop::plan() {
    // Centres are measured from the top (the design measures them from the bottom).
    static const std::array<Pool, 3> pools{{
        {OT::tone::poolIndigo, 0.34, 0.18, 1 - 0.74, 1.9, 0.95},
        {OT::tone::poolViolet, 0.26, 0.92, 1 - 0.52, 1.6, 0.85},
        {OT::tone::poolTeal, 0.15, 0.40, 1 - 0.30, 1.8, 0.70},
    }};
    return pools;
}

OTBlendBackdrop::OTBlendBackdrop(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks reach what lies above
    setProperty("otPaintsLayer", true);
}

OTBlendBackdrop* OTBlendBackdrop::fill(QWidget* view) {
    auto* backdrop = new OTBlendBackdrop(view);
    backdrop->setGeometry(view->rect());
    // Puts the backdrop below the siblings present now; the view owns it as its parent.
    backdrop->lower();
    view->installEventFilter(backdrop);
    backdrop->show();
    return backdrop;
}

bool OTBlendBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void OTBlendBackdrop::resizeEvent(QResizeEvent*) { layoutPools(); }
void OTBlendBackdrop::showEvent(QShowEvent*) { layoutPools(); }

// The pools start drifting at the first layout at which the window shows
// and motion is allowed; later layouts only move them.
void OTBlendBackdrop::layoutPools() {
    const bool windowShown = window() && window()->isVisible();
    if (!windowShown || OTMotion::isStill()) return;
    for (double& start : driftStart_) {
        // A negative start means the pool is not drifting yet. Each clock is set once, so a resize
        // does not throw the pools back to their starting point.
        if (start < 0) start = OTMotion::now();
    }
    // framing_ marks a frame already waiting; without the check each resize would start another
    // timer chain.
    if (!framing_) nextFrame();
}

void OTBlendBackdrop::nextFrame() {
    framing_ = true;
    update();
    OTMotion::after(1.0 / 30.0, this, [this] {
        // Cleared before the visibility test, so that when a hidden backdrop lets the chain end,
        // the next showEvent can start a new one.
        framing_ = false;
        if (isVisible()) nextFrame();
    });
}

QRectF OTBlendBackdrop::poolRect(int i) const {
    const Pool& pool = plan()[static_cast<size_t>(i)];
    const double w = width(), h = height();
    QPointF centre(w * pool.x, h * pool.y);
    const double start = driftStart_[static_cast<size_t>(i)];
    if (start >= 0) {
        const double duration = 16 + 5 * i;
        // One cycle goes out and back. For pool 0 the duration is 16: at 24 elapsed, p = 2 - 24/16
        // = 0.5, halfway home. The other pools take 21 and 26, so they drift out of step.
        const double t = std::fmod(OTMotion::now() - start, 2 * duration);
        const double p = t <= duration ? t / duration : 2 - t / duration;
        const double eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(p);
        // The middle pool moves against the other two.
        const double d = (i == 1 ? -driftDistance : driftDistance) * eased;
        centre += QPointF(d, -0.7 * d);  // the design's +0.7 d is upwards
    }
    const QSizeF size(w * pool.w, h * pool.h);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void OTBlendBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), [] {
        QColor c = OTBlend::ink();
        c.setAlphaF(0.96f);
        return c;
    }());
    for (int i = 0; i < 3; ++i) {
        const Pool& pool = plan()[static_cast<size_t>(i)];
        const QRectF r = poolRect(i);
        if (r.isEmpty()) continue;
        // The gradient is a unit circle; the translate and scale below stretch it into the pool's
        // ellipse, and restore() undoes them before the next pool.
        QRadialGradient g(QPointF(0, 0), 1);
        auto stop = [&](double at, double alpha) {
            QColor c = OT::rgb(pool.colour, pool.strength * alpha);
            g.setColorAt(at, c);
        };
        stop(0, 1);
        stop(0.35, 0.45);
        stop(0.68, 0.12);
        stop(1, 0);
        p.save();
        p.translate(r.center());
        p.scale(r.width() / 2, r.height() / 2);
        p.fillRect(QRectF(-1, -1, 2, 2), g);
        p.restore();
    }
    // The shade: 0.55 at the top and 0.7 at the bottom (the design's gradient runs bottom-up).
    QLinearGradient shade(0, 0, 0, height());
    auto ink = [](double a) {
        QColor c = OTBlend::ink();
        c.setAlphaF(static_cast<float>(a));
        return c;
    };
    shade.setColorAt(0, ink(0.55));
    // The stops at zero alpha keep the ink colour, so only the opacity fades and the middle, from
    // 0.26 to 0.7 of the height, stays unshaded.
    shade.setColorAt(0.26, ink(0));
    shade.setColorAt(0.7, ink(0));
    shade.setColorAt(1, ink(0.7));
    p.fillRect(rect(), shade);
}
