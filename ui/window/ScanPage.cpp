#include "ui/window/ScanPage.h"

#include "language/L.h"
#include "ui/kit/OTType.h"

#include <QPainter>
#include <QVBoxLayout>

ScanPage::ScanPage(QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->addStretch(1);
    col->addSpacing(300);
    count_ = UI::label("", OTType::title(), Ink::text);
    name_ = UI::label("", OTType::body(), Ink::text3);
    count_->setAlignment(Qt::AlignCenter);
    name_->setAlignment(Qt::AlignCenter);
    col->addWidget(count_);
    col->addWidget(name_);
    col->addStretch(1);
}

void ScanPage::show(const std::string& count, const std::string& name, double fraction) {
    count_->setText(qs(L::digits(count)));
    name_->setText(qs(name));
    fraction_ = fraction;
    update();
}

void ScanPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = 200;
    const QRectF ring((width() - side) / 2, height() / 2.0 - side - 10, side, side);
    p.setPen(QPen(OT::line().in(this), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    p.setPen(QPen(OT::accent().in(this), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(ring, 90 * 16, -static_cast<int>(360 * 16 * std::clamp(fraction_, 0.0, 1.0)));
}
