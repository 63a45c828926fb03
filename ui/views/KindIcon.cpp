/*
 * Shows a project kind as a symbol on a bordered tile, with the kind's label as tooltip and
 * accessible name; setKind can be called again to reuse the tile.
 */
#include "ui/views/KindIcon.h"

#include "ui/kit/OT.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

KindIcon::KindIcon(ProjectKind kind, int size, std::optional<std::string> symbol, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    radius_ = size >= 34 ? OTRadius::control + 1 : OTRadius::tiny + 1;
    symbolSize_ = size >= 34 ? 17 : 14;
    setKind(kind, std::move(symbol));
}

void KindIcon::setKind(ProjectKind kind, std::optional<std::string> symbol) {
    QString name = qs(symbol ? *symbol : std::string(kind.symbol()));
    name.replace(u".fill"_s, QString());
    // The name without ".fill" is preferred; where the symbol set lacks it, the name goes back to
    // the one given, so a symbol with only a filled form still shows.
    if (!OTSymbol::has(name)) name = qs(symbol ? *symbol : std::string(kind.symbol()));
    // Compared before symbol_ is overwritten, so the same symbol again asks for no repaint.
    if (name != symbol_) update();
    symbol_ = name;
    setToolTip(qs(kind.label()));
    setAccessibleName(qs(kind.label()));
}

void KindIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush(OT::sunken().in(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    const QRectF box((width() - symbolSize_) / 2, (height() - symbolSize_) / 2, symbolSize_, symbolSize_);
    OTSymbol::paint(p, symbol_, box, OTSymbol::Weight::regular, OT::text2().in(this));
}
