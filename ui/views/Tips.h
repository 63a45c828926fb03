#pragma once
// Tooltips that come from what a view already says to a screen reader, so
// no view has to set one by hand; and the bar a window is moved by.
// Main thread only.

#include "ui/views/Theme.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QWindow;

namespace Tips {
// Gives every view in the subtree (the view included) that has no tooltip
// the one `words` finds for it, and brings the ones given earlier up to date
// with the view's words; tooltips set by anyone else stay.
void fill(QWidget* view);
// The tooltip a view would get, or none. In order: none for text fields,
// labels, scroll areas and their viewports; a button's accessible name,
// title or accessible description; an image's accessible name or
// description, else the first text of a label beside it; "Working" for the
// progress orb; the accessible name of any other view at most 260 wide; a
// pill's text; the text beside a colour dot or a kind icon. Blank texts do
// not count, and one trailing "…" is dropped.
std::optional<QString> words(const QWidget* view);
// Fills the window now, and again 0.25 s (kit clock) after views are added,
// shown or laid out in it; a burst of changes costs one walk. Watching ends
// with the window.
void watch(QWidget* window);
// The buttons of the subtree, parent before children, that are not hidden
// and still have no tooltip: the controls nothing names.
QList<QAbstractButton*> missing(QWidget* view);
}  // namespace Tips

// A filled bar that moves its window when dragged. The window manager does
// the moving (on X11 and Wayland alike), so a press only asks it to start;
// presses on the bar's own controls stay theirs. Nothing else in a window
// moves it: Qt never moves a window by its background.
class DragBar : public FilledView {
    Q_OBJECT
public:
    using FilledView::FilledView;
    bool mouseDownCanMoveWindow() const { return true; }

    // How a move is asked for; tests replace it to see the request (the
    // offscreen platform has no window manager to ask).
    using Mover = std::function<bool(QWindow*)>;
    static Mover& mover();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
