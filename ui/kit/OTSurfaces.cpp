#include "ui/kit/OTSurfaces.h"

#include "ui/kit/OTBlend.h"
#include "ui/kit/OTMotion.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace OTKit {

void adopt(QWidget* widget) {
    widget->setProperty("otPaintsLayer", true);
    widget->setAttribute(Qt::WA_TranslucentBackground);
}

QPainterPath rounded(const QRectF& bounds, double radius, double inset) {
    QPainterPath path;
    const QRectF r = bounds.adjusted(inset, inset, -inset, -inset);
    const double rr = std::max(0.0, std::min({radius - inset, r.width() / 2, r.height() / 2}));
    path.addRoundedRect(r, rr, rr);
    return path;
}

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
    case Tone::glass: return OTBlend::glass();
    }
    return {};
}

QColor OTCard::rimOf(Tone tone, bool dark) {
    return tone == Tone::glass ? OTBlend::glassEdge() : OT::line().pick(dark);
}

void OTCard::paintEvent(QPaintEvent*) {
    const bool dark = OT::isDark(this);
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
    if (!paint_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    OTMotion::paint(p, this);
    OT::Drawing look(this);
    paint_(p, QRectF(rect()));
}

OTDots::OTDots(QWidget* parent) : QWidget(parent) { OTKit::adopt(this); }

std::vector<QRectF> OTDots::circles(const QSizeF& size) {
    const double h = size.height(), w = size.width();
    std::vector<QRectF> out;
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
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setAlignment(Qt::AlignTop);
}
