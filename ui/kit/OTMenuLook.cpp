/*
 * Builds Qt style sheets from the kit's colours for menus and combo boxes, and keeps each one
 * matched to the light or dark look around it. Both apply functions set the current sheet first,
 * then, on a widget's first call only, hook up what restyles it later. A dynamic property on the
 * widget records that first call, so calling apply again just refreshes the sheet. The
 * application-wide filter calls apply when Qt polishes a menu or combo box.
 */
#include "ui/kit/OTMenuLook.h"

#include "ui/kit/OT.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace {

// An opaque colour is written as #rrggbb. That form has no alpha, so a translucent colour is
// written as rgba() with alpha as a fraction.
QString css(const QColor& c) {
    return c.alpha() == 255 ? c.name() : u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// The look of the window the menu belongs to; a menu of no window (the
// tray's) takes the application's.
bool darkFor(const QWidget* widget) {
    // A menu is a window itself, so window() on it would return the menu. The parent's window is
    // asked instead.
    const QWidget* owner = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
    return OT::isDark(owner);
}

const char* const lookProperty = "otMenuLook";

// Marks the widget so it is set up once, and answers whether it was new.
bool adopt(QWidget* widget) {
    if (widget->property(lookProperty).isValid()) return false;
    widget->setProperty(lookProperty, true);
    return true;
}

// Qt restyles a widget even when it is given the same sheet again, and that can send change events
// back through the filters below. The comparison stops this.
void restyle(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

class Everywhere final : public QObject {
public:
    using QObject::QObject;

protected:
    // As a filter on the application this sees the events of all its objects, so the cheap type
    // test comes first. Returning false lets the widget still receive its own Polish event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) OTMenuLook::apply(menu);
            else if (auto* box = qobject_cast<QComboBox*>(watched)) OTMenuLook::apply(box);
        }
        return false;
    }
};

}  // namespace

namespace OTMenuLook {

QString menuSheet(bool dark) {
    const auto pick = [dark](const OT::Pair& pair) { return css(pair.pick(dark)); };
    return uR"(QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 5px; font-size: 13px; }
QMenu::item { padding: 5px 22px 5px 10px; border-radius: 5px; background-color: transparent; }
QMenu::item:selected { background-color: %4; color: %5; }
QMenu::item:disabled { color: %6; }
QMenu::separator { height: 1px; background-color: %3; margin: 4px 8px; }
QMenu::icon { padding-left: 8px; }
QMenu::right-arrow { width: 8px; height: 8px; })"_s
        .arg(pick(OT::raised()), pick(OT::text()), pick(OT::line2()), pick(OT::accent()), pick(OT::onAccent()),
             pick(OT::text3()));
}

// The pop-up list is a descendant of the box, so one sheet on the box styles both.
QString comboSheet(bool dark) {
    const auto pick = [dark](const OT::Pair& pair) { return css(pair.pick(dark)); };
    return uR"(QComboBox { background-color: %1; color: %2; border: 1px solid %3; border-radius: 7px; padding: 4px 10px; min-height: 20px; font-size: 13px; }
QComboBox:hover { border-color: %4; }
QComboBox:focus { border-color: %4; }
QComboBox:disabled { color: %5; }
QComboBox QAbstractItemView { background-color: %6; color: %2; border: 1px solid %3; padding: 4px; outline: 0;
  selection-background-color: %4; selection-color: %7; })"_s
        .arg(pick(OT::surface()), pick(OT::text()), pick(OT::line2()), pick(OT::accent()), pick(OT::text3()),
             pick(OT::raised()), pick(OT::onAccent()));
}

void apply(QMenu* menu) {
    if (!menu) return;
    restyle(menu, menuSheet(darkFor(menu)));
    // The sheet is set before this test, so a repeated call still refreshes it without adding a
    // second connection and filter.
    if (!adopt(menu)) return;
    // The window's look may have changed since the menu was made, or change
    // while it is open.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { restyle(menu, menuSheet(darkFor(menu))); });
    struct Follow final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (OT::isAppearanceChange(event))
                if (auto* m = qobject_cast<QMenu*>(watched)) restyle(m, menuSheet(darkFor(m)));
            return false;
        }
    };
    // The menu owns its filter, so the two go together.
    menu->installEventFilter(new Follow(menu));
}

void apply(QComboBox* box) {
    if (!box) return;
    restyle(box, comboSheet(OT::isDark(box)));
    if (!adopt(box)) return;
    // A look change reaches the box as a palette change of its window.
    struct Follow final : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (OT::isAppearanceChange(event))
                if (auto* b = qobject_cast<QComboBox*>(watched)) restyle(b, comboSheet(OT::isDark(b)));
            return false;
        }
    };
    box->installEventFilter(new Follow(box));
}

void everywhere() {
    // The named child of the application marks the filter as installed; a second call finds it and
    // stops.
    if (!qApp || qApp->findChild<QObject*>(u"ot.menuLook"_s, Qt::FindDirectChildrenOnly)) return;
    auto* filter = new Everywhere(qApp);
    filter->setObjectName(u"ot.menuLook"_s);
    qApp->installEventFilter(filter);
}

}  // namespace OTMenuLook
