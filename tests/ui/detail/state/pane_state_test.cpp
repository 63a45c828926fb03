/*
 * Checks the rules that the detail pane's state keeps between rebuilds: which folders and plan
 * steps are ticked, and when showing something counts as a change. Small builders make projects
 * and plan steps with just the fields the rules look at, and each test drives a fresh
 * `Pane::State` with them. Folder choices go through `show`, `choose` and `chosen`; step ticks go
 * through `planBuilt`, `tick` and `chosenSteps`. `planBuilt` comes before `tick` in these tests,
 * since it sets the default ticks that a user then alters. No window or event loop is needed.
 */
#include "ui/detail/state/PaneState.h"

#include "testing/Records.h"

#include <gtest/gtest.h>

namespace {

// The kind stays `nodeModules` whatever the url says, so "/p/dist" gets it too; the folder tests
// tell folders apart by url alone.
Clutter folder(std::string url, std::int64_t size = 1000, Clutter::Kind kind = Clutter::Kind::nodeModules) {
    return testing_support::clutterAt(std::move(url), size, kind);
}

Project project(std::string url, std::vector<Clutter> clutter = {}) {
    return Project{.url = std::move(url), .clutter = std::move(clutter)};
}

// The title follows `inDoAll`, so a list of titles shows which of the two pushes was handed over.
PlanStep push(bool inDoAll) {
    return PlanStep{.title = inDoAll ? "side" : "live", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Push{}, .inDoAll = inDoAll};
}
// Shares the `FreeUp` action with `clutter()`; the folder's kind and url differ, which lets the
// key test check that the action type alone does not decide a key.
PlanStep worktrees() {
    return PlanStep{.title = "worktrees",
                    .technical = {}, .what = {}, .safe = {}, .action = PlanStep::FreeUp{{folder("/p/.claude/worktrees/a", 10, Clutter::Kind::worktree)}},
                    .bytes = 10};
}
// `bytes` sets both the folder's size and the step's total, so a test can change the amounts while
// the step stays the same one.
PlanStep clutter(std::int64_t bytes = 500) {
    return PlanStep{.title = "clutter", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::FreeUp{{folder("/p/node_modules", bytes)}}, .bytes = bytes};
}
PlanStep switching(std::optional<std::string> waiting = std::nullopt) {
    return PlanStep{.title = "switch", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::SwitchToMain{}, .waitingFor = std::move(waiting)};
}
PlanStep note() { return PlanStep{.title = "Leave 3 untracked files as they are", .technical = {}, .what = {}, .safe = {}, .action = PlanStep::Note{}}; }

// Keeps the order of the steps, so comparing the result checks order as well as membership.
std::vector<std::string> titles(const std::vector<PlanStep>& steps) {
    std::vector<std::string> out;
    for (const auto& s : steps) out.push_back(s.title);
    return out;
}

TEST(PaneStateTest, AChangeOfProjectTicksEveryFolderAndARebuildKeepsTheUsersChoice) {
    Pane::State state;
    const auto a = project("/p", {folder("/p/node_modules"), folder("/p/dist"), folder("/p/.next")});
    EXPECT_TRUE(state.show(&a));
    EXPECT_EQ(state.chosen(), (std::set<std::string>{"/p/node_modules", "/p/dist", "/p/.next"}));
    state.choose("/p/dist", false);
    state.showAllClutter = true;

    // A rescan: .next vanished, build appeared; the unticked one stays unticked.
    const auto again = project("/p", {folder("/p/node_modules"), folder("/p/dist"), folder("/p/build")});
    // Same url, so not a change. Of the old ticks, node_modules stays and .next goes with its
    // folder; build is new and starts ticked, while dist keeps its untick.
    EXPECT_FALSE(state.show(&again));
    EXPECT_EQ(state.chosen(), (std::set<std::string>{"/p/node_modules", "/p/build"}));
    EXPECT_TRUE(state.showAllClutter);
    EXPECT_EQ(state.chosenClutter(again).size(), 2u);
    // The set of urls sorts "/p/build" first, so this front element shows that the project's own
    // folder order is used.
    EXPECT_EQ(state.chosenClutter(again).front().url, "/p/node_modules");

    // Another project is a change: all ticked, short list again.
    const auto b = project("/q", {folder("/q/target")});
    EXPECT_TRUE(state.show(&b));
    EXPECT_EQ(state.chosen(), (std::set<std::string>{"/q/target"}));
    EXPECT_FALSE(state.showAllClutter);
}

TEST(PaneStateTest, NothingShownThenTheSameProjectCountsAsAChange) {
    Pane::State state;
    const auto a = project("/p", {folder("/p/node_modules")});
    state.show(&a);
    state.choose("/p/node_modules", false);
    // Showing nothing drops the untick made above, which is why the same project comes back fully
    // ticked.
    EXPECT_TRUE(state.show(nullptr));
    EXPECT_TRUE(state.chosen().empty());
    EXPECT_TRUE(state.show(&a));
    EXPECT_TRUE(state.isChosen("/p/node_modules"));
}

TEST(PaneStateTest, AProjectAfterARepositoryIsAChangeEvenWhenItWasShownBefore) {
    Pane::State state;
    const auto a = project("/p", {folder("/p/node_modules")});
    state.show(&a);
    EXPECT_TRUE(state.showRepo("me/site"));
    EXPECT_FALSE(state.showRepo("me/site"));
    EXPECT_TRUE(state.showRepo("me/other"));
    EXPECT_TRUE(state.show(&a));
    EXPECT_FALSE(state.showingRepo());
}

TEST(PaneStateTest, DefaultTicksAreTheStepsThatRunTogether) {
    Pane::State state;
    const std::vector<PlanStep> plan{push(true), push(false), clutter(), switching("work only on this computer"), note()};
    // The live push is out because `inDoAll` is false, the switch because it waits, and the note
    // because it has nothing to run.
    state.planBuilt("/p", plan);
    EXPECT_EQ(titles(state.chosenSteps(plan)), (std::vector<std::string>{"side", "clutter"}));
}

// The fault this guards against: ticks kept by index moved onto steps the
// user never ticked when a re-read plan gained a step in front of them.
TEST(PaneStateTest, TicksFollowTheStepNotItsPlaceWhenTheReReadPlanChanges) {
    Pane::State state;
    const std::vector<PlanStep> before{clutter(), switching(), note()};
    state.planBuilt("/p", before);
    state.tick(before[1], false);  // the user does not want the switch
    EXPECT_EQ(titles(state.chosenSteps(before)), (std::vector<std::string>{"clutter"}));

    // Re-read: a live-branch push (optional, never ticked) now comes first.
    const std::vector<PlanStep> after{push(false), clutter(700), switching(), note()};
    // Ticks kept by place would be {0}, now the live push. Kept by step, clutter stays ticked at
    // place 1, the switch stays unticked at place 2, and the new push takes its default.
    state.planBuilt("/p", after);
    EXPECT_EQ(titles(state.chosenSteps(after)), (std::vector<std::string>{"clutter"}));
    EXPECT_EQ(state.chosenSteps(after).front().bytes, 700);  // the step as it is now
}

TEST(PaneStateTest, NotesAndWaitingStepsAreNeverHandedOver) {
    Pane::State state;
    const std::vector<PlanStep> plan{clutter(), switching("a push first"), note()};
    state.planBuilt("/p", plan);
    // `tick` may be called on steps that cannot run; what matters is that `chosenSteps` still
    // leaves them out.
    state.tick(plan[1], true);
    state.tick(plan[2], true);
    EXPECT_EQ(titles(state.chosenSteps(plan)), (std::vector<std::string>{"clutter"}));

    // A switch that was ticked while it could run is not handed over once it waits.
    const std::vector<PlanStep> ready{clutter(), switching()};
    Pane::State other;
    other.planBuilt("/p", ready);
    const std::vector<PlanStep> waiting{clutter(), switching("a push first")};
    other.planBuilt("/p", waiting);
    EXPECT_EQ(titles(other.chosenSteps(waiting)), (std::vector<std::string>{"clutter"}));
}

TEST(PaneStateTest, ANewStepStartsWithItsDefaultAndAnotherProjectResetsTheTicks) {
    Pane::State state;
    const std::vector<PlanStep> first{clutter()};
    state.planBuilt("/p", first);
    state.tick(first[0], false);
    const std::vector<PlanStep> second{worktrees(), clutter()};
    state.planBuilt("/p", second);
    EXPECT_EQ(titles(state.chosenSteps(second)), (std::vector<std::string>{"worktrees"}));

    // The very same steps under another project: the untick of clutter belonged to "/p" and must
    // not carry over.
    state.planBuilt("/q", second);
    EXPECT_EQ(state.tickedFor(), "/q");
    EXPECT_EQ(titles(state.chosenSteps(second)), (std::vector<std::string>{"worktrees", "clutter"}));
}

TEST(PaneStateTest, AnEmptyPlanLeavesTheTicksAlone) {
    Pane::State state;
    const std::vector<PlanStep> plan{clutter()};
    state.planBuilt("/p", plan);
    // The empty plan names another project, yet the ticks still belong to "/p".
    state.planBuilt("/q", {});
    EXPECT_EQ(state.tickedFor(), "/p");
}

TEST(PaneStateTest, TicksMadeInAnyOrderComeBackInPlanOrder) {
    Pane::State state;
    const std::vector<PlanStep> plan{push(true), worktrees(), clutter()};
    state.planBuilt("/p", plan);
    // Clears the defaults first, so the result comes only from the two ticks below, made last step
    // first.
    for (const auto& s : plan) state.tick(s, false);
    state.tick(plan[2], true);
    state.tick(plan[0], true);
    EXPECT_EQ(titles(state.chosenSteps(plan)), (std::vector<std::string>{"side", "clutter"}));
}

TEST(PaneStateTest, StepKeysTellApartTheStepsOneActionKindCanMake) {
    EXPECT_NE(Pane::stepKey(push(true)), Pane::stepKey(push(false)));
    EXPECT_NE(Pane::stepKey(worktrees()), Pane::stepKey(clutter()));
    // The size is not part of the key; otherwise a re-read that measures a folder anew would lose
    // the user's tick.
    EXPECT_EQ(Pane::stepKey(clutter(1)), Pane::stepKey(clutter(2)));
}

TEST(PaneStateTest, WidthsRebuildPastTwentyFourPointsAndTextNeverNarrowerThan260) {
    // Exactly 24 either way does not rebuild; 25 does, whether the pane grows or shrinks.
    EXPECT_FALSE(Pane::rebuildsAt(400, 424));
    EXPECT_FALSE(Pane::rebuildsAt(400, 376));
    EXPECT_TRUE(Pane::rebuildsAt(400, 425));
    EXPECT_TRUE(Pane::rebuildsAt(400, 375));
    EXPECT_EQ(Pane::textWidth(448), 420);
    // 448 gives 420, which is 28 less; taking 28 from 200 would leave 172, so the floor of 260
    // applies.
    EXPECT_EQ(Pane::textWidth(200), 260);
}

}  // namespace
