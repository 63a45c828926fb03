#pragma once
// Window furniture the family's apps share: the main menu (the app menu,
// Edit, the app's own menus, Window) with the family's titles and shortcuts,
// and a flat toolbar strip for the top of a window.
//
// The desktop keeps menus inside the window: the menu bar goes into the main
// window's layout (`QLayout::setMenuBar`), and its shortcuts work in every
// window of the app while that menu bar is on screen. Command is the
// desktop's Ctrl and Option its Alt.
//
// Items without an action of their own go where the desktop would send them:
// editing to the focused widget (or the nearest of its ancestors that
// answers), window actions to the active window.

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class OTDivider;
class QAction;
class QHBoxLayout;
class QMenu;
class QMenuBar;
class QObject;

namespace OTMainMenu {

enum Modifier { command = 1, option = 2, shift = 4 };

// `key` is one character ("," "z", U+0008 for Backspace); empty: no shortcut.
QKeySequence shortcut(const QString& key, int modifiers = command);

enum class Standard {
    about, hide, quit,
    undo, redo, cut, copy, paste, selectAll, find,
    minimise, zoom, close, bringAllToFront,
};
// Carries a standard action out; false when nothing could take it (no
// focus, or no focused widget or ancestor answers it, or no active window).
bool perform(Standard action);
// The app's name and version in a small window-modal box over the active
// window (what About shows).
void about(const QString& appName);
// The method a focused widget answers for an editing action ("undo()", ...);
// "performFind()" for Find. Empty for the others.
QByteArray methodFor(Standard action);

// A menu item whose shortcut works in every window of the app.
QAction* item(const QString& title, const QString& key, int modifiers, std::function<void()> action,
              QObject* parent = nullptr);
QAction* item(const QString& title, const QString& key, int modifiers, Standard action, QObject* parent = nullptr);
// A menu of the items in order; a null item stands for a separator.
QMenu* menu(const QString& title, const QList<QAction*>& items, QWidget* parent = nullptr);

// The family's whole menu bar: the app menu titled `appName` (About,
// Settings… when `settings` is given, Sign Out when `signOut` is given, Hide,
// Quit), Edit, every menu of `own` in order, then Window. Not put in any
// window: the caller places it.
QMenuBar* make(const QString& appName, std::function<void()> settings = {}, std::function<void()> signOut = {},
               const QList<QMenu*>& own = {});

}  // namespace OTMainMenu

// A flat strip, 46 high, for the top of a window: a row of views at the
// leading end (80 in, clear of window buttons, or 16 without them) and a row
// at the trailing end (12 in), never closer than 12 to each other, over a
// hairline along the bottom edge. Dragging the strip itself moves the window.
class OTToolbar : public QWidget {
public:
    static constexpr int stripHeight = 46;
    explicit OTToolbar(const QList<QWidget*>& leading = {}, const QList<QWidget*>& trailing = {},
                       bool trafficLights = true, QWidget* parent = nullptr);
    bool mouseDownCanMoveWindow() const { return true; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* leading_;
    QHBoxLayout* trailing_;
    OTDivider* line_;
};
