#include "ui/views/Treemap.h"

#include "language/L.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace OTData {
const OT::Pair& d1() { static const OT::Pair p = OT::either(OT::rgb(0x4F5BFF), OT::rgb(0x5B67FF)); return p; }
const OT::Pair& d2() { static const OT::Pair p = OT::either(OT::rgb(0xB8741A), OT::rgb(0xC27F28)); return p; }
const OT::Pair& d3() { static const OT::Pair p = OT::either(OT::rgb(0x0E8FA3), OT::rgb(0x2A9DAE)); return p; }
const OT::Pair& d4() { static const OT::Pair p = OT::either(OT::rgb(0x7462E8), OT::rgb(0x8B7CF6)); return p; }
const OT::Pair& d5() { static const OT::Pair p = OT::either(OT::rgb(0x1F8F5F), OT::rgb(0x2FA371)); return p; }
const OT::Pair& grey() { static const OT::Pair p = OT::either(OT::rgb(0xB9BDC6), OT::rgb(0x4A4E58)); return p; }
}  // namespace OTData

namespace {

TreemapLayout::Rgb rgb(const QColor& c) { return {c.redF(), c.greenF(), c.blueF()}; }
QColor colour(TreemapLayout::Rgb c) { return QColor::fromRgbF(float(c.r), float(c.g), float(c.b)); }

double easeOut(double t) {
    // The rise's timing curve through (0.2, 0.8), (0.2, 1.0), solved for y at x = t.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 24; ++i) {
        s = (lo + hi) / 2;
        const double x = 3 * (1 - s) * (1 - s) * s * 0.2 + 3 * (1 - s) * s * s * 0.2 + s * s * s;
        (x < t ? lo : hi) = s;
    }
    return 3 * (1 - s) * (1 - s) * s * 0.8 + 3 * (1 - s) * s * s * 1.0 + s * s * s;
}

QFont secondFont() { return OTType::number(11, QFont::Normal); }

QTextOption labelOption(bool rtl) {
    // Leading: an alignment to the right is read in the text's direction,
    // so in Arabic it put the label at the tile's left.
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

// A label's lines as the painter lays them out in a box `width` wide: their
// height, and the widest (wider than the box when a word does not fit).
struct Lines {
    double height = 0;
    double widest = 0;
};

Lines laidOut(const QString& text, const QFont& font, double width, bool rtl) {
    QTextLayout layout(text, font);
    layout.setTextOption(labelOption(rtl));
    Lines lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        lines.height += line.height();
        lines.widest = std::max(lines.widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

Treemap::Treemap(QWidget* parent) : QWidget(parent) {
    // Made at no size: a show before the first layout waits for a real one.
    resize(0, 0);
    setMouseTracking(true);
    setAccessibleName(qs(TreemapLayout::accessibility({})));
}

bool Treemap::playing() const { return startedAt_ >= 0 && OTMotion::now() - startedAt_ < 0.06 * static_cast<double>(items_.size()) + 1.35; }

void Treemap::show(const std::vector<TreemapLayout::Item>& items, bool animated) {
    const bool same = items == items_;
    items_ = items;
    setAccessibleName(qs(TreemapLayout::accessibility(items_)));
    if (same) return;
    const bool animate = TreemapLayout::entrance(animated, items_.empty(), played_);
    if (width() > 20 && height() > 20) {
        rebuild(animate);
    } else {
        pending_ = pending_ || animate;
    }
}

void Treemap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild(pending_);
    pending_ = false;
}

bool Treemap::event(QEvent* event) {
    if (OT::isAppearanceChange(event)) update();
    return QWidget::event(event);
}

void Treemap::rebuild(bool animated) {
    tiles_.clear();
    hovered_.reset();
    startedAt_ = -1;
    if (!(width() > 20 && height() > 20) || items_.empty()) {
        update();
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const auto rects = TreemapLayout::place(items_, {0, 0, static_cast<double>(width()), static_cast<double>(height())}, rtl);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto tile = TreemapLayout::tile(rects[i]);
        if (!tile) {
            tiles_.push_back({items_[i], QRectF(), false});
            continue;
        }
        Tile t{items_[i], QRectF(tile->x, tile->y, tile->w, tile->h), false};
        // Measured as painted: each line in its own font (the size line is
        // drawn in the figures' font, not the name's) and direction.
        const double available = t.rect.width() - 20;
        t.name = qs(L::digits(items_[i].name));
        Lines name = laidOut(t.name, OTType::label(), available, rtl);
        // A one-word name wider than its tile (the biggest tile is often a
        // tall narrow one) is cut rather than left out, while enough of it
        // stays to be recognised; the whole name is in the hover sentence.
        if (name.widest > available) {
            const QString cut = QFontMetricsF(OTType::label()).elidedText(t.name, Qt::ElideRight, available);
            if (cut.size() >= 4) {
                // A Latin name in an Arabic window keeps its "…" at its own
                // end, not on the far side of the line.
                t.name = t.name.isRightToLeft() ? cut : cut + QChar(0x200E);
                name = laidOut(t.name, OTType::label(), available, rtl);
            }
        }
        const Lines second = laidOut(qs(TreemapLayout::secondLine(items_[i])), secondFont(), available, rtl);
        t.nameHeight = name.height;
        t.label = TreemapLayout::labelFits(t.rect.width(), t.rect.height(), name.height + second.height,
                                           std::max(name.widest, second.widest));
        // Too short for both lines, a tile shows its name alone (the sizes
        // are in its tooltip and the hover sentence).
        if (!t.label && TreemapLayout::labelFits(t.rect.width(), t.rect.height(), name.height, name.widest)) t.label = t.nameOnly = true;
        tiles_.push_back(t);
    }
    if (animated && !OTMotion::isStill()) {
        startedAt_ = OTMotion::now();
        auto* frames = new QTimer(this);
        frames->setInterval(16);
        connect(frames, &QTimer::timeout, this, [this, frames] {
            update();
            if (!playing()) frames->deleteLater();
        });
        frames->start();
    }
    update();
}

void Treemap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (tiles_.empty()) return;
    const double now = OTMotion::now();
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        if (!tiles_[i].rect.isEmpty()) paintTile(p, tiles_[i], static_cast<int>(i), now);
    }
}

namespace {

// Diagonal stripes rising to the right, 12 px apart across and 6 px wide, in a
// square that tiles seamlessly (its side is the stripes' horizontal period).
const QImage& stripeTile() {
    static const QImage tile = [] {
        const int side = static_cast<int>(std::lround(TreemapLayout::stripeStep));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, static_cast<int>(std::lround(TreemapLayout::stripeLight * 255))), 6));
        for (int k = 0; k <= 2 * side; k += side) p.drawLine(QPointF(k + 2 * side, -2 * side), QPointF(k - 2 * side, 2 * side));
        return image;
    }();
    return tile;
}

}  // namespace

void Treemap::paintTile(QPainter& p, const Tile& tile, int index, double now) {
    double scale = 1, opacity = 1, rise = 1;
    if (startedAt_ >= 0) {
        const double t0 = startedAt_ + 0.06 * index;
        const double grow = std::clamp((now - t0) / 0.5, 0.0, 1.0);
        opacity = grow;
        scale = 0.6 + 0.4 * (1 - std::pow(1 - grow, 3));
        rise = easeOut(std::clamp((now - t0 - 0.35) / 1.0, 0.0, 1.0));
    }
    if (hovered_ && *hovered_ != index) opacity *= 0.55;
    p.save();
    p.setOpacity(opacity);
    const QPointF centre = tile.rect.center();
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    QPainterPath outline;
    outline.addRoundedRect(tile.rect, 8, 8);
    // The soft shadow under each tile.
    p.fillPath(outline.translated(0, 2), QColor(0, 0, 0, 26));
    p.setClipPath(outline);
    const QColor grey = OTData::grey().in(this);
    QLinearGradient base(tile.rect.topLeft(), tile.rect.bottomLeft());
    base.setColorAt(0, colour(TreemapLayout::keptTop(rgb(grey))));
    base.setColorAt(1, grey);
    p.fillRect(tile.rect, base);
    const double h = tile.rect.height() * TreemapLayout::freeShare(tile.item) * rise;
    if (h > 0) {
        const QRectF free(tile.rect.left(), tile.rect.bottom() - h, tile.rect.width(), h);
        const auto d1 = rgb(OTData::d1().in(this));
        QLinearGradient wash(free.topLeft(), free.bottomLeft());
        wash.setColorAt(0, colour(TreemapLayout::washTop(d1)));
        wash.setColorAt(1, colour(TreemapLayout::washBottom(d1)));
        p.fillRect(free, wash);
        // One tile of the stripes, drawn once and laid like wallpaper: stroking
        // each stripe through the rounded clip made the map the slowest thing
        // the window paints.
        QBrush stripes(stripeTile());
        stripes.setTransform(QTransform::fromTranslate(free.left(), free.top()));
        p.fillRect(free, stripes);
    }
    if (tile.label) {
        const QRectF box(tile.rect.left() + 10, tile.rect.top() + 8, tile.rect.width() - 20, tile.rect.height() - 16);
        const QTextOption option = labelOption(layoutDirection() == Qt::RightToLeft);
        // White or dark, by what lies under the label: a tile all kept (after
        // freeing) is grey, on which white would not read.
        const QColor on = colour(TreemapLayout::labelInk(TreemapLayout::underLabel(
            tile.item, tile.rect.height(), 8, rgb(OTData::d1().in(this)), rgb(OTData::grey().in(this)))));
        const bool light = on.lightnessF() > 0.5;
        auto drawShadowed = [&](const QRectF& r, const QString& text, const QFont& font, QColor colour) {
            p.setFont(font);
            if (light) {
                p.setPen(QColor(0, 0, 0, 90));
                p.drawText(r.translated(0, 1), text, option);
            }
            p.setPen(colour);
            p.drawText(r, text, option);
        };
        drawShadowed(QRectF(box.left(), box.top(), box.width(), tile.nameHeight), tile.name, OTType::label(), on);
        if (!tile.nameOnly)
            drawShadowed(QRectF(box.left(), box.top() + tile.nameHeight, box.width(), box.height() - tile.nameHeight),
                         qs(TreemapLayout::secondLine(tile.item)), secondFont(), on);
    }
    p.restore();
}

void Treemap::hover(std::optional<int> index) {
    if (index == hovered_) return;
    hovered_ = index;
    update();
    if (onHover) onHover(index ? std::optional<std::string>(TreemapLayout::sentence(tiles_[static_cast<std::size_t>(*index)].item)) : std::nullopt);
}

void Treemap::mouseMoveEvent(QMouseEvent* event) {
    std::vector<Geometry::Rect> rects;
    for (const auto& t : tiles_) rects.push_back({t.rect.x(), t.rect.y(), t.rect.width(), t.rect.height()});
    const QPointF at = event->position();
    const auto hit = TreemapLayout::hit(rects, {at.x(), at.y()});
    hover(hit);
    setToolTip(hit ? qs(TreemapLayout::tooltip(tiles_[static_cast<std::size_t>(*hit)].item)) : QString());
}

void Treemap::leaveEvent(QEvent*) {
    hovered_.reset();
    update();
    if (onHover) onHover(std::nullopt);
}
