/*
 * Draws a track, an arc and a number, all sized from the widget's shorter side. setScore stores
 * the value, renews the accessible name from the words handed in and asks for a repaint; painting
 * works from the stored score alone and stops after the track when there is none.
 */
#include "ui/kit/OTScoreRing.h"

#include "language/OTLanguage.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"

#include <QPainter>

OTScoreRing::Words OTScoreRing::standardWords() {
    // The placeholder is replaced as text after the lookup, so a translation may put the number
    // wherever its sentence needs it.
    return {[](int score) {
                return QString::fromStdString(OTLanguage::localized("Score %d out of 100"))
                    .replace(QStringLiteral("%d"), QString::number(score));
            },
            [] { return QString::fromStdString(OTLanguage::localized("No score yet")); }};
}

OTScoreRing::OTScoreRing(QWidget* parent) : OTScoreRing(standardWords(), parent) {}

OTScoreRing::OTScoreRing(Words words, QWidget* parent) : QWidget(parent), words_(std::move(words)) {
    OTKit::adopt(this);
    OTAccess::setRole(this, QAccessible::ProgressBar);
}

void OTScoreRing::setScore(std::optional<int> score) {
    score_ = score;
    setAccessibleName(score ? words_.score(*score) : words_.none());
    update();
}

const OT::Pair& OTScoreRing::color(int score) {
    if (score <= 39) return OT::danger();
    if (score <= 69) return OT::warn();
    return OT::ok();
}

void OTScoreRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    OTMotion::paint(p, this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double line = 0.08 * side;
    // The radius runs to the middle of the stroke, so the stroke's outer edge just meets the
    // widget's: at 96 px the line is 7.68, the radius 44.16, and 44.16 plus half the line is 48.
    const double r = (side - line) * 0.5;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(OT::line2().in(this), line));
    p.drawEllipse(circle);
    if (!score_) return;
    // Only the arc is held to 0...100; the colour and the number use the score as given.
    const int clamped = std::clamp(*score_, 0, 100);
    // Qt angles run counter-clockwise in 1/16 degrees; negative spans go clockwise.
    // A right-to-left layout fills the same way: a clock face does not mirror.
    QPen arc(color(*score_).in(this), line);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // An arc of no length would leave nothing to see, so 0 gets a round dot at twelve o'clock,
    // which tells it from having no score. A score of 73 spans 262.8 degrees, rounded to -4205
    // sixteenths.
    if (clamped == 0)
        p.drawPoint(QPointF(centre.x(), centre.y() - r));
    else
        p.drawArc(circle, 90 * 16, -static_cast<int>(std::lround(clamped * 360.0 / 100 * 16)));
    p.setPen(OT::text().in(this));
    p.setFont(OTType::number(0.3 * side, QFont::DemiBold));
    p.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, QString::fromStdString(OTLanguage::n(*score_)));
}
