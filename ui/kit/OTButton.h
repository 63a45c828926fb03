#pragma once
// The kit's push controls. They never change their own state on a click:
// `clicked` goes to the owner, which sets `kind`, `setLit` or `setOn`.
// Each paints its background, symbol and title itself, follows its look,
// tracks hover, and shrinks slightly while pressed.

#include "ui/kit/OT.h"
#include "ui/kit/OTSymbol.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

// Hover and press shared by the three controls.
class OTControl : public QAbstractButton {
public:
    bool isHovering() const { return hovering_; }

protected:
    OTControl(double pressScale, bool hoverWhileDisabled, bool pressWhileDisabled, QWidget* parent);
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The owner decides the checked state: a click never toggles it.
    void nextCheckState() override {}
    // Starts painting: the motion layer, and alpha 0.4 when disabled (if the control has a disabled look).
    void begin(QPainter& painter, bool dimWhenDisabled) const;
    // The keyboard focus ring, inside the bounds.
    void paintFocus(QPainter& painter, double radius) const;
    // Symbol then title, centred, mirrored for right-to-left.
    void paintContent(QPainter& painter, const QString& symbol, double symbolSize, OTSymbol::Weight weight,
                      const QFont& font, const QColor& ink, double gap) const;
    static double contentWidth(const QString& symbol, double symbolSize, const QFont& font, const QString& title,
                               double gap);

    bool hovering_ = false;

private:
    double pressScale_;
    bool hoverWhileDisabled_;
    bool pressWhileDisabled_;
    bool keyboardFocus_ = false;
};

class OTButton : public OTControl {
public:
    enum class Kind { primary, secondary, quiet, danger };
    enum class Size { small, regular, large };
    struct Metrics {
        double height, padding, radius, symbolSize;
        QFont font;
    };
    static Metrics metrics(Size size);

    explicit OTButton(const QString& title, Kind kind = Kind::secondary, Size size = Size::regular,
                      const QString& symbol = {}, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);
    Size size() const { return size_; }
    const QString& symbol() const { return symbol_; }
    void setTitle(const QString& title);

    // The title and symbol colour, and the background, for the current state.
    QColor ink() const;
    QColor background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    Size size_;
    QString symbol_;
};

class OTIconButton : public OTControl {
public:
    OTIconButton(const QString& symbol, const QString& label, double diameter = 28, QWidget* parent = nullptr);

    double symbolSize() const;  // round(0.54 x diameter), halves away from zero
    double radius() const { return diameter_ >= 32 ? 9 : 7; }
    const OT::Pair& tint() const { return tint_; }
    void setTint(const OT::Pair& tint);
    bool isLit() const { return isChecked(); }
    void setLit(bool lit);

    QColor ink() const;
    QColor background() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double diameter_;
    OT::Pair tint_;
};

class OTChip : public OTControl {
public:
    explicit OTChip(const QString& title, const QString& symbol = {}, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on);

    QColor ink() const;
    QColor background() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};
