/*
 * Tracks one shown dialog, one waiting dialog and a queue of actions, and hands back what the
 * caller must do instead of doing it.
 */
#include "ui/dialogs/rules/DialogFlow.h"

DialogFlow::Present DialogFlow::present(Id id) {
    Present result;
    if (isBusy()) {
        result.how = Presented::waiting;
        result.dropped = waiting_;
        waiting_ = id;
        return result;
    }
    result.replaced = shown_;
    shown_ = id;
    busy_ = false;
    return result;
}

DialogFlow::Closed DialogFlow::closed(Id id) {
    Closed result;
    if (shown_ != id) return result;
    result.wasShown = true;
    shown_.reset();
    busy_ = false;
    if (waiting_) {
        result.show = waiting_;
        shown_ = waiting_;
        waiting_.reset();
        // Returning here leaves the queued actions for a later close.
        return result;
    }
    if (!afterDialog_.empty()) {
        result.runAfter = std::move(afterDialog_.front());
        afterDialog_.pop_front();
    }
    return result;
}

void DialogFlow::setBusy(Id id, bool busy) {
    // A late report from a replaced dialog must not alter its successor's state.
    if (shown_ == id) busy_ = busy;
}

void DialogFlow::queueAfterDialog(std::function<void()> action) {
    afterDialog_.push_back(std::move(action));
}
