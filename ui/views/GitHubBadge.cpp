/*
 * Paints a bordered tile with GitHub's mark centred at half the tile's width and, when ticked, an
 * accent ground and a check in the bottom right corner.
 */
#include "ui/views/GitHubBadge.h"

#include "ui/kit/OT.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

GitHubBadge::GitHubBadge(int size, bool ticked, QWidget* parent) : QWidget(parent), ticked_(ticked) {
    setFixedSize(size, size);
    setAccessibleName(u"GitHub"_s);
}

void GitHubBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = width() >= 56 ? OTRadius::card : OTRadius::small;
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush((ticked_ ? OT::accentSoft() : OT::sunken()).in(this));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    const double mark = width() / 2.0;
    OTSymbol::paint(p, u"github"_s, QRectF((width() - mark) / 2, (height() - mark) / 2, mark, mark), OTSymbol::Weight::regular,
                    (ticked_ ? OT::accentText() : OT::text2()).in(this));
    if (ticked_) {
        // The tick is 26% of the tile but at least 12: a tile of 40 would give 10.4 and gets 12,
        // one of 56 gets 14.56.
        const double tick = std::max(0.26 * width(), 12.0);
        OTSymbol::paint(p, u"checkmark.circle.fill"_s, QRectF(width() - tick, height() - tick, tick, tick), OTSymbol::Weight::regular,
                        OT::ok().in(this));
    }
}
