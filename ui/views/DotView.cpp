/*
 * Fills its whole square with a circle, asking for the role's colour at each paint so that no
 * stale one is kept.
 */
#include "ui/views/DotView.h"

#include "ui/views/Theme.h"

#include <QPainter>

DotView::DotView(Ink ink, int size, QWidget* parent) : QWidget(parent), ink_(ink) { setFixedSize(size, size); }

void DotView::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void DotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(inkColor(ink_, this));
    p.drawEllipse(QRectF(rect()));
}
