#include "ui/kit/OTSymbol.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

// The drawings live in this static library's resources, which the linker
// would drop unless something names them.
static void loadSymbolResources() {
    static const bool loaded = [] {
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    (void)loaded;
}

namespace OTSymbol {

namespace {

const QString folder = u":/ot/symbols/"_s;
constexpr double drawnWidth = 1.8;  // the width the files are written with

QByteArray source(const QString& name) {
    loadSymbolResources();
    if (name.isEmpty() || name.contains(u'/')) return {};
    QFile file(folder + name + u".svg"_s);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Every stroke width scaled by the weight; the inner glyphs of composed
// symbols carry their own (pre-scaled) widths, which scale alike.
QByteArray weighted(const QByteArray& svg, Weight weight) {
    const double factor = strokeWidth(weight) / drawnWidth;
    if (factor == 1.0) return svg;
    static const QRegularExpression width(uR"re(stroke-width="([0-9.]+)")re"_s);
    QString text = QString::fromUtf8(svg);
    QString out;
    qsizetype last = 0;
    for (auto it = width.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += u"stroke-width=\""_s + QString::number(m.captured(1).toDouble() * factor, 'f', 3) + u"\""_s;
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out.toUtf8();
}

// Drawn black on white-for-holes; lightness becomes transparency, then the tint.
void tintInPlace(QImage& image, const QColor& tint) {
    const QRgb t = tint.rgb();
    const int ta = tint.alpha();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(row[x]);
            if (a == 0) continue;
            // Pixels are premultiplied: undo it before reading the lightness.
            const int lum = qGray(qRed(row[x]) * 255 / a, qGreen(row[x]) * 255 / a, qBlue(row[x]) * 255 / a);
            const int alpha = a * (255 - lum) / 255 * ta / 255;
            row[x] = qPremultiply(qRgba(qRed(t), qGreen(t), qBlue(t), alpha));
        }
    }
}

}  // namespace

double strokeWidth(Weight weight) {
    switch (weight) {
    case Weight::ultraLight: return 0.9;
    case Weight::thin: return 1.1;
    case Weight::light: return 1.45;
    case Weight::regular: return 1.8;
    case Weight::medium: return 2.0;
    case Weight::semibold: return 2.2;
    case Weight::bold: return 2.5;
    case Weight::heavy: return 2.8;
    case Weight::black: return 3.1;
    }
    return drawnWidth;
}

bool has(const QString& name) {
    loadSymbolResources();
    return !name.isEmpty() && !name.contains(u'/') && QFile::exists(folder + name + u".svg"_s); }

QStringList names() {
    loadSymbolResources();
    QStringList out;
    for (const QString& file : QDir(folder).entryList({u"*.svg"_s}, QDir::Files, QDir::Name)) {
        out << file.chopped(4);
    }
    return out;
}

QImage image(const QString& name, double size, Weight weight, const QColor& tint, const QString& label,
             double devicePixelRatio) {
    const QByteArray svg = source(name);
    if (svg.isEmpty() || size <= 0) return {};
    QSvgRenderer renderer(weighted(svg, weight));
    if (!renderer.isValid()) return {};
    const int side = std::max(1, static_cast<int>(std::lround(size * devicePixelRatio)));
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, side, side));
    }
    tintInPlace(out, tint);
    out.setDevicePixelRatio(devicePixelRatio);
    if (!label.isEmpty()) out.setText(u"Description"_s, label);
    return out;
}

namespace {

// Painting draws the same few symbols at the same sizes again and again; an
// SVG parse and render per paint made symbols most of a window's paint time.
QImage drawn(const QString& name, double side, Weight weight, const QColor& tint, double dpr) {
    static QMutex lock;
    static QHash<QString, QImage> cache;
    const QString key = name + u'|' + QString::number(side) + u'|' + QString::number(static_cast<int>(weight)) + u'|' +
                        tint.name(QColor::HexArgb) + u'|' + QString::number(dpr);
    QMutexLocker locked(&lock);
    if (const auto found = cache.constFind(key); found != cache.constEnd()) return *found;
    locked.unlock();
    QImage img = image(name, side, weight, tint, {}, dpr);
    locked.relock();
    if (cache.size() >= 512) cache.clear();  // sizes in an animation would grow it without end
    cache.insert(key, img);
    return img;
}

}  // namespace

bool paint(QPainter& painter, const QString& name, const QRectF& box, Weight weight, const QColor& tint) {
    const double side = std::min(box.width(), box.height());
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = drawn(name, side, weight, tint, dpr);
    if (img.isNull()) return false;
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.drawImage(target, img);
    return true;
}

}  // namespace OTSymbol
