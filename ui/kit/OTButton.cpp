/*
 * Turns pointer, keyboard and enabled-state events into flags on the shared control base, and
 * paints the push controls from those flags. Event handlers set the hover and keyboard-focus flags
 * and ask for a repaint; the ink and background methods then choose colours from the hover flag
 * together with the kind or the checked state. A paint runs in a fixed order: the base prepares
 * the painter, the background is filled, symbol and title go over it, and the focus ring comes
 * last so that nothing covers it. Width hints use the same measuring helper as the painting, so
 * sizes and gaps must agree between the two.
 */
#include "ui/kit/OTButton.h"

#include "ui/kit/OTAccess.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// --- Shared ---

OTControl::OTControl(double pressScale, bool hoverWhileDisabled, bool pressWhileDisabled, QWidget* parent)
    : QAbstractButton(parent),
      pressScale_(pressScale),
      hoverWhileDisabled_(hoverWhileDisabled),
      pressWhileDisabled_(pressWhileDisabled) {
    OTKit::adopt(this);
    setAttribute(Qt::WA_Hover);
    // Strong focus accepts both Tab and a click, so focusInEvent has to tell the two apart before
    // a ring is shown.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
}

void OTControl::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // With hoverWhileDisabled_ false, a disabled control ignores the pointer coming in, which
    // keeps its resting colours.
    if (!isEnabled() && !hoverWhileDisabled_) return;
    hovering_ = true;
    update();
}

void OTControl::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void OTControl::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled() && !pressWhileDisabled_) return;
    OTMotion::scale(this, pressScale_);
    QAbstractButton::mousePressEvent(event);
}

void OTControl::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractButton::mouseReleaseEvent(event);
    // Full size returns on any release, also one outside the bounds that gives no click.
    OTMotion::scale(this, 1);
}

void OTControl::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // A disabled control shows its resting look: a hover that began before
    // it was disabled would otherwise stay painted until the mouse leaves.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && !hoverWhileDisabled_) {
        hovering_ = false;
        update();
    }
}

void OTControl::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // The ring is for people moving by keyboard. Focus from a mouse click, or from the window
    // becoming active again, carries another reason and leaves the flag false.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    update();
}

void OTControl::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    keyboardFocus_ = false;
    update();
}

void OTControl::begin(QPainter& p, bool dimWhenDisabled) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    OTMotion::paint(p, this);
    // The opacity is multiplied, not set, so that one already on the painter is kept: 0.5 becomes
    // 0.2 for a disabled control.
    if (dimWhenDisabled && !isEnabled()) p.setOpacity(p.opacity() * 0.4);
}

void OTControl::paintFocus(QPainter& p, double radius) const {
    if (!keyboardFocus_ || !hasFocus()) return;
    QColor ring = OT::accent().in(this);
    ring.setAlphaF(0.6f);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the last argument is half of the 2 px pen; with less,
    // the outer part of the ring would be cut off at the widget's edge.
    p.drawPath(OTKit::rounded(QRectF(rect()), radius, 1));
}

// A symbol that OTSymbol does not have takes no room, and the gap counts only between a symbol and
// a title. With a 13 px symbol, a gap of 6 and a title 50 px wide the result is 69; without the
// title it is 13, without the symbol 50.
double OTControl::contentWidth(const QString& symbol, double symbolSize, const QFont& font, const QString& title,
                               double gap) {
    const double text = QFontMetricsF(font).horizontalAdvance(title);
    const bool hasSymbol = OTSymbol::has(symbol);
    return text + (hasSymbol ? symbolSize + (title.isEmpty() ? 0 : gap) : 0);
}

// Positions are worked out left to right and each box is then mirrored by itself. In a control 100
// px wide with 69 px of content, x starts at 15.5, the 13 px symbol ends at 28.5 and the title
// starts at 34.5 after a gap of 6. If the content is wider than the control, x is negative and
// both ends overflow equally.
void OTControl::paintContent(QPainter& p, const QString& symbol, double symbolSize, OTSymbol::Weight weight,
                             const QFont& font, const QColor& ink, double gap) const {
    const QString title = text();
    const double total = contentWidth(symbol, symbolSize, font, title, gap);
    double x = (width() - total) / 2;
    if (OTSymbol::has(symbol)) {
        const QRectF box(x, (height() - symbolSize) / 2, symbolSize, symbolSize);
        OTSymbol::paint(p, symbol, OTMirror::rect(this, box), weight, ink);
        x += symbolSize + (title.isEmpty() ? 0 : gap);
    }
    if (title.isEmpty()) return;
    p.setFont(font);
    p.setPen(ink);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(title);
    // The box has 1 px to spare on either side of the measured text. The text is centred in it, so
    // the extra room does not move it.
    const QRectF shown = OTMirror::rect(this, QRectF(x - 1, 0, textWidth + 2, height()));
    p.drawText(shown, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, title);
}

// --- OTButton ---

OTButton::Metrics OTButton::metrics(Size size) {
    // The values follow the field order of Metrics: height, padding, radius, symbol size, font.
    switch (size) {
    case Size::small: return {26, 10, 7, 13, OTType::system(12, QFont::DemiBold)};
    case Size::regular: return {32, 14, 8, 13, OTType::button()};
    case Size::large: return {40, 18, 10, 14, OTType::buttonLarge()};
    }
    // Reached only by a value outside the enumerators, which gets the regular size.
    return {32, 14, 8, 13, OTType::button()};
}

OTButton::OTButton(const QString& title, Kind kind, Size size, const QString& symbol, QWidget* parent)
    : OTControl(0.97, false, false, parent), kind_(kind), size_(size), symbol_(symbol) {
    // Only the height is fixed; the width comes from sizeHint, so a layout may still stretch the
    // button.
    setFixedHeight(static_cast<int>(metrics(size).height));
    setTitle(title);
}

// The metrics depend on the size and not on the kind, so a repaint is enough and the layout is
// left alone.
void OTButton::setKind(Kind kind) {
    kind_ = kind;
    update();
}

void OTButton::setTitle(const QString& title) {
    setText(title);
    updateGeometry();
    update();
}

QColor OTButton::ink() const {
    switch (kind_) {
    case Kind::primary: return OT::onAccent().in(this);
    case Kind::secondary: return OT::text().in(this);
    case Kind::quiet: return (hovering_ ? OT::text() : OT::text2()).in(this);
    case Kind::danger: return OT::danger().in(this);
    }
    return {};
}

QColor OTButton::background() const {
    switch (kind_) {
    case Kind::primary: return (hovering_ ? OT::accentHover() : OT::accent()).in(this);
    case Kind::secondary: return (hovering_ ? OT::press() : OT::fill()).in(this);
    case Kind::quiet: return hovering_ ? OT::hover().in(this) : QColor(Qt::transparent);
    case Kind::danger: {
        if (!hovering_) return QColor(Qt::transparent);
        QColor c = OT::danger().in(this);
        // Hovering tints the button with its own ink colour at 12 percent, so the title in full
        // strength stays readable on it.
        c.setAlphaF(0.12f);
        return c;
    }
    }
    return {};
}

// Rounds up so that the title is not squeezed by a fraction of a pixel: at regular size a title of
// 50.3 px with no symbol needs 78.3 with its padding and gets 79. The gap of 6 must match the one
// in paintEvent.
QSize OTButton::sizeHint() const {
    const Metrics m = metrics(size_);
    const double natural = contentWidth(symbol_, m.symbolSize, m.font, text(), 6);
    return QSize(static_cast<int>(std::ceil(natural + 2 * m.padding)), static_cast<int>(m.height));
}

void OTButton::paintEvent(QPaintEvent*) {
    const Metrics m = metrics(size_);
    QPainter p(this);
    begin(p, true);
    p.fillPath(OTKit::rounded(QRectF(rect()), m.radius), background());
    paintContent(p, symbol_, m.symbolSize, OTSymbol::Weight::semibold, m.font, ink(), 6);
    paintFocus(p, m.radius);
}

// --- OTIconButton ---

OTIconButton::OTIconButton(const QString& symbol, const QString& label, double diameter, QWidget* parent)
    : OTControl(0.94, false, false, parent), symbol_(symbol), diameter_(diameter), tint_(OT::text2()) {
    // Qt ignores setChecked on a button that is not checkable, so setLit depends on this.
    setCheckable(true);
    // The label is not painted, so the tooltip and the accessible name are where people meet it.
    setToolTip(label);
    setAccessibleName(label);
    const int side = static_cast<int>(std::lround(diameter));
    setFixedSize(side, side);
}

// A diameter of 28 gives 15.12 and so 15; 32 gives 17.28 and so 17. Whole sizes keep the symbol's
// box on a steady scale.
double OTIconButton::symbolSize() const { return static_cast<double>(std::lround(0.54 * diameter_)); }

void OTIconButton::setTint(const OT::Pair& tint) {
    tint_ = tint;
    update();
}

// setChecked emits toggled but not clicked, so an owner can call this from its clicked handler
// without setting it off again.
void OTIconButton::setLit(bool lit) {
    setChecked(lit);
    update();
}

// Lit wins over hover, and hover over the tint, so the tint shows only on an unlit button at rest.
QColor OTIconButton::ink() const {
    if (isLit()) return OT::accentText().in(this);
    if (hovering_) return OT::text().in(this);
    return tint_.in(this);
}

QColor OTIconButton::background() const {
    if (isLit()) return OT::accentSoft().in(this);
    if (hovering_) return OT::hover().in(this);
    return Qt::transparent;
}

QSize OTIconButton::sizeHint() const {
    const int side = static_cast<int>(std::lround(diameter_));
    return QSize(side, side);
}

void OTIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    begin(p, true);
    p.fillPath(OTKit::rounded(QRectF(rect()), radius()), background());
    const double s = symbolSize();
    // A centred box lies in the same place in either reading direction, so it is not mirrored.
    OTSymbol::paint(p, symbol_, QRectF((width() - s) / 2, (height() - s) / 2, s, s), OTSymbol::Weight::regular, ink());
    paintFocus(p, radius());
}

// --- OTChip ---

namespace {
// Shared by sizeHint and paintEvent, so the width asked for fits what is drawn.
constexpr double chipSymbol = 11;
constexpr double chipGap = 4;
}  // namespace

OTChip::OTChip(const QString& title, const QString& symbol, QWidget* parent)
    : OTControl(0.96, true, true, parent), symbol_(symbol) {
    OTAccess::setRole(this, QAccessible::CheckBox);  // before anything asks for its interface
    setText(title);
    setCheckable(true);
    setFixedHeight(26);
}

void OTChip::setOn(bool on) {
    setChecked(on);
    update();
}

QColor OTChip::ink() const {
    if (isOn()) return OT::accentText().in(this);
    if (hovering_) return OT::text().in(this);
    return OT::text2().in(this);
}

QColor OTChip::background() const {
    if (isOn()) return OT::accentSoft().in(this);
    if (hovering_) return OT::hover().in(this);
    return OT::fill().in(this);
}

QSize OTChip::sizeHint() const {
    const bool image = OTSymbol::has(symbol_);
    const double natural = contentWidth(symbol_, chipSymbol, OTType::label(), text(), chipGap);
    // The padding for both sides together is 34 with a symbol and 22 without. A title 40 px wide
    // asks for 62 alone, and for 89 with the 11 px symbol and its gap of 4.
    return QSize(static_cast<int>(std::ceil(natural + (image ? 34 : 22))), 26);
}

void OTChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // False leaves a disabled chip at full opacity; it also goes on showing hover, as its
    // constructor asks.
    begin(p, false);
    // The radius is half of the fixed height of 26, which makes the ends full half circles.
    p.fillPath(OTKit::rounded(QRectF(rect()), 13), background());
    paintContent(p, symbol_, chipSymbol, OTSymbol::Weight::semibold, OTType::label(), ink(), chipGap);
    paintFocus(p, 13);
}
