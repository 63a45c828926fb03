/*
 * Paints two kinds of bar. The setters store the data and request a repaint; paintEvent then draws
 * the full track and lays the filled parts over it, with rectangles from the geometry rules, which
 * also receive the layout direction.
 */
#include "ui/views/Bars.h"

#include "ui/views/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {
QRectF toQ(const Geometry::Rect& r) { return {r.x, r.y, r.w, r.h}; }
Geometry::Rect fromQ(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
bool rtl(const QWidget* w) { return w->layoutDirection() == Qt::RightToLeft; }
}  // namespace

ShareBar::ShareBar(QWidget* parent) : QWidget(parent) { setFixedSize(56, 4); }

void ShareBar::setShare(double share) {
    share_ = share;
    update();
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half the height makes the ends semicircles: 4 pixels high gives a radius of 2.
    const double r = height() / 2.0;
    p.setBrush(OT::line().in(this));
    p.drawRoundedRect(rect(), r, r);
    // Written as a negation so that NaN stops here too, like zero and negative shares, leaving the
    // bare track.
    if (!(share_ > 0)) return;
    p.setBrush(OT::accent().in(this));
    p.drawRoundedRect(toQ(ShareGeometry::fill(share_, fromQ(QRectF(rect())), rtl(this))), r, r);
}

SpaceBar::SpaceBar(QWidget* parent) : QWidget(parent) {}

void SpaceBar::setShares(std::vector<SpaceShare> shares) {
    shares_ = std::move(shares);
    setAccessibleName(qs(SpaceBarGeometry::accessibility(shares_)));
    update();
}

void SpaceBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(track, OT::line().in(this));
    // The parts are square-cornered rectangles; the clip gives them the track's rounded ends.
    p.setClipPath(track);
    for (const auto& part : SpaceBarGeometry::parts(shares_, fromQ(QRectF(rect())), rtl(this))) {
        if (part.ink == Ink::clear) continue;
        p.fillRect(toQ(part.rect), inkColor(part.ink, this));
    }
}
