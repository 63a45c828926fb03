/*
 * Shows a row of titled segments over one track, with a pill marking the chosen one. A click goes
 * through pick() to select(), which restyles the segments, settles the layout and only then places
 * the pill, because the pill's target is the chosen segment's geometry. While the pill slides, its
 * place is computed from the clock at each paint and frame() keeps the repaints coming. The
 * segments are child widgets, so their symbols and titles are drawn on top of the pill.
 */
#include "ui/kit/OTSegmented.h"

#include "ui/kit/OT.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double symbolSize = 12;
// The symbol's distance from the segment's leading edge; the title's own
// two leading spaces separate it from the text.
constexpr double symbolInset = 6;

// One segment: a borderless button that paints its symbol and title over
// the control's track; the control paints the pill behind it.
class Segment : public QAbstractButton {
public:
    Segment(const QString& title, const QString& symbol, QWidget* parent)
        : QAbstractButton(parent), symbol_(symbol) {
        OTAccess::setRole(this, QAccessible::RadioButton);  // before anything asks for its interface
        setText(title);
        setCheckable(true);
        setFixedHeight(26);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::TabFocus);
    }
    const QString& symbol() const { return symbol_; }
    bool chosen = false;
    QString shown() const { return u"  "_s + text().trimmed() + u"  "_s; }
    // Hides QWidget::font() instead of overriding it, so measuring and painting in this class both
    // use the font of the current state. The chosen segment's font differs, and its width may too.
    QFont font() const { return chosen ? OTType::label() : OTType::system(12); }
    QSize sizeHint() const override {
        // Rounded up so the title is not cut: a text of 40.3 px with a symbol needs 58.3 and asks
        // for 59.
        double w = QFontMetricsF(font()).horizontalAdvance(shown());
        if (OTSymbol::has(symbol_)) w += symbolInset + symbolSize;
        return QSize(static_cast<int>(std::ceil(w)), 26);
    }

protected:
    // Empty so that a click does not toggle the check mark by itself; restyle() sets it from the
    // control's selection, which keeps exactly the chosen segment checked.
    void nextCheckState() override {}
    void focusInEvent(QFocusEvent* e) override {
        QAbstractButton::focusInEvent(e);
        // The ring is meant for someone moving by Tab or Backtab; focus that arrives for another
        // reason, such as the window becoming active, draws none.
        keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = (chosen ? OT::text() : OT::text2()).in(this);
        const QString title = shown();
        const double textWidth = QFontMetricsF(font()).horizontalAdvance(title);
        const bool image = OTSymbol::has(symbol_);
        // Symbol and text are centred as one group. At a width of 59 with a text of 40.3 the group
        // starts at 0.35, the symbol at 6.35 and the text at 18.35. These places are worked out
        // left to right, and OTMirror::rect is applied to each box when it is drawn.
        double x = (width() - textWidth - (image ? symbolInset + symbolSize : 0)) / 2;
        if (image) {
            const QRectF box(x + symbolInset, (height() - symbolSize) / 2, symbolSize, symbolSize);
            OTSymbol::paint(p, symbol_, OTMirror::rect(this, box), OTSymbol::Weight::medium, ink);
            x += symbolInset + symbolSize;
        }
        p.setFont(font());
        p.setPen(ink);
        p.drawText(OTMirror::rect(this, QRectF(x, 0, textWidth + 1, height())), Qt::AlignCenter | Qt::TextSingleLine,
                   title);
        if (hasFocus() && keyboardFocus_) {
            QColor ring = OT::accent().in(this);
            ring.setAlphaF(0.6f);
            p.setPen(QPen(ring, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawPath(OTKit::rounded(QRectF(rect()), 7, 1));
        }
    }

private:
    QString symbol_;
    bool keyboardFocus_ = false;
};

}  // namespace

OTSegmented::OTSegmented(const QStringList& titles, std::optional<std::vector<std::optional<QString>>> symbols,
                         int selected, QWidget* parent)
    : QWidget(parent), selected_(selected) {
    OTAccess::setRole(this, QAccessible::Grouping);
    OTKit::adopt(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int i = 0; i < titles.size(); ++i) {
        QString symbol;
        // The symbol list may be absent, shorter than the titles or hold gaps; each of these
        // leaves the segment with an empty name.
        if (symbols && static_cast<size_t>(i) < symbols->size() && (*symbols)[static_cast<size_t>(i)]) {
            symbol = *(*symbols)[static_cast<size_t>(i)];
        }
        auto* button = new Segment(titles[i], symbol, this);
        connect(button, &QAbstractButton::clicked, this, [this, i] { pick(i); });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    // Only the styles are set here. The segments have no laid-out geometry yet, so the pill waits
    // for the first resize, show or layout request.
    restyle();
}

QAbstractButton* OTSegmented::segment(int index) const {
    return index >= 0 && index < count() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

// An index out of range gives a null segment and so an empty string. The cast relies on the
// constructor putting nothing but Segment objects into buttons_.
QString OTSegmented::shownTitle(int index) const {
    auto* s = static_cast<Segment*>(segment(index));
    return s ? s->shown() : QString();
}

bool OTSegmented::hasSymbol(int index) const {
    auto* s = static_cast<Segment*>(segment(index));
    return s && OTSymbol::has(s->symbol());
}

void OTSegmented::restyle() {
    for (int i = 0; i < count(); ++i) {
        auto* s = static_cast<Segment*>(buttons_[static_cast<size_t>(i)]);
        const bool chosen = i == selected_;
        // Only a segment whose state changed has a new font and so perhaps a new width; the others
        // need no new layout.
        if (s->chosen != chosen) {
            s->chosen = chosen;
            s->updateGeometry();
        }
        s->setChecked(chosen);
        s->update();
    }
}

// Does not call onChange, so an owner can set the selection without hearing its own change. An
// index outside the segments leaves none chosen and hides the pill. A slide also needs a valid
// previous selection to start from.
void OTSegmented::select(int index, bool animated) {
    const int previous = selected_;
    selected_ = index;
    const bool slide = animated && previous >= 0 && previous < count() && !OTMotion::isStill();
    restyle();
    if (layout()) layout()->activate();  // the chosen title's font can change the widths
    placePill(slide ? 0.2 : 0);
    update();
}

// The owner is told last, when the new selection is already in place. Clicking the segment that is
// already chosen reports it again.
void OTSegmented::pick(int index) {
    select(index, true);
    if (onChange) onChange(index);
}

QRectF OTSegmented::pillNow() const {
    if (pillDuration_ <= 0) return pillTo_;
    const double t = (OTMotion::now() - pillBegin_) / pillDuration_;
    if (t >= 1) return pillTo_;
    // A clock reading before the start counts as 0. The result is not held to 1, so the pill can
    // pass its target: a value of 1.02 on the way from x 2 to x 102 puts it at 104.
    const double p = OTMotion::Bezier{0.2, 0.9, 0.25, 1.1}.value(std::max(0.0, t));
    auto lerp = [p](double a, double b) { return a + (b - a) * p; };
    return QRectF(lerp(pillFrom_.x(), pillTo_.x()), lerp(pillFrom_.y(), pillTo_.y()),
                  lerp(pillFrom_.width(), pillTo_.width()), lerp(pillFrom_.height(), pillTo_.height()));
}

void OTSegmented::placePill(double duration) {
    if (selected_ < 0 || selected_ >= count()) {
        pillVisible_ = false;
        pillDuration_ = 0;
        return;
    }
    const QRectF target = buttons_[static_cast<size_t>(selected_)]->geometry();
    // Must be read before pillTo_ changes, since pillNow() depends on it. A slide that is
    // interrupted thus goes on from where the pill stands, not from its old target. A pill that
    // was hidden has no place to come from and appears at the target directly.
    const QRectF from = pillNow();
    const bool wasVisible = pillVisible_;
    pillVisible_ = true;
    pillTo_ = target;
    if (duration > 0 && wasVisible) {
        pillFrom_ = from;
        pillBegin_ = OTMotion::now();
        pillDuration_ = duration;
        frame();
    } else {
        pillDuration_ = 0;
    }
}

void OTSegmented::frame() {
    update();
    // At most one callback is pending, however many callers ask for frames; a second chain would
    // double the repaints.
    if (framing_) return;
    framing_ = true;
    OTMotion::after(1.0 / 60.0, this, [this] {
        framing_ = false;
        // Runs one frame beyond the duration, to about 0.217 s for a slide of 0.2, so that a
        // repaint falls after the end and shows the pill exactly on its target. A duration set to
        // 0 meanwhile ends the chain with one last update.
        if (pillDuration_ > 0 && OTMotion::now() - pillBegin_ < pillDuration_ + 1.0 / 60.0) frame();
        else update();
    });
}

void OTSegmented::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePill(0);  // resizing never animates the pill
}

bool OTSegmented::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) {
        // The layout is brought up to date first, because placePill() copies the chosen segment's
        // geometry and would otherwise take a stale one.
        if (layout()) layout()->activate();
        placePill(0);
    }
    return handled;
}

void OTSegmented::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    OTMotion::paint(p, this);
    const QRectF bounds(rect());
    p.fillPath(OTKit::rounded(bounds, 9), OT::sunken().in(this));
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(OTKit::rounded(bounds, 9, 0.5));
    if (!pillVisible_) return;
    // Read once, so that the shadow and the pill are drawn at the same place even while the clock
    // moves on.
    const QRectF pill = pillNow();
    QColor shadow = OT::shadow().in(this);
    shadow.setAlphaF(shadow.alphaF() * 0.35f);
    // A 2-px soft shadow one pixel below the pill (y grows downwards).
    const int pad = OTKit::softPadding(2);
    p.drawImage(pill.topLeft() + QPointF(-pad, 1 - pad), OTKit::softShadow(pill.size(), 7, 2, shadow));
    p.fillPath(OTKit::rounded(pill, 7), OT::raised().in(this));
}
