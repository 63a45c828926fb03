#pragma once
// The kit's second look for dark blended surfaces: fixed colours (the same
// in both looks), a display serif and a figure font, and the backdrop of
// three drifting coloured pools under a darkening shade.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

namespace OTBlend {

QColor ink();
QColor sheet();
QColor text();
QColor text2();
QColor lede();
QColor lilac();
QColor mint();
QColor amber();
QColor glass();
QColor glassEdge();
QColor glassHover();
QColor hairline();
QColor toolbar();
QColor rail();

inline constexpr double pageSize = 40;
inline constexpr double cardSize = 28;

// Right-to-left text: the semibold system font at 0.8 x size (the serif has
// no Arabic); else the brand serif, else the light system font.
QFont serif(double size, const QString& forText = {});
// Money: monospaced-digit light at 0.82 x; a "1" in it: light at 0.9 x; else serif.
QFont figure(double size, const QString& forText);
// Ends the text with a full stop unless it already ends in . ! ? ؟ or …
QString headline(const QString& text);

}  // namespace OTBlend

class OTBlendBackdrop : public QWidget {
public:
    struct Pool {
        std::uint32_t colour;
        double strength;  // peak alpha
        double x, y;      // centre, fractions of the width and height, y-down
        double w, h;      // size, fractions of the width and height
    };
    static const std::array<Pool, 3>& plan();
    static constexpr double driftDistance = 26;

    explicit OTBlendBackdrop(QWidget* parent = nullptr);
    // Puts a backdrop under every other child of `view`, filling it.
    static OTBlendBackdrop* fill(QWidget* view);

    // When pool i began drifting (kit clock), or a negative number.
    double driftStart(int pool) const { return driftStart_[static_cast<size_t>(pool)]; }
    // Pool i's rectangle at the kit clock's now.
    QRectF poolRect(int pool) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPools();
    void nextFrame();
    std::array<double, 3> driftStart_{-1, -1, -1};
    bool framing_ = false;
};
