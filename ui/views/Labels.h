#pragma once
// The app's labels: text in a palette role that follows the look, measured as
// the text engine lays it out, and one line that ends in "…" with its whole
// text in a tooltip.

#include "ui/kit/OTWindow.h"
#include "ui/views/rules/Ink.h"

#include <QLabel>
#include <QString>

// A label whose colour is a palette role, re-resolved on every look change.
class InkLabel : public QLabel {
    Q_OBJECT
public:
    InkLabel(const QString& text, Ink ink, QWidget* parent = nullptr);
    void setInk(Ink ink);
    Ink ink() const { return ink_; }
    int heightForWidth(int width) const override;
    // Asks for the width of its text on one line, and wraps only when its
    // row has less room than that (by default a wrapping label asks for a
    // squarer shape, so a short line breaks with room to spare beside it).
    void setPrefersOneLine(bool prefers);
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyInk();
    Ink ink_;
    bool prefersOneLine_ = false;
    OTLabelHeights heights_;
};

// One line that ends in "…" when it has less room than its text, with the
// whole text in its tooltip; it never asks for more width than it gets.
class ElidedLabel : public InkLabel {
    Q_OBJECT
public:
    ElidedLabel(Ink ink, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    QString full_;
    mutable int lineHeight_ = -1;  // its line's height as drawn; -1 until measured
};

namespace UI {
// The height of a plain-text label's wrapped lines at `width`, as the text
// engine lays them out: a line in Arabic is drawn in a fallback font taller
// than the label's own, which QLabel's height-for-width does not count.
int laidOutHeight(const QLabel& label, int width);
}  // namespace UI
