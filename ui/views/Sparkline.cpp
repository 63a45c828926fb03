/*
 * Keeps a series of values and redraws it as one line, recomputing the points from the current
 * widget size at each paint, so a resize needs no extra step.
 */
#include "ui/views/Sparkline.h"

#include "ui/kit/OT.h"
#include "ui/views/rules/ViewRules.h"

#include <QPainter>
#include <QPainterPath>

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) {}

void Sparkline::setValues(std::vector<std::int64_t> values) {
    values_ = std::move(values);
    update();
}

void Sparkline::paintEvent(QPaintEvent*) {
    const auto points = SparklineGeometry::points(values_, width(), height());
    if (points.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(points[0].x, points[0].y);
    // Starts at 1 because the first point is already the path's start.
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    p.setPen(QPen(OT::accent().in(this), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}
