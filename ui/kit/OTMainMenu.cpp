/*
 * Builds the application's menu bar and carries out its standard commands, and lays out the
 * toolbar strip that can drag its window. A chosen standard item goes through one dispatcher:
 * editing commands are called by method name on the focused widget or an ancestor, and the others
 * act on the application or its active window. Menus adopt items that have no parent and hang from
 * the bar, so deleting the bar frees them. The toolbar keeps its dividing line outside the layout
 * and places it on each resize.
 */
#include "ui/kit/OTMainMenu.h"

#include "language/OTLanguage.h"
#include "language/SharedWords.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTAccess.h"
#include "ui/kit/OTAlert.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTNotice.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace OTMainMenu {

namespace {

QString word(const char* key) { return QString::fromStdString(OTLanguage::localized(key)); }
QString filled(const char* key, const QString& name) { return word(key).replace(u"%@"_s, name); }

// The nearest of the focused widget and its ancestors (within its window)
// that has `method`, as the desktop's responder chain would find it.
QObject* answering(const QByteArray& method) {
    // The window itself is still asked before the loop stops. A field in a dialog therefore does
    // not pass a command on to the window behind the dialog.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->metaObject()->indexOfMethod(method.constData()) >= 0) return w;
    return nullptr;
}

// Hiding the app: the desktop has no hidden state for a whole app, so its
// windows are minimised.
void hideAll() {
    // The bits of Qt::Popup are also part of Qt::Tool and Qt::ToolTip, so tool windows and
    // tooltips are left alone along with open menus.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->windowFlags().testFlag(Qt::Popup)) w->showMinimized();
}

}  // namespace

void about(const QString& appName) {
    QWidget* in = QApplication::activeWindow();
    auto* box = new OTAlert::Dialog(appName, OT::appVersionLine(), OTAlert::Style::informational, in);
    box->addButton(OTAlert::okWord());
    // The box is left open when this function returns, so it frees itself on closing; with no
    // active window it has no parent to do so.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(in ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

QKeySequence shortcut(const QString& key, int modifiers) {
    // An empty key means no shortcut whatever the modifiers, which is why items without one can
    // still pass command.
    if (key.isEmpty()) return {};
    QString text;
    if (modifiers & command) text += u"Ctrl+"_s;
    if (modifiers & option) text += u"Alt+"_s;
    if (modifiers & shift) text += u"Shift+"_s;
    // The key "z" with command and shift becomes "Ctrl+Shift+Z". In Qt's portable text, Ctrl
    // stands for the Command key on macOS, so one string serves the platforms.
    text += key == u"\b"_s ? u"Backspace"_s : key.toUpper();
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QByteArray methodFor(Standard action) {
    switch (action) {
    case Standard::undo: return "undo()";
    case Standard::redo: return "redo()";
    case Standard::cut: return "cut()";
    case Standard::copy: return "copy()";
    case Standard::paste: return "paste()";
    case Standard::selectAll: return "selectAll()";
    // A widget takes part in Find by having an invokable method with exactly this name and no
    // arguments.
    case Standard::find: return "performFind()";
    // An empty name tells perform that the command belongs to the application or a window, not to
    // the focused widget.
    default: return {};
    }
}

// Tries the focused widget's methods first, then commands that need no window, then those that
// need an active one. False means that nothing could take the command; true for an editing command
// means the method was called, not that it changed anything.
bool perform(Standard action) {
    if (const QByteArray method = methodFor(action); !method.isEmpty()) {
        QObject* target = answering(method);
        if (!target) return false;
        // The method is looked up on the target's own class, so a widget unknown to this code can
        // answer by name alone.
        const QMetaMethod m = target->metaObject()->method(target->metaObject()->indexOfMethod(method.constData()));
        return m.invoke(target, Qt::DirectConnection);
    }
    QWidget* active = QApplication::activeWindow();
    switch (action) {
    case Standard::about: about(QApplication::applicationName()); return true;
    case Standard::hide: hideAll(); return true;
    case Standard::quit: QCoreApplication::quit(); return true;
    case Standard::bringAllToFront:
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isWindow()) w->raise();
        // Raised last, so the window in use ends up above the others.
        if (active) active->raise();
        return true;
    default: break;
    }
    // The commands below act on the active window and have no meaning without one.
    if (!active) return false;
    switch (action) {
    case Standard::minimise: active->showMinimized(); return true;
    case Standard::zoom: active->isMaximized() ? active->showNormal() : active->showMaximized(); return true;
    case Standard::close: active->close(); return true;
    default: return false;
    }
}

QAction* item(const QString& title, const QString& key, int modifiers, std::function<void()> action, QObject* parent) {
    auto* a = new QAction(title, parent);
    a->setShortcut(shortcut(key, modifiers));
    // Right to left, a shortcut ending in a sign ("Ctrl+,") would show its
    // sign first: the menu is given the text held left to right.
    if (QGuiApplication::isRightToLeft() && !a->shortcut().isEmpty())
        a->setText(title + u'\t' + QChar(0x200E) + a->shortcut().toString(QKeySequence::NativeText) + QChar(0x200E));
    // The menu lives in the main window; its shortcuts serve every window.
    a->setShortcutContext(Qt::ApplicationShortcut);
    // An empty function is not connected, since calling it would throw. The action is also the
    // connection's context, so the two end together.
    if (action) QObject::connect(a, &QAction::triggered, a, [action = std::move(action)] { action(); });
    return a;
}

QAction* item(const QString& title, const QString& key, int modifiers, Standard action, QObject* parent) {
    // The result of perform is dropped: choosing Copy with nothing focused that can copy simply
    // does nothing.
    QAction* a = item(title, key, modifiers, [action] { perform(action); }, parent);
    // The desktop's text finder shows its find interface for tag 1.
    if (action == Standard::find) a->setData(1);
    return a;
}

// A null entry in the list stands for a separator.
QMenu* menu(const QString& title, const QList<QAction*>& items, QWidget* parent) {
    auto* m = new QMenu(title, parent);
    // A menu pops up as a window of its own, which takes no palette from the
    // window it belongs to: it copies that window's look as it opens.
    QObject::connect(m, &QMenu::aboutToShow, m, [m] {
        if (QWidget* owner = m->parentWidget()) m->setPalette(owner->window()->palette());
    });
    for (QAction* a : items) {
        if (!a) {
            m->addSeparator();
            continue;
        }
        // addAction does not take ownership, so an item without a parent is given to the menu; one
        // that has an owner keeps it.
        if (!a->parent()) a->setParent(m);
        m->addAction(a);
    }
    return m;
}

QMenuBar* make(const QString& appName, std::function<void()> settings, std::function<void()> signOut,
               const QList<QMenu*>& own) {
    // The bar has no parent here, so the caller must give it one or delete it.
    auto* bar = new QMenuBar;
    // The lambda holds its own copy of the name because the menu outlives this call.
    QList<QAction*> app{item(filled("About %@", appName), {}, command, [appName] { about(appName); })};
    // An empty settings or signOut function leaves out both the item and the separator before it,
    // so no two separators meet.
    if (settings) app << nullptr << item(word("Settings…"), u","_s, command, std::move(settings));
    if (signOut)
        app << nullptr << item(QString::fromStdString(OTWords::signOutMenu()), {}, command, std::move(signOut));
    app << nullptr << item(filled("Hide %@", appName), u"h"_s, command, Standard::hide) << nullptr
        << item(filled("Quit %@", appName), u"q"_s, command, Standard::quit);
    bar->addMenu(menu(appName, app, bar));

    bar->addMenu(menu(word("Edit"), {item(word("Undo"), u"z"_s, command, Standard::undo),
                                     item(word("Redo"), u"z"_s, command | shift, Standard::redo),
                                     nullptr,
                                     item(word("Cut"), u"x"_s, command, Standard::cut),
                                     item(word("Copy"), u"c"_s, command, Standard::copy),
                                     item(word("Paste"), u"v"_s, command, Standard::paste),
                                     item(word("Select All"), u"a"_s, command, Standard::selectAll),
                                     nullptr,
                                     item(word("Find…"), u"f"_s, command, Standard::find)},
                      bar));
    for (QMenu* m : own) {
        // setParent without flags would clear the window type and turn the menu into a plain child
        // widget; passing its flags keeps it a popup.
        m->setParent(bar, m->windowFlags());
        bar->addMenu(m);
    }
    bar->addMenu(menu(word("Window"), {item(word("Minimise"), u"m"_s, command, Standard::minimise),
                                       item(word("Zoom"), {}, command, Standard::zoom),
                                       item(word("Close"), u"w"_s, command, Standard::close),
                                       nullptr,
                                       item(word("Bring All to Front"), {}, command, Standard::bringAllToFront)},
                      bar));
    return bar;
}

}  // namespace OTMainMenu

// --- Toolbar ---

namespace {
QHBoxLayout* row() {
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    r->setAlignment(Qt::AlignVCenter);
    return r;
}
}  // namespace

OTToolbar::OTToolbar(const QList<QWidget*>& leading, const QList<QWidget*>& trailing, bool trafficLights,
                     QWidget* parent)
    : QWidget(parent), leading_(row()), trailing_(row()) {
    setFixedHeight(stripHeight);
    auto* strip = new QHBoxLayout(this);
    // Insets are spacers, not margins: the row mirrors them right to left.
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    // The wider inset applies when trafficLights is set, keeping the leading controls clear of the
    // strip's start.
    strip->addSpacing(trafficLights ? 80 : 16);
    strip->addLayout(leading_);
    strip->addSpacing(12);
    // The stretch takes the spare width and pushes the trailing row to the far end, while the 12
    // px before it remain as the smallest gap. At 600 px wide, with a 16 px inset, 100 px of
    // leading and 150 px of trailing controls, the stretch is 310 and the trailing row runs from
    // 438 to 588.
    strip->addStretch(1);
    strip->addLayout(trailing_);
    strip->addSpacing(12);
    for (QWidget* w : leading) leading_->addWidget(w, 0, Qt::AlignVCenter);
    for (QWidget* w : trailing) trailing_->addWidget(w, 0, Qt::AlignVCenter);
    // The line is a child but not in the layout, so it takes no room from the rows; resizeEvent
    // gives it its place.
    line_ = new OTDivider(false, this);
    OTAccess::setRole(this, QAccessible::ToolBar);
}

void OTToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    line_->setGeometry(0, height() - 1, width(), 1);
    // Raised so that a control reaching the bottom edge does not cover the line.
    line_->raise();
}

// The window handle is null until the native window exists, and startSystemMove returns false
// where the platform cannot move the window. In both cases the press gets QWidget's usual
// handling.
void OTToolbar::mousePressEvent(QMouseEvent* event) {
    // Only presses on the strip itself reach here; its controls take their own.
    if (event->button() == Qt::LeftButton && window()->windowHandle() && window()->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
