#pragma once
// The kit's type scale, its fixed metrics and right-to-left helpers.
//
// One point of the design is one pixel (QFont::setPixelSize). The kit's
// "system font" is Noto Sans with Noto Sans Arabic behind it for Arabic
// script, and Noto Sans Mono for code; Debian ships Regular and Bold only, so
// semibold resolves to Bold and medium to Regular. The brand face is not
// shipped on Linux: brandName() and OTBlend::serif() fall back as designed.

#include "ui/kit/OT.h"

#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

class QWidget;

namespace OTType {

// Named fonts.
QFont hero();        // 28 bold
QFont page();        // 22 semibold
QFont title();       // 17 semibold
QFont heading();     // 15 semibold
QFont lede();        // 14 regular
QFont body();        // 13 regular
QFont bodyStrong();  // 13 semibold
QFont label();       // 12 medium
QFont small();       // 11 regular
QFont button();      // 13 semibold
QFont buttonLarge(); // 14 semibold
QFont overline();    // 11 semibold

// The kit's system font at any size and weight.
QFont system(double size, QFont::Weight weight = QFont::Normal);

enum class Display { hero, page, section, card };
double size(Display display);  // 46, 38, 30, 24
std::optional<Display> displayFrom(double size);  // exact sizes only

// Semibold, stepped down: 28 (>= 44), 22 (>= 36), 20 (>= 28), 17 (>= 22), else the size.
QFont display(const QString& text, double size);
// Digits or right-to-left script: the medium system font at 0.82 x size;
// else the brand face (Italiana), else Didot, else the light system font.
QFont brandName(const QString& text, double size = 20);

struct Styled {
    QString text;
    QFont font;
    OT::Pair color;
};
// Upper-cased with 0.9 px letter spacing; right-to-left text unchanged, no spacing.
Styled overlineText(const QString& text, const OT::Pair& color = OT::text3());

QFont mono(double size = 12);  // medium
// Noto Sans draws tabular figures by default, so sizes and counts line up.
QFont number(double size, QFont::Weight weight = QFont::DemiBold);

bool hasDigits(const QString& text);
// Any code point from U+0590 to U+08FF.
bool isRightToLeft(const QString& text);

// Registers the .ttf/.otf files (extension compared lower-cased) of the app's
// "Fonts" resource folder once per process; the first call does the work.
void registerFonts();
// The same, from a given folder (tests); returns the files it registered.
QStringList registerFontsFrom(const QString& folder);
void resetRegistrationForTesting();

// Loads the Noto files and makes them the application's font, so every
// machine shows the same glyphs (tests, the gallery and the app call it).
void pinFonts();

}  // namespace OTType

namespace OTRadius {
inline constexpr double tiny = 6;
inline constexpr double control = 8;
inline constexpr double small = 10;
inline constexpr double card = 14;
inline constexpr double dialog = 18;
inline constexpr double pill(double height) { return height * 0.5; }
}  // namespace OTRadius

namespace OTLayout {
inline constexpr double sidebarWidth = 240;
}

namespace OTSpace {
inline constexpr double xs = 4;
inline constexpr double s = 8;
inline constexpr double m = 12;
inline constexpr double l = 16;
inline constexpr double xl = 24;
inline constexpr double xxl = 32;
}  // namespace OTSpace

// Paint in left-to-right coordinates and mirror here, once, for right-to-left.
namespace OTMirror {
bool isRightToLeft(const QWidget* widget);
QRect rect(const QWidget* widget, const QRect& logical);
QRectF rect(const QWidget* widget, const QRectF& logical);
QRectF rect(bool rightToLeft, double width, const QRectF& logical);
double x(const QWidget* widget, double logicalX);
}  // namespace OTMirror
