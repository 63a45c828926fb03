#pragma once
// The detail pane's choices that must outlive a rebuild of its page: the
// clutter folders ticked for freeing, the plan steps ticked to run together,
// whether every clutter row is listed, and what counts as a change of page.
// The page is rebuilt from scratch on every change of data; this is what it
// is rebuilt from. Plain values; the pane owns one on the GUI thread.
//
// Plan steps are ticked by their identity (stepKey), never by their place in
// the plan: a re-read plan can gain or lose a step in front of a ticked one,
// and a tick must never move onto a step the user did not tick.

#include "projects/Advice.h"
#include "projects/Project.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Pane {

// What a step does, stable across re-reads of the same project: the kind of
// its action, and for two kinds that can both be in one plan, which of them
// (side branches or live branches; spare worktrees or other clutter).
std::string stepKey(const PlanStep& step);
// A step the user can tick: it runs something and waits for nothing.
bool tickable(const PlanStep& step);
// Ticked by default: tickable and offered for running together.
bool tickedByDefault(const PlanStep& step);

// The pane's width at which its text is laid out: the width less the page's
// two 14-point insets, never below 260.
double textWidth(double paneWidth);
// A new width rebuilds the page only when it moved more than 24 points.
bool rebuildsAt(double builtWidth, double newWidth);

class State {
public:
    // Showing a project (nil: nothing). Returns whether the page is a change
    // (another project, or a repository was shown): a change starts with
    // every folder ticked and the clutter list short; otherwise unticked
    // folders stay unticked, gone ones drop out and new ones start ticked.
    bool show(const Project* project);
    // Showing a GitHub repository; a change unless the same one is shown.
    bool showRepo(const std::string& fullName);

    // A plan was built for `projectId`. For another project than the ticks
    // belong to, the ticks become the plan's default; for the same project
    // the user's ticks stay (gone steps drop out), and a step not seen
    // before in this project's plans starts with its default tick.
    void planBuilt(const std::string& projectId, const std::vector<PlanStep>& plan);
    void tick(const PlanStep& step, bool on);
    bool isTicked(const PlanStep& step) const;
    // The ticked steps that can run, in plan order.
    std::vector<PlanStep> chosenSteps(const std::vector<PlanStep>& plan) const;

    void choose(const std::string& folder, bool on);
    bool isChosen(const std::string& folder) const { return chosen_.count(folder) > 0; }
    // The project's clutter items whose folder is chosen, in clutter order.
    std::vector<Clutter> chosenClutter(const Project& project) const;

    bool showAllClutter = false;

    bool showingRepo() const { return repo_.has_value(); }
    const std::set<std::string>& chosen() const { return chosen_; }
    const std::set<std::string>& ticked() const { return ticked_; }
    const std::optional<std::string>& tickedFor() const { return tickedFor_; }

private:
    std::optional<std::string> shownID_;
    std::vector<std::string> shownFolders_;
    std::optional<std::string> repo_;
    std::set<std::string> chosen_;
    std::set<std::string> ticked_;
    std::set<std::string> seen_;  // step keys of the ticked project's plans so far
    std::optional<std::string> tickedFor_;
};

}  // namespace Pane
