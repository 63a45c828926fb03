/*
 * Stacks a counting number over its caption, to the right of a vertical hairline in left-to-right
 * layouts, and keeps the last value set to decide whether the next change counts up.
 */
#include "ui/views/StatView.h"

#include "language/L.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

StatView::StatView(const std::string& caption, QWidget* parent) : QWidget(parent) {
    number_ = new CountingLabel(OTType::number(15, QFont::DemiBold));
    caption_ = UI::label(caption, OTType::small(), Ink::text3);
    caption_->setPrefersOneLine(true);
    auto* line = UI::hairline(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(OTSpace::l));
    layout->addWidget(line);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(number_);
    col->addWidget(caption_);
    // Numbers of a row line up whatever their captions' heights.
    col->addStretch(1);
    layout->addLayout(col, 1);
    setAccessibleName(caption_->text());
}

void StatView::set(double v, bool animated) {
    // The first value appears without counting, and an equal one leaves the number alone: set(5),
    // set(5), set(8) gives a plain 5, nothing, then an animated 8.
    if (!(value_ && *value_ == v)) number_->set(v, animated && value_.has_value());
    value_ = v;
    setAccessibleName(caption_->text() + u": "_s + qs(L::digits(number_->format(v))));
}
