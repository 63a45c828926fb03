#pragma once
// A selectable list row: a leading symbol or image, a title with an optional
// second line of detail, and an optional trailing figure. It washes on hover
// (fading in over 0.12 s, clearing at once), shows a selected state, shrinks
// briefly when pressed, and reports a click through `onClick`, then through
// `clicked` — only when the button is released inside the row. Texts are
// shown as given (no digit conversion); it takes no keyboard focus.

#include "ui/kit/OT.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class OTTextLabel;

class OTRow : public QAbstractButton {
public:
    // `image`, when not null, is shown instead of the symbol (22 px; a
    // symbol or nothing takes 18 px).
    OTRow(const std::optional<QString>& symbol, const QString& title, const std::optional<QString>& detail,
          const std::optional<QString>& trailing, const QImage& image, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    std::function<void()> onClick;

    bool isHovering() const { return hovering_; }
    // What the current state paints with.
    QColor background() const;
    QColor symbolTint() const;

    QWidget* leading() const { return leading_; }
    OTTextLabel* titleLabel() const { return title_; }
    OTTextLabel* detailLabel() const { return detail_; }
    OTTextLabel* trailingLabel() const { return trailing_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paint();
    void placeMargins();
    double washAlpha() const;

    bool selected_ = false;
    bool hovering_ = false;
    double hoverSince_ = 0;
    QWidget* leading_;
    OTTextLabel* title_;
    OTTextLabel* detail_;
    OTTextLabel* trailing_;
    QHBoxLayout* row_;
};
