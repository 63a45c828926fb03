#pragma once
// The kit's plain surfaces. Each paints itself from the palette in
// paintEvent, so it follows its look without being told; all of them paint
// their motion layer (OTMotion::paint) first.

#include "ui/kit/OT.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

// A rounded panel: an opaque `raised` fill with a one-pixel `line` rim
// (no rim when square). `inside` is kept for callers; it changes nothing.
class OTGlassView : public QWidget {
public:
    explicit OTGlassView(double radius = 14, bool inside = false, QWidget* parent = nullptr);
    double radius() const { return radius_; }
    bool inside() const { return inside_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    bool inside_;
};

// A rounded card whose fill and rim follow its tone. No shadow in any tone.
class OTCard : public QWidget {
public:
    enum class Tone { panel, raised, sunken, glass };
    explicit OTCard(double radius = 14, QWidget* parent = nullptr);
    double radius() const { return radius_; }
    // Read when painting, so a subclass may answer its own.
    virtual Tone tone() const { return tone_; }
    void setTone(Tone tone);
    // The fill and rim a tone paints with, under a look.
    static QColor fillOf(Tone tone, bool dark);
    static QColor rimOf(Tone tone, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    Tone tone_ = Tone::panel;
};

// A flat colour patch with a corner radius and an optional one-pixel border.
class OTTintedView : public QWidget {
public:
    OTTintedView(const OT::Pair& color, double radius, std::optional<OT::Pair> border, QWidget* parent = nullptr);
    const OT::Pair& color() const { return color_; }
    void setColor(const OT::Pair& color);
    const std::optional<OT::Pair>& border() const { return border_; }
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OT::Pair color_;
    double radius_;
    std::optional<OT::Pair> border_;
};

// A one-off drawing: the closure paints the whole view, under the view's
// look (OT::Pair::now() resolves to it), every time the view paints —
// after creation, after `setPaint`, after `repaint()` and after a look change.
class OTPaintedView : public QWidget {
public:
    using Paint = std::function<void(QPainter& painter, const QRectF& bounds)>;
    explicit OTPaintedView(Paint paint, QWidget* parent = nullptr);
    void setPaint(Paint paint);
    void repaint() { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint paint_;
};

// Three `line2` dots of the view's height, centred at its quarter marks,
// resting on its bottom edge.
class OTDots : public QWidget {
public:
    explicit OTDots(QWidget* parent = nullptr);
    // The dots' circles for a size (tests and painting share it).
    static std::vector<QRectF> circles(const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A vertical stack whose content starts at its top edge (the settings page
// inside a scroll area). Qt's y axis already grows downwards.
class OTFlippedStack : public QWidget {
public:
    explicit OTFlippedStack(QWidget* parent = nullptr);
    bool isFlipped() const { return true; }
    QVBoxLayout* stack() const { return stack_; }

private:
    QVBoxLayout* stack_;
};

namespace OTKit {
// Marks a widget as painting its own motion layer and its own background.
void adopt(QWidget* widget);
// The rounded rectangle a surface paints, inset so a 1-px rim stays crisp.
QPainterPath rounded(const QRectF& bounds, double radius, double inset = 0);

// A rounded shape of `size` in `color`, blurred as a shadow of `blur` px
// spreads; the shape sits `softPadding(blur)` px in from the image's edges.
QImage softShadow(const QSizeF& size, double radius, double blur, const QColor& color);
int softPadding(double blur);

// Paints the floating shadow a widget's motion layer asks for (`OTMotion::floatUp`)
// beneath it, in its parent, following it as it moves; a surface's shadow
// has the surface's corners. Nothing for a window: the desktop draws those.
void castShadow(QWidget* widget);
// The shadow painted for a widget, if any (tests).
QWidget* shadowOf(const QWidget* widget);
}  // namespace OTKit
