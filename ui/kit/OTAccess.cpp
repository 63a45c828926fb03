/*
 * Routes spoken announcements to a hook when one is set, and otherwise to the screen reader
 * through a widget's accessible description. It also gives marked widgets their own accessible
 * interface: setRole stores the role as a property, and the factory reads that property when Qt
 * asks for an interface. The hook is a single process-wide slot, shared by announce and Recorder.
 */
#include "ui/kit/OTAccess.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QStringList>
#include <QWidget>

namespace OTAccess {

namespace {

Hook hook;

void toScreenReader(const QString& text, QWidget* from) {
    QWidget* target = from ? from : QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    // Without a widget to speak for, or with no assistive client active, the text is dropped.
    if (!target || !QAccessible::isActive()) return;
    // The description is set before the event, because a reader answers the event by asking for
    // it.
    target->setAccessibleDescription(text);
    QAccessibleEvent event(target, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

constexpr const char* roleProperty = "otRole";

class KitAccessible : public QAccessibleWidget {
public:
    KitAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {
        if (qobject_cast<QAbstractButton*>(w)) addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* b = qobject_cast<QAbstractButton*>(widget()); b && b->isCheckable()) {
            s.checkable = true;
            s.checked = b->isChecked();
        }
        return s;
    }
    QString text(QAccessible::Text t) const override {
        QString out = QAccessibleWidget::text(t);
        // A name set on the widget wins; the button's own caption is only the fallback.
        if (t == QAccessible::Name && out.isEmpty()) {
            if (auto* b = qobject_cast<QAbstractButton*>(widget())) out = b->text().trimmed();
        }
        return out;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton*>(widget()) && widget()->isEnabled()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // click() acts as a mouse click would: it toggles a checkable button, emits clicked,
            // and does nothing when the button is disabled.
            if (auto* b = qobject_cast<QAbstractButton*>(widget())) b->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* kitFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    const QVariant role = w->property(roleProperty);
    // Null leaves widgets never given a role to Qt's other factories.
    if (!role.isValid()) return nullptr;
    return new KitAccessible(w, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void setRole(QWidget* widget, QAccessible::Role role) {
    // The static initialiser installs the factory once, on the first call. The interface takes its
    // role when it is created, so set the role before the widget is first queried.
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(roleProperty, static_cast<int>(role));
}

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
    // The hook captures this recorder, so the destructor must clear it. It resets to the default,
    // not to an earlier hook, so recorders should not overlap in time.
    setAnnounceHook([this](const QString& text) { texts_ << text; });
}

Recorder::~Recorder() { setAnnounceHook({}); }

}  // namespace OTAccess
