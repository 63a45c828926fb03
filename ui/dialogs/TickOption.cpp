/*
 * Joins a tick box and a wrapping sentence into one control: a click on the sentence toggles the
 * box, and the box's toggled signal is passed on as this widget's own. The box alone holds the
 * checked state.
 */
#include "ui/dialogs/TickOption.h"

#include "ui/dialogs/FreeUpList.h"
#include "ui/kit/OTType.h"
#include "ui/views/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

TickOption::TickOption(const QString& text, QWidget* parent)
    : QWidget(parent), box_(new TickBox), label_(new InkLabel(text, Ink::text)) {
    label_->setFont(OTType::body());
    label_->setWordWrap(true);
    label_->setPrefersOneLine(true);
    // The label leaves mouse presses alone, so they reach this widget's handlers.
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The box in the middle of the sentence's first line, however tall the
    // script's line is (Arabic comes from a taller face).
    auto* boxColumn = new QVBoxLayout;
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(0);
    aboveBox_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    boxColumn->addItem(aboveBox_);
    boxColumn->addWidget(box_);
    boxColumn->addStretch(1);
    row->addLayout(boxColumn);
    row->addWidget(label_, 1);
    box_->setAccessibleName(text);
    placeBox();
    setCursor(Qt::PointingHandCursor);
    connect(box_, &TickBox::toggled, this, &TickOption::toggled);
}

QString TickOption::text() const { return label_->text(); }

void TickOption::setText(const QString& text) {
    label_->setText(text);
    box_->setAccessibleName(text);
    placeBox();
}

// Measured at unlimited width, the text does not wrap and gives the height of one line. A line of
// 24 puts (24 - 16) / 2 = 4 above the box; a line shorter than the box puts 0. A changed spacer
// takes effect only once the layout is invalidated.
void TickOption::placeBox() {
    const int firstLine = UI::laidOutHeight(*label_, QWIDGETSIZE_MAX);
    aboveBox_->changeSize(0, std::max(0, (firstLine - box_->sizeHint().height()) / 2), QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (layout()) layout()->invalidate();
}

bool TickOption::isChecked() const { return box_->isChecked(); }
// A real change emits toggled just as a click does; setting the same state emits nothing.
void TickOption::setChecked(bool on) { box_->setChecked(on); }

void TickOption::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) label_->setInk(isEnabled() ? Ink::text : Ink::text3);
    QWidget::changeEvent(event);
}

// Taken, so the release that ticks comes here too.
void TickOption::mousePressEvent(QMouseEvent* event) { event->setAccepted(isEnabled() && event->button() == Qt::LeftButton); }

// Letting go outside the widget cancels the click. A press on the box itself is handled there, so
// it does not toggle twice.
void TickOption::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) box_->toggle();
    QWidget::mouseReleaseEvent(event);
}
