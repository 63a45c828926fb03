/*
 * Walks a dialog flow through present, setBusy and closed, and checks which dialog is shown, which
 * one waits and what may run after a close. Dialogs are bare numbers here, so no window is needed.
 * Each test starts with a fresh flow and reads both the results the calls return and the state the
 * flow keeps.
 */
#include "ui/dialogs/rules/DialogFlow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DialogFlow, PresentingReplacesTheShownDialogAtOnce) {
    DialogFlow flow;
    EXPECT_EQ(flow.present(1).how, DialogFlow::Presented::shown);
    auto second = flow.present(2);
    EXPECT_EQ(second.how, DialogFlow::Presented::shown);
    // Dialog 1 was idle, so it gives way and its number comes back in replaced.
    EXPECT_EQ(second.replaced, 1u);
    EXPECT_EQ(flow.shown(), 2u);
    // The replaced dialog's late close changes nothing.
    EXPECT_FALSE(flow.closed(1).wasShown);
    EXPECT_EQ(flow.shown(), 2u);
}

TEST(DialogFlow, ABusyDialogIsNotReplacedTheNewOneWaitsForItsClose) {
    DialogFlow flow;
    flow.present(1);
    flow.setBusy(1, true);
    auto second = flow.present(2);
    EXPECT_EQ(second.how, DialogFlow::Presented::waiting);
    EXPECT_EQ(flow.shown(), 1u);
    EXPECT_TRUE(flow.isBusy());

    // The work ends and its result form stays on screen until it is closed.
    flow.setBusy(1, false);
    EXPECT_EQ(flow.shown(), 1u);
    auto closed = flow.closed(1);
    // The close hands back 2 and already counts it as shown, with no second present.
    EXPECT_EQ(closed.show, 2u);
    EXPECT_FALSE(closed.runAfter);
    EXPECT_EQ(flow.shown(), 2u);
}

TEST(DialogFlow, OfSeveralWaitingDialogsTheNewestIsShown) {
    DialogFlow flow;
    flow.present(1);
    flow.setBusy(1, true);
    flow.present(2);
    auto third = flow.present(3);
    // Only one dialog can wait: 3 takes the place of 2, which comes back as dropped.
    EXPECT_EQ(third.dropped, 2u);
    flow.setBusy(1, false);
    EXPECT_EQ(flow.closed(1).show, 3u);
}

TEST(DialogFlow, UndoIsIgnoredOnlyWhileTheDialogIsBusy) {
    DialogFlow flow;
    EXPECT_TRUE(flow.acceptsUndo());
    flow.present(1);
    EXPECT_TRUE(flow.acceptsUndo());
    flow.setBusy(1, true);
    EXPECT_FALSE(flow.acceptsUndo());
    flow.setBusy(1, false);
    EXPECT_TRUE(flow.acceptsUndo());
}

TEST(DialogFlow, EachCloseRunsAtMostOneQueuedActionOldestFirst) {
    DialogFlow flow;
    std::vector<std::string> ran;
    flow.queueAfterDialog([&] { ran.push_back("a"); });
    flow.queueAfterDialog([&] { ran.push_back("b"); });
    flow.present(1);
    flow.present(2);  // replacing runs nothing and keeps the queue
    EXPECT_EQ(flow.queuedAfterDialog(), 2u);
    auto closed = flow.closed(2);
    // Asserted because the next line calls it; closed only hands the action over, and the caller
    // runs it.
    ASSERT_TRUE(closed.runAfter);
    closed.runAfter();
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(flow.shown());
    flow.present(3);
    flow.closed(3).runAfter();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    // Both actions have run and 3 is already closed, so nothing is left to hand over.
    EXPECT_FALSE(flow.closed(3).runAfter);
}

TEST(DialogFlow, BusyMarksOnlyTheShownDialog) {
    DialogFlow flow;
    flow.present(1);
    flow.present(2);
    flow.setBusy(1, true);  // a replaced dialog's work cannot block the window
    EXPECT_FALSE(flow.isBusy());
}

}  // namespace
