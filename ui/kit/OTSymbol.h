#pragma once
// The kit's symbols, named as the design names them ("trash", "lock.shield",
// "checkmark.circle.fill", ...): our own line drawings compiled into the
// library. An unknown name gives a null image, never a placeholder, since
// some screens decide by a symbol's absence. The weight sets the stroke
// width; the tint colours every mark, and white parts of a drawing are cut
// out so a filled symbol shows what lies behind its inner glyph.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstddef>

class QPainter;

namespace OTSymbol {

enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

bool has(const QString& name);
QStringList names();

// A square image of `size` logical pixels at the given device pixel ratio;
// null when the name is unknown. The label becomes the image's "Description" text.
QImage image(const QString& name, double size = 15, Weight weight = Weight::regular,
             const QColor& tint = QColor(0, 0, 0), const QString& label = {}, double devicePixelRatio = 1);

// Paints the symbol into `box` (centred, square); false when the name is unknown.
bool paint(QPainter& painter, const QString& name, const QRectF& box, Weight weight, const QColor& tint);

// The stroke width, on the 24-unit grid, for a weight (regular: 1.8).
double strokeWidth(Weight weight);

// Write symbol names in code as u"trash"_sym, so the symbol test finds every
// name the code asks for and checks that it has a drawing.
namespace literals {
inline QString operator""_sym(const char16_t* text, std::size_t size) {
    return QString(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(size));
}
}  // namespace literals

}  // namespace OTSymbol
