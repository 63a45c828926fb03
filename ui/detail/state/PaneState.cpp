/*
 * Carries the user's ticks from one build of the page to the next by making a fresh set from the
 * new data: what was there before keeps its tick or its lack of one, and what is new gets its
 * default. State::show does this for clutter folders, compared with shownFolders_, and planBuilt
 * for plan steps, compared with seen_. chosenClutter and chosenSteps then filter the data they are
 * given by those sets, so they return nothing that has since gone.
 */
#include "ui/detail/state/PaneState.h"

#include <algorithm>
#include <variant>

namespace Pane {

namespace {

bool onlyWorktrees(const std::vector<Clutter>& items) {
    // all_of is true for an empty list, so without the first test a step with no clutter would be
    // keyed as worktrees.
    return !items.empty() &&
           std::all_of(items.begin(), items.end(), [](const Clutter& c) { return c.kind == Clutter::Kind::worktree; });
}

std::vector<std::string> foldersOf(const Project* project) {
    std::vector<std::string> out;
    if (!project) return out;
    for (const auto& c : project->clutter) out.push_back(c.url);
    return out;
}

}  // namespace

std::string stepKey(const PlanStep& step) {
    struct Key {
        const PlanStep& step;
        std::string operator()(const PlanStep::Push&) const { return step.inDoAll ? "push.side" : "push.live"; }
        std::string operator()(const PlanStep::FreeUp& f) const {
            return onlyWorktrees(f.clutter) ? "free.worktrees" : "free.clutter";
        }
        std::string operator()(const PlanStep::SwitchToMain&) const { return "switch"; }
        std::string operator()(const PlanStep::Note&) const { return "note"; }
    };
    // Every kind of action needs an overload in Key; one added without it does not compile.
    return std::visit(Key{step}, step.action);
}

bool tickable(const PlanStep& step) {
    return !std::holds_alternative<PlanStep::Note>(step.action) && !step.waitingFor;
}

bool tickedByDefault(const PlanStep& step) { return tickable(step) && step.inDoAll; }

// A pane 400 wide gives 372; at 288 and below the result stays 260.
double textWidth(double paneWidth) { return std::max(paneWidth - 28, 260.0); }

bool rebuildsAt(double builtWidth, double newWidth) {
    const double moved = newWidth > builtWidth ? newWidth - builtWidth : builtWidth - newWidth;
    return moved > 24;
}

bool State::show(const Project* project) {
    // Worked out before repo_ is reset, since a repository on show is one of the reasons for a
    // change.
    const bool change = !project || !shownID_ || *shownID_ != project->id() || repo_.has_value();
    repo_.reset();
    if (change) showAllClutter = false;
    const std::vector<std::string> old = shownFolders_;
    std::vector<std::string> now = foldersOf(project);
    std::set<std::string> next;
    for (const auto& folder : now) {
        const bool wasThere = std::find(old.begin(), old.end(), folder) != old.end();
        if (change || !wasThere || chosen_.count(folder)) next.insert(folder);
    }
    chosen_ = std::move(next);
    shownFolders_ = std::move(now);
    shownID_ = project ? std::optional<std::string>(project->id()) : std::nullopt;
    return change;
}

bool State::showRepo(const std::string& fullName) {
    const bool change = !repo_ || *repo_ != fullName;
    repo_ = fullName;
    shownID_.reset();
    shownFolders_.clear();
    return change;
}

void State::planBuilt(const std::string& projectId, const std::vector<PlanStep>& plan) {
    // An empty plan must leave the ticks alone: it would clear them while seen_ still held their
    // keys, and the steps would come back unticked.
    if (plan.empty()) return;
    std::set<std::string> keys;
    for (const auto& step : plan) keys.insert(stepKey(step));
    if (tickedFor_ != projectId) {
        tickedFor_ = projectId;
        ticked_.clear();
        seen_.clear();
    }
    std::set<std::string> next;
    for (const auto& step : plan) {
        const std::string key = stepKey(step);
        const bool known = seen_.count(key) > 0;
        if (known ? ticked_.count(key) > 0 : tickedByDefault(step)) next.insert(key);
    }
    ticked_ = std::move(next);
    // Keys are added and not removed while the project stays the same, so a step that leaves the
    // plan and later returns counts as known and comes back unticked.
    seen_.insert(keys.begin(), keys.end());
}

void State::tick(const PlanStep& step, bool on) {
    if (on && tickable(step))
        ticked_.insert(stepKey(step));
    else
        ticked_.erase(stepKey(step));
}

bool State::isTicked(const PlanStep& step) const { return ticked_.count(stepKey(step)) > 0; }

std::vector<PlanStep> State::chosenSteps(const std::vector<PlanStep>& plan) const {
    std::vector<PlanStep> out;
    // A kept tick can belong to a step that has since begun to wait, so tickable is asked again
    // here.
    for (const auto& step : plan)
        if (tickable(step) && isTicked(step)) out.push_back(step);
    return out;
}

void State::choose(const std::string& folder, bool on) {
    if (on)
        chosen_.insert(folder);
    else
        chosen_.erase(folder);
}

std::vector<Clutter> State::chosenClutter(const Project& project) const {
    std::vector<Clutter> out;
    for (const auto& c : project.clutter)
        if (chosen_.count(c.url)) out.push_back(c);
    return out;
}

}  // namespace Pane
