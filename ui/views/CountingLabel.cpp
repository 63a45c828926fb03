/*
 * Each tick works out the number from the time elapsed since set(), so late ticks do not lengthen
 * the count.
 */
#include "ui/views/CountingLabel.h"

#include "language/L.h"
#include "ui/kit/OTMotion.h"
#include "ui/views/Theme.h"

CountingLabel::CountingLabel(const QFont& font, Ink ink, QWidget* parent) : InkLabel(QString(), ink, parent) {
    setFont(font);
    setTextInteractionFlags(Qt::NoTextInteraction);
    timer_.setInterval(1000 / 60);
    connect(&timer_, &QTimer::timeout, this, &CountingLabel::step);
}

void CountingLabel::show(double v) { setText(qs(L::digits(format(v)))); }

void CountingLabel::set(double target, bool animated) {
    timer_.stop();
    // A new target during a count continues from the number reached so far.
    start_ = value_;
    target_ = target;
    startedAt_ = OTMotion::now();
    if (animated && !OTMotion::isStill() && !(start_ == target)) {
        timer_.start();
        return;
    }
    // An unchanged value comes here too: a first set(0) must still fill the empty label.
    value_ = target;
    show(target);
}

void CountingLabel::step() {
    const double elapsed = OTMotion::now() - startedAt_;
    value_ = Counting::valueAt(start_, target_, elapsed);
    show(value_);
    if (elapsed >= Counting::duration) timer_.stop();
}
