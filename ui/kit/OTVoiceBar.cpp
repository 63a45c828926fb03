/*
 * Shows a running recording as level bars with a clock and buttons. start() resets the state and
 * begins a loop that refreshes the clock; push() shifts a level in and schedules repaints for a
 * short move between old and new heights; finishClock() ends the loop and the pulse. The
 * generation number ties a loop to the start() that made it. bars() works out the drawing from two
 * level lists and the time of the last push, in left-to-right coordinates that are mirrored when
 * painted.
 */
#include "ui/kit/OTVoiceBar.h"

#include "language/OTLanguage.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"

#include <QPainter>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace {
constexpr double floorLevel = 0.04;
constexpr double pushTime = 0.08;
QString word(const char* key) { return QString::fromStdString(OTLanguage::localized(key)); }
}  // namespace

OTVoiceBar::OTVoiceBar(int count, const std::optional<QString>& done, QWidget* parent) : QWidget(parent), count_(count) {
    if (count < 1) throw std::invalid_argument("a voice bar needs at least one bar");
    OTKit::adopt(this);
    levels_.assign(static_cast<size_t>(count), floorLevel);
    from_ = levels_;
    started_ = OTMotion::now();
    setFixedHeight(40);
    stop_ = new OTIconButton(u"stop.fill"_sym, word("Stop recording"), 28, this);
    stop_->setToolTip(word("Stop recording"));
    connect(stop_, &OTIconButton::clicked, this, [this] {
        // Stopped before the callback, so the owner finds the strip at rest with its final time
        // showing.
        finishClock();
        if (onStop) onStop();
    });
    if (done) {
        done_ = new OTButton(*done, OTButton::Kind::primary, OTButton::Size::small, {}, this);
        connect(done_, &OTButton::clicked, this, [this] {
            finishClock();
            if (onDone) onDone();
        });
    }
    dot_ = new OTTintedView(OT::record(), 4, std::nullopt, this);
    dot_->resize(8, 8);
    time_ = OTLabel(clock(0), OTType::number(12, QFont::Medium), OT::text2(), 1, std::nullopt, this);
    time_->setWordWrap(false);
    time_->setLayoutDirection(Qt::LeftToRight);  // a time reads the same in every language
    OTAccess::setRole(this, QAccessible::Grouping);
    setAccessibleName(word("Recording"));
    place();
}

OTVoiceBar::~OTVoiceBar() { ++generation_; }

QString OTVoiceBar::clock(int seconds) {
    // 75 gives 1:15. Minutes do not roll into hours: 3600 gives 60:00.
    return QString::number(seconds / 60) + u':' + QString::asprintf("%02d", seconds % 60);
}

QString OTVoiceBar::clockText() const { return time_->text(); }

double OTVoiceBar::level(float decibels) { return std::clamp((static_cast<double>(decibels) + 50) / 50, 0.0, 1.0); }

void OTVoiceBar::start() {
    started_ = OTMotion::now();
    levels_.assign(static_cast<size_t>(count_), floorLevel);
    from_ = levels_;
    pushedAt_ = -1;
    time_->setText(clock(0));
    recording_ = true;
    const int mine = ++generation_;
    // The clock runs off the kit's clock, every quarter second, until stopped or restarted.
    auto loop = std::make_shared<std::function<void()>>();
    *loop = [this, mine, loop] {
        // A restart or finishClock() raises generation_, so a loop left from before ends at its
        // next wake instead of ticking beside the new one.
        if (mine != generation_ || !recording_) return;
        tick();
        OTMotion::after(0.25, this, *loop);
    };
    OTMotion::after(0.25, this, *loop);
    OTMotion::pulse(dot_, true);
    OTMotion::popIn(this, 1, 0.5, 0);
    update();
}

// Measured from the start time, not by counting ticks, so late ticks lose no time.
void OTVoiceBar::tick() {
    // A tick due on a whole second must not read as the second before it.
    const int s = static_cast<int>(OTMotion::now() - started_ + 1e-6);
    time_->setText(clock(std::max(s, 0)));
}

void OTVoiceBar::push(double level) {
    // Taken before the shift, so a slot moves from its own old level to its neighbour's: {0.1,
    // 0.2, 0.5} with 0.8 pushed becomes {0.2, 0.5, 0.8}, and slot 0 grows from 0.1 to 0.2.
    from_ = levels_;
    levels_.erase(levels_.begin());
    levels_.push_back(std::max(std::min(level, 1.0), floorLevel));
    pushedAt_ = OTMotion::isStill() ? -1 : OTMotion::now();
    if (pushedAt_ >= 0) {
        QPointer<OTVoiceBar> self(this);
        for (double t = 0.016; t < pushTime + 0.016; t += 0.016)
            OTMotion::after(t, this, [self] {
                if (self) self->update();
            });
    }
    update();
}

void OTVoiceBar::finishClock() {
    recording_ = false;
    ++generation_;
    OTMotion::Layer::of(dot_).remove(u"ot.pulse"_s);
    dot_->update();
}

void OTVoiceBar::place() {
    const QSize stopSize = stop_->sizeHint();
    const QSize doneSize = done_ ? done_->sizeHint() : QSize();
    // Boxes are placed from the right edge inwards. At 300 wide with no done button, a stop button
    // 28 wide starts at 294 - 28 = 266, and a clock 36 wide at 266 - 10 - 36 = 220.
    double x = width() - 6;
    if (done_) {
        x -= doneSize.width();
        done_->setGeometry(OTMirror::rect(this, QRect(static_cast<int>(x), (height() - doneSize.height()) / 2, doneSize.width(), doneSize.height())));
        x -= 6;
    }
    x -= stopSize.width();
    stop_->setGeometry(OTMirror::rect(this, QRect(static_cast<int>(x), (height() - stopSize.height()) / 2, stopSize.width(), stopSize.height())));
    // Room for four digits whatever the time shown, so the bars don't shift as the clock runs.
    const QSize timeSize(QFontMetrics(time_->font()).horizontalAdvance(u"00:00"_s), time_->sizeHint().height());
    x -= 10 + timeSize.width();
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time_->setGeometry(OTMirror::rect(this, QRect(static_cast<int>(x), (height() - timeSize.height()) / 2, timeSize.width(), timeSize.height())));
    // span() reads the clock's geometry, so this has to come after it is set.
    if (span() > 26) dot_->setGeometry(OTMirror::rect(this, dotRect().toRect()));
}

// Left of the clock, in left-to-right coordinates.
double OTVoiceBar::span() const {
    // Mirroring the placed box again gives its left-to-right position.
    const QRect clockBox = OTMirror::rect(this, time_->geometry());
    return clockBox.left() - 12;
}

QRectF OTVoiceBar::dotRect() const { return {12, height() / 2.0 - 4, 8, 8}; }

std::vector<OTVoiceBar::Bar> OTVoiceBar::bars() const {
    std::vector<Bar> out;
    const double room = span();
    if (room <= 26) return out;
    // 26 is the dot's right edge at 20 plus a gap of 6. With 206 left of the clock and 36 bars,
    // the step is 180 / 36 = 5 and a bar is 2.5 wide.
    const double step = (room - 26) / count_;
    const double barWidth = std::max(0.5 * step, 2.0);
    // Held at 1 for a single bar, where count_ - 1 would divide by zero.
    const double d = std::max(count_ - 1, 1);
    double t = 1;
    if (pushedAt_ >= 0) t = std::clamp((OTMotion::now() - pushedAt_) / pushTime, 0.0, 1.0);
    const double mid = height() / 2.0;
    for (int i = 0; i < count_; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double level = from_[k] + (levels_[k] - from_[k]) * t;
        // At height 40, level 0.5 gives 26 * 0.5 = 13 px; the floor level gives 1.04 and is raised
        // to 3.
        const double h = std::max((height() - 14) * level, 3.0);
        out.push_back({QRectF(26 + step * i, mid - h / 2, barWidth, h), 0.35 + 0.65 * i / d});
    }
    return out;
}

void OTVoiceBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void OTVoiceBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    OTMotion::paint(p, this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(OTKit::rounded(rect(), 10), OT::sunken().in(this));
    p.setPen(QPen(OT::line().in(this), 1));
    p.drawPath(OTKit::rounded(rect(), 10, 0.5));
    p.setPen(Qt::NoPen);
    const QColor ink = OT::text().in(this);
    for (const Bar& b : bars()) {
        QColor c = ink;
        c.setAlphaF(c.alphaF() * static_cast<float>(b.opacity));
        p.setBrush(c);
        p.drawRoundedRect(OTMirror::rect(this, b.rect), 1.5, 1.5);
    }
}
