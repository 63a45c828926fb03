/*
 * Two layout helpers that wrap ready widgets in a margin-free row or stack; the new holder becomes
 * their parent, so the caller is left with one widget to place.
 */
#include "ui/detail/Dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Dialog {

QWidget* buttons(const std::vector<QWidget*>& buttons, QWidget* leading) {
    auto* row = new QWidget;
    row->setObjectName(buttonsID);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (leading) layout->addWidget(leading);
    // The stretch takes the spare width and pushes the buttons to the trailing edge.
    layout->addStretch(1);
    for (auto* button : buttons) layout->addWidget(button);
    return row;
}

QWidget* column(const std::vector<QWidget*>& views, int spacing) {
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto* view : views) layout->addWidget(view);
    return stack;
}

}  // namespace Dialog
