/*
 * Draws a rounded frame and lets QLineEdit put the text, cursor and selection on top. Focus
 * changes set the editing flag, which decides the border's width and colour. Focus, enabled-state
 * and appearance changes lead to one restyle step that reloads the palette, sets the dimming and
 * asks for a repaint.
 */
#include "ui/kit/OTField.h"

#include "ui/kit/OT.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

OTField::OTField(const QString& placeholder, const QString& text, bool secure, QWidget* parent) : QLineEdit(text, parent) {
    setFrame(false);
    setFont(OTType::body());
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    setTextMargins(textInset, 0, textInset, 0);
    setFixedHeight(fieldHeight);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setPlaceholderText(placeholder);
    setAccessibleDescription(placeholder);
    restyle();
}

QColor OTField::borderColor() const { return editing_ ? OT::accent().in(this) : OT::line2().in(this); }

void OTField::restyle() {
    QPalette p = palette();
    p.setColor(QPalette::Text, OT::text().in(this));
    p.setColor(QPalette::PlaceholderText, OT::text3().in(this));
    // QLineEdit fills its background with this colour after paintEvent has drawn the frame, so
    // anything opaque would hide it.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Highlight, OT::selection().in(this));
    p.setColor(QPalette::HighlightedText, OT::text().in(this));
    setPalette(p);
    // Half opacity while disabled, applied on every restyle so the look
    // follows each change of the enabled state.
    if (isEnabled()) {
        // Setting a null effect also deletes the old one. The check below keeps an effect that is
        // already there, so repeated restyles while disabled do not build a new one.
        setGraphicsEffect(nullptr);
    } else if (!graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }
    update();
}

bool OTField::event(QEvent* event) {
    if (OT::isAppearanceChange(event)) restyle();
    return QLineEdit::event(event);
}

void OTField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) restyle();
}

void OTField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    editing_ = true;
    restyle();
}

void OTField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    editing_ = false;
    restyle();
}

void OTField::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before QLineEdit opens its own: two painters may not be
        // active on one widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = borderWidth();
        p.fillPath(OTKit::rounded(rect(), 8), OT::sunken().in(this));
        p.setPen(QPen(borderColor(), w));
        // The path is inset by half the pen, 0.75 for the focused 1.5 px border and 0.5 otherwise,
        // so the stroke is not clipped at the edge.
        p.drawPath(OTKit::rounded(rect(), 8, w / 2));
    }
    QLineEdit::paintEvent(event);
}
