/*
 * Paints the kit's rounded surfaces and the soft shadows beneath them. The glass, card and tinted
 * views pick a fill and an optional rim at paint time and pass them to paintSurface, so a look
 * change needs a repaint and no stored colours. A shadow is a separate sibling widget: castShadow
 * finds or makes it, an event filter keeps it aligned with its target, and it draws a cached image
 * from softShadow. Level and opacity come from the target's motion layer, so set those before
 * calling castShadow.
 */
#include "ui/kit/OTSurfaces.h"

#include "ui/kit/OTBlend.h"
#include "ui/kit/OTMotion.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>
#include <vector>

namespace OTKit {

void adopt(QWidget* widget) {
    widget->setProperty("otPaintsLayer", true);
    // Qt then fills nothing behind the widget, so the corners outside the rounded path show what
    // lies beneath.
    widget->setAttribute(Qt::WA_TranslucentBackground);
}

// The radius shrinks with the inset to keep both curves concentric, and stops at half the shorter
// side. Radius 14 with inset 0.5 gives 13.5; a bar 20 px high with radius 14 and no inset gives
// 10, a full pill end.
QPainterPath rounded(const QRectF& bounds, double radius, double inset) {
    QPainterPath path;
    const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
    const double rr = std::max(0.0, std::min({radius - inset, r.width() / 2, r.height() / 2}));
    path.addRoundedRect(r, rr, rr);
    return path;
}

namespace {

// One pass of a running-sum box blur of radius r along rows (or columns).
void boxPass(std::vector<std::uint8_t>& a, int w, int h, int r, bool rows) {
    const int lines = rows ? h : w, length = rows ? w : h;
    // Results wait in a separate line because the running sum still has to subtract original
    // values up to r places behind.
    std::vector<std::uint8_t> line(static_cast<size_t>(length));
    auto idx = [&](int line_, int i) { return static_cast<size_t>(rows ? line_ * w + i : i * w + line_); };
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        int sum = 0;
        // Pixels past either end count as zero, so the shape fades out towards the image's edges.
        auto value = [&](int i) { return (i < 0 || i >= length) ? 0 : a[idx(l, i)]; };
        for (int i = -r; i <= r; ++i) sum += value(i);
        for (int i = 0; i < length; ++i) {
            // Adding half the span rounds to nearest: with r = 1 a sum of 200 gives (200 + 1) / 3
            // = 67, where plain division gives 66.
            line[static_cast<size_t>(i)] = static_cast<std::uint8_t>((sum + span / 2) / span);
            // Slides the window to i + 1 by one addition and one subtraction, so the cost per
            // pixel doesn't grow with r.
            sum += value(i + r + 1) - value(i - r);
        }
        for (int i = 0; i < length; ++i) a[idx(l, i)] = line[static_cast<size_t>(i)];
    }
}

}  // namespace

// Must cover the reach of three box passes, 3r, or the shadow is cut off at the image's edge. Blur
// 14 gives 22 px for a reach of 21; blur 32 gives 49 for 48.
int softPadding(double blur) { return static_cast<int>(std::ceil(1.5 * blur)) + 1; }

QImage softShadow(const QSizeF& size, double radius, double blur, const QColor& color) {
    const int pad = softPadding(blur);
    const int w = static_cast<int>(std::ceil(size.width())) + 2 * pad, h = static_cast<int>(std::ceil(size.height())) + 2 * pad;
    if (w <= 0 || h <= 0 || size.isEmpty()) return {};
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(rounded(QRectF(pad, pad, size.width(), size.height()), radius), QColor(0, 0, 0, 255));
    }
    std::vector<std::uint8_t> a(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Copied row by row because QImage may pad its scan lines, while boxPass expects exactly w
    // bytes per row.
    for (int y = 0; y < h; ++y) std::copy_n(mask.constScanLine(y), w, a.begin() + static_cast<std::ptrdiff_t>(y) * w);
    // A shadow's radius spreads like a Gaussian of half that deviation; three
    // box passes of radius r come close to one of variance r (r + 1).
    const double sigma = blur / 2;
    // Solves r (r + 1) = sigma² for r and rounds. Blur 14 has sigma 7, so sqrt(49.25) - 0.5 = 6.52
    // and r = 7. A blur below about 1.7 gives r = 0 and the shape stays sharp.
    const int r = static_cast<int>(std::lround(std::sqrt(sigma * sigma + 0.25) - 0.5));
    if (r > 0)
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(a, w, h, r, true);
            boxPass(a, w, h, r, false);
        }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The blurred coverage scales the colour's own alpha; the result is premultiplied
            // because the image format demands it.
            const double k = a[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] / 255.0 * color.alphaF();
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), static_cast<int>(std::lround(k * 255))));
        }
    }
    return out;
}

namespace {

// The shadow has to repeat its surface's corners; a widget of another type gets a square shadow.
double cornerOf(const QWidget* w) {
    if (const auto* g = dynamic_cast<const OTGlassView*>(w)) return g->radius();
    if (const auto* c = dynamic_cast<const OTCard*>(w)) return c->radius();
    if (const auto* t = dynamic_cast<const OTTintedView*>(w)) return t->radius();
    return 0;
}

// Drawn beneath its surface in the surface's parent: a widget cannot paint
// outside its own bounds, and a floating shadow falls past them.
class Shadow : public QWidget {
public:
    // Needs a target with a parent, which castShadow checks. As the target's sibling it isn't
    // deleted along with it, hence the connection to destroyed.
    explicit Shadow(QWidget* target) : QWidget(target->parentWidget()), target_(target) {
        setObjectName(QStringLiteral("ot.shadow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        target->installEventFilter(this);
        QObject::connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    }
    QWidget* target() const { return target_; }
    // Brings visibility, size and stacking in line with the target and its layer. The event filter
    // calls it when the target changes; castShadow calls it to pick up a new shadow level.
    void follow() {
        const OTMotion::Layer* layer = target_ ? OTMotion::Layer::find(target_) : nullptr;
        if (!layer || layer->shadowLevel <= 0 || layer->shadowOpacity <= 0 || !target_->isVisible()) {
            hide();
            return;
        }
        const bool large = layer->shadowLevel >= 3;
        // Below the surface on screen: y grows downwards.
        drop_ = large ? 18 : 6;
        blur_ = large ? 32 : 14;
        const int pad = softPadding(blur_);
        // Grows by the padding on each side and shifts down by the drop. A 200 x 50 target at
        // (100, 100) with the small shadow gives 244 x 94 at (78, 84), the exact size of the
        // softShadow image, so paintEvent can draw it at the origin.
        setGeometry(target_->geometry().adjusted(-pad, -pad + drop_, pad, pad + drop_));
        stackUnder(target_);
        show();
        update();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            if (OT::isAppearanceChange(e)) update();
            break;
        }
        // Only listens: the target must still receive its own events.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        const OTMotion::Layer* layer = target_ ? OTMotion::Layer::find(target_) : nullptr;
        if (!layer) return;
        QColor colour = OT::shadow().in(target_);
        colour.setAlphaF(static_cast<float>(colour.alphaF() * std::clamp(layer->shadowOpacity, 0.0, 1.0)));
        const QSize shape = target_->size();
        // Blurring is costly, so the image is rebuilt only when something that shapes it changes.
        // The colour already includes the layer's opacity, so each step of an opacity change
        // rebuilds it too.
        if (shape != cachedSize_ || colour != cachedColour_ || corner_ != cornerOf(target_) || blur_ != cachedBlur_) {
            cachedBlur_ = blur_;
            cachedSize_ = shape;
            cachedColour_ = colour;
            corner_ = cornerOf(target_);
            cached_ = softShadow(QSizeF(shape), corner_, blur_, colour);
        }
        QPainter p(this);
        p.drawImage(0, 0, cached_);
    }

private:
    // Turns null when the target dies, which can be before the deferred delete of this shadow
    // runs; follow and paintEvent check for that.
    QPointer<QWidget> target_;
    int drop_ = 6;
    double blur_ = 14;
    QSize cachedSize_;
    QColor cachedColour_;
    double corner_ = -1;
    // No real blur is -1, so the first paint is certain to build the image.
    double cachedBlur_ = -1;
    QImage cached_;
};

// Shadow has no Q_OBJECT, so findChildren matches QWidgets in general and the object name does the
// filtering. No other kind of sibling may use that name.
Shadow* findShadow(const QWidget* widget) {
    if (!widget || !widget->parentWidget()) return nullptr;
    for (auto* s : widget->parentWidget()->findChildren<Shadow*>(QStringLiteral("ot.shadow"), Qt::FindDirectChildrenOnly))
        if (s->target() == widget) return s;
    return nullptr;
}

}  // namespace

// Can be called again for the same widget: an existing shadow is reused and brought up to date.
void castShadow(QWidget* widget) {
    if (!widget || widget->isWindow() || !widget->parentWidget()) return;
    Shadow* s = findShadow(widget);
    if (!s) s = new Shadow(widget);
    s->follow();
}

QWidget* shadowOf(const QWidget* widget) { return findShadow(widget); }

}  // namespace OTKit

namespace {

void paintSurface(QWidget* w, double radius, const QColor& fill, std::optional<QColor> rim) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    OTMotion::paint(p, w);
    const QRectF bounds = w->rect();
    p.fillPath(OTKit::rounded(bounds, radius), fill);
    if (rim) {
        p.setPen(QPen(*rim, 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel of inset puts the centre of the 1 px pen in the middle of the outermost
        // pixels, so the rim is neither clipped nor smeared over two rows.
        p.drawPath(OTKit::rounded(bounds, radius, 0.5));
    }
}

}  // namespace

OTGlassView::OTGlassView(double radius, bool inside, QWidget* parent)
    : QWidget(parent), radius_(radius), inside_(inside) {
    OTKit::adopt(this);
}

void OTGlassView::paintEvent(QPaintEvent*) {
    std::optional<QColor> rim;
    if (radius_ > 0) rim = OT::line().in(this);
    paintSurface(this, radius_, OT::raised().in(this), rim);
}

OTCard::OTCard(double radius, QWidget* parent) : QWidget(parent), radius_(radius) { OTKit::adopt(this); }

void OTCard::setTone(Tone tone) {
    tone_ = tone;
    update();
}

QColor OTCard::fillOf(Tone tone, bool dark) {
    switch (tone) {
    case Tone::panel: return OT::panel().pick(dark);
    case Tone::raised: return OT::raised().pick(dark);
    case Tone::sunken: return OT::sunken().pick(dark);
    // Glass takes the same fill in both looks; `dark` matters only to the other tones.
    case Tone::glass: return OTBlend::glass();
    }
    return {};
}

QColor OTCard::rimOf(Tone tone, bool dark) {
    return tone == Tone::glass ? OTBlend::glassEdge() : OT::line().pick(dark);
}

void OTCard::paintEvent(QPaintEvent*) {
    const bool dark = OT::isDark(this);
    // Asked once per paint, so fill and rim agree even when a subclass computes its tone.
    const Tone t = tone();
    paintSurface(this, radius_, fillOf(t, dark), rimOf(t, dark));
}

OTTintedView::OTTintedView(const OT::Pair& color, double radius, std::optional<OT::Pair> border, QWidget* parent)
    : QWidget(parent), color_(color), radius_(radius), border_(std::move(border)) {
    OTKit::adopt(this);
}

void OTTintedView::setColor(const OT::Pair& color) {
    color_ = color;
    update();
}

void OTTintedView::paintEvent(QPaintEvent*) {
    std::optional<QColor> rim;
    // Resolved on each paint, so the border follows the look as the fill does.
    if (border_) rim = border_->in(this);
    paintSurface(this, radius_, color_.in(this), rim);
}

OTPaintedView::OTPaintedView(Paint paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {
    OTKit::adopt(this);
}

void OTPaintedView::setPaint(Paint paint) {
    paint_ = std::move(paint);
    update();
}

void OTPaintedView::paintEvent(QPaintEvent*) {
    // Without a closure the view stays blank, its motion layer included.
    if (!paint_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    OTMotion::paint(p, this);
    // Has to live until the closure returns, since colours read through now() in there depend on
    // it.
    OT::Drawing look(this);
    paint_(p, QRectF(rect()));
}

OTDots::OTDots(QWidget* parent) : QWidget(parent) { OTKit::adopt(this); }

std::vector<QRectF> OTDots::circles(const QSizeF& size) {
    const double h = size.height(), w = size.width();
    std::vector<QRectF> out;
    // A 40 x 4 view has its centres at x = 10, 20 and 30, so the circles start at 8, 18 and 28.
    for (int k = 1; k <= 3; ++k) out.emplace_back(w * k / 4 - h / 2, size.height() - h, h, h);
    return out;
}

void OTDots::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    OTMotion::paint(p, this);
    p.setPen(Qt::NoPen);
    p.setBrush(OT::line2().in(this));
    for (const QRectF& c : circles(size())) p.drawEllipse(c);
}

OTFlippedStack::OTFlippedStack(QWidget* parent) : QWidget(parent), stack_(new QVBoxLayout(this)) {
    // Content sits flush with the edges; spare height stays below it because of the top alignment.
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setAlignment(Qt::AlignTop);
}
