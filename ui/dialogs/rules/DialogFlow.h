#pragma once
// The rules of the main window's one dialog at a time, without widgets:
//
// - Presenting a dialog replaces the shown one at once (its close callback
//   does not run), unless the shown one is busy: work is running in it whose
//   result still has to reach the window (the journal may already be written).
//   Then the new dialog waits and is shown when the busy one closes; of
//   several that wait, the newest wins, as it would have replaced the others.
// - Closing the shown dialog shows a waiting dialog if there is one, else runs
//   the oldest action queued for "after the dialog" (at most one per close).
// - Undo is ignored while the shown dialog is busy.
//
// Dialogs are named by ids the widget side hands out. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class DialogFlow {
public:
    using Id = std::uint64_t;

    enum class Presented { shown, waiting };
    struct Present {
        Presented how = Presented::shown;
        std::optional<Id> replaced;  // shown: the dialog taken off at once
        std::optional<Id> dropped;   // waiting: an older waiting dialog given up
    };
    Present present(Id id);

    // What one close leads to. A close of a dialog that is not the shown one
    // (it was replaced) leads to nothing.
    struct Closed {
        bool wasShown = false;
        std::optional<Id> show;             // a waiting dialog to show now
        std::function<void()> runAfter;     // else the oldest queued action
    };
    Closed closed(Id id);

    void setBusy(Id id, bool busy);
    void queueAfterDialog(std::function<void()> action);

    std::optional<Id> shown() const { return shown_; }
    std::optional<Id> waiting() const { return waiting_; }
    bool isBusy() const { return shown_.has_value() && busy_; }
    bool acceptsUndo() const { return !isBusy(); }
    std::size_t queuedAfterDialog() const { return afterDialog_.size(); }

private:
    std::optional<Id> shown_;
    std::optional<Id> waiting_;
    bool busy_ = false;
    std::deque<std::function<void()>> afterDialog_;
};
