/*
 * Builds a one-row notice once, then refills its texts on each show(). The button calls whatever
 * onAction holds when it is clicked.
 */
#include "ui/views/AttentionBar.h"

#include "language/L.h"
#include "ui/kit/OTType.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

AttentionBar::AttentionBar(Ink tone, const QString& symbol, QWidget* parent) : FilledView(OT::panel(), edgeBottom, parent) {
    title_ = UI::label("", OTType::bodyStrong(), Ink::text);
    title_->setWordWrap(false);
    detail_ = new ElidedLabel(Ink::text2);
    detail_->setFont(OTType::small());
    action_ = new QPushButton;
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    connect(action_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a click with no handler set does nothing.
        if (onAction) onAction();
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 10, 8);
    layout->setSpacing(static_cast<int>(OTSpace::s));
    layout->addWidget(UI::symbol(symbol, tone, 15));
    layout->addWidget(title_);
    // The stretch gives spare width to the detail.
    layout->addWidget(detail_, 1);
    layout->addWidget(action_);
    setMinimumHeight(40);
}

// Takes the name of QWidget::show() but only fills in texts: visibility stays with the caller,
// through setVisible().
void AttentionBar::show(const std::string& title, const std::string& detail, const std::string& button) {
    title_->setText(qs(L::digits(title)));
    // A narrow window can cut the title too: its whole text is one hover away.
    title_->setToolTip(title_->text());
    detail_->setFullText(qs(L::digits(detail)));
    action_->setText(qs(button));
    // Read back from the labels, so the digits match those displayed.
    setAccessibleName(title_->text() + u". "_s + detail_->fullText());
}

QString AttentionBar::titleText() const { return title_->text(); }
