/*
 * Colours, measures and shortens the app's text labels. InkLabel writes its role's colour into its
 * palette and measures wrapped plain text through UI::laidOutHeight, with the answers going
 * through heights_. ElidedLabel holds the whole text in full_ and gives QLabel only the part that
 * fits, so setFullText is the way to change it: text set straight on the label is replaced at the
 * next resize.
 */
#include "ui/views/Labels.h"

#include "ui/views/Theme.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

InkLabel::InkLabel(const QString& text, Ink ink, QWidget* parent) : QLabel(text, parent), ink_(ink) { applyInk(); }

void InkLabel::setInk(Ink ink) {
    ink_ = ink;
    applyInk();
}

void InkLabel::applyInk() {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, inkColor(ink_, this));
    setPalette(pal);
}

void InkLabel::setPrefersOneLine(bool prefers) {
    prefersOneLine_ = prefers;
    updateGeometry();
}

QSize InkLabel::sizeHint() const {
    if (!prefersOneLine_ || !wordWrap()) return QLabel::sizeHint();
    const int w = OTOneLineWidth(*this);
    return {w, heightForWidth(w)};
}

int InkLabel::heightForWidth(int width) const {
    return heights_.at(*this, width, [this](int w) {
        const int asked = QLabel::heightForWidth(w);
        const bool plain = textFormat() == Qt::PlainText ||
                           (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
        // QTextLayout would count markup as letters, so rich text, pictures, empty and unwrapped
        // labels keep QLabel's own answer.
        if (!wordWrap() || !plain || text().isEmpty() || !pixmap().isNull()) return asked;
        return std::max(asked, UI::laidOutHeight(*this, w));
    });
}

void InkLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) applyInk();
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange) heights_.clear();
    QLabel::changeEvent(event);
}

bool InkLabel::event(QEvent* event) {
    if (OT::isAppearanceChange(event)) applyInk();
    return QLabel::event(event);
}

ElidedLabel::ElidedLabel(Ink ink, QWidget* parent) : InkLabel(QString(), ink, parent) {
    setWordWrap(false);
    // Ignored lets a layout give the label any width whatever its hint says; elide then fits the
    // text to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    // While the line is unmeasured, as after a font change, the same text goes through again and
    // is elided anew.
    if (text == full_ && lineHeight_ >= 0) return;
    full_ = text;
    lineHeight_ = -1;
    setAccessibleName(text);
    elide();
}

// As tall as its line is drawn: Arabic letters come from a fallback font
// taller than the label's own, and a line measured by the label's font
// alone lost their tops.
QSize ElidedLabel::sizeHint() const {
    const QSize asked = QLabel::sizeHint();
    // At QWIDGETSIZE_MAX the text has no need to wrap, so this is the height of one line.
    if (lineHeight_ < 0) lineHeight_ = UI::laidOutHeight(*this, QWIDGETSIZE_MAX);
    return {asked.width(), std::max(asked.height(), lineHeight_)};
}

void ElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) lineHeight_ = -1;
    InkLabel::changeEvent(event);
}

QSize ElidedLabel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    InkLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
    setText(shown);
    setToolTip(shown == full_ ? QString() : full_);
}

namespace UI {

int laidOutHeight(const QLabel& label, int width) {
    const QMargins margins = label.contentsMargins();
    const int inner = width - margins.left() - margins.right() - 2 * label.margin();
    // Margins can take up the whole width; in InkLabel::heightForWidth the larger value then falls
    // back on QLabel's figure.
    if (inner <= 0) return 0;
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(label.layoutDirection());
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    // createLine gives an invalid line once the text is used up. Heights are added line by line,
    // as one with fallback letters can be taller than its neighbours.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(inner);
        height += line.height();
    }
    layout.endLayout();
    return static_cast<int>(std::ceil(height)) + margins.top() + margins.bottom() + 2 * label.margin();
}

}  // namespace UI
