/*
 * Draws a small rounded card with a bar and two dotted lines of figures, one for used and one for
 * free space. Both forms of show end in the one taking three numbers, where DiskCardRules turns
 * the byte counts into shares, texts and the accessible name.
 */
#include "ui/views/DiskCard.h"

#include "language/L.h"
#include "ui/kit/OTType.h"
#include "ui/views/DotView.h"
#include "ui/views/Theme.h"
#include "ui/views/rules/StorageFacts.h"

#include <QPainter>
#include <QVBoxLayout>

DiskCard::DiskCard(QWidget* parent) : QWidget(parent) {
    bar_ = new SpaceBar;
    bar_->setFixedHeight(6);
    used_ = UI::label("", OTType::number(11, QFont::Normal), Ink::text2);
    free_ = UI::label("", OTType::number(11, QFont::Normal), Ink::text2);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    col->addWidget(UI::label(L::t("This computer", "هذا الحاسوب"), OTType::label(), Ink::text));
    col->addWidget(bar_);
    col->addWidget(UI::row({new DotView(Ink::text3), used_}, 5));
    col->addWidget(UI::row({new DotView(Ink::accent), free_}, 5));
}

void DiskCard::show(std::optional<std::int64_t> toFree) {
    // StorageFacts is asked again on each call; the card keeps no byte counts of its own.
    const auto disk = StorageFacts::startupDisk();
    show(disk.total, disk.free, toFree);
}

void DiskCard::show(std::int64_t total, std::int64_t free, std::optional<std::int64_t> toFree) {
    const auto shown = DiskCardRules::shown(total, free, toFree);
    bar_->setShares(shown.shares);
    used_->setText(qs(shown.used));
    free_->setText(qs(shown.free));
    setAccessibleName(qs(shown.accessibility));
}

void DiskCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OT::line().in(this), 1));
    p.setBrush(OT::panel().in(this));
    // Half a pixel in on each side centres the one-pixel line on whole pixels, so it is neither
    // blurred nor cut at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), OTRadius::small, OTRadius::small);
}
