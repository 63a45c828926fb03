#pragma once
// What went to the Trash, after the fact: the top bar's Undo (the journal's
// newest batch back from the Trash, off the GUI thread, then a toast that
// says what came back) and the Trash place (the app's items still in the
// Trash, audited off the GUI thread, and putting one back). Deleting for
// good is the free-up flow's. GUI thread only.

#include "cleanup/TrashReview.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FlowWindow.h"

#include <QObject>

#include <optional>
#include <vector>

class TopBar;
class TrashReviewView;
struct WindowSources;

class TrashFlow : public QObject {
    Q_OBJECT
public:
    // `topBar` shows Undo, `place` the Trash place; both outlive the flow.
    TrashFlow(DialogHost& host, const WindowSources& sources, FlowWindow window, TopBar& topBar, TrashReviewView& place);

    // Ignored while the shown dialog is busy (the running work's batch is
    // not recorded yet, and undoing now would undo the one before it) and
    // while an earlier Undo is still moving items back.
    void undo();
    // The top bar's Undo again after the journal changed.
    void refreshUndo();
    // The Trash place: audits the journal's items off the GUI thread.
    void load();
    // Puts one item of the Trash place back where it came from.
    void putBack(const TrashItem& item);
    // The Trash place's items, as last audited (none: not audited yet).
    const std::optional<std::vector<TrashItem>>& items() const { return items_; }

private:
    void undoLastBatch();  // the journal's last batch back (after the busy check)

    DialogHost* host_;
    const WindowSources& sources_;
    FlowWindow window_;
    TopBar* topBar_;
    TrashReviewView* place_;
    bool undoing_ = false;
    std::optional<std::vector<TrashItem>> items_;
};
