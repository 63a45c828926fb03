#include "ui/kit/OTAccess.h"

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace OTAccess {

namespace {

Hook hook;

void toScreenReader(const QString& text, QWidget* from) {
    QWidget* target = from ? from : QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target || !QAccessible::isActive()) return;
    target->setAccessibleDescription(text);
    QAccessibleEvent event(target, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void announce(const QString& text, QWidget* from) {
    if (text.isEmpty()) return;
    if (hook) {
        hook(text);
        return;
    }
    toScreenReader(text, from);
}

void setAnnounceHook(Hook h) { hook = std::move(h); }

Recorder::Recorder() {
    setAnnounceHook([this](const QString& text) { texts_ << text; });
}

Recorder::~Recorder() { setAnnounceHook({}); }

}  // namespace OTAccess
