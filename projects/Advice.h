#pragma once
// A project's facts turned into an ordered plan of plain-language steps
// (save local-only work online, remove finished spare copies, clear what the
// tools make again, go back to the main branch, leave untracked files alone),
// and the one summary sentence over all projects. Pure functions of their
// arguments and the interface language; callable from any thread.

#include "projects/GitActionPlans.h"
#include "projects/ProductionMap.h"
#include "projects/Project.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct PlanStep {
    // What running the step does.
    struct Push {  // the git push of the git actions
        GitPlans::PushPlan plan;
        bool operator==(const Push&) const = default;
    };
    struct FreeUp {  // Cleaner::freeUp of these folders
        std::vector<Clutter> clutter;
        bool operator==(const FreeUp&) const = default;
    };
    struct SwitchToMain {  // the branch switch of the git actions
        GitPlans::SwitchPlan plan;
        bool operator==(const SwitchToMain&) const = default;
    };
    struct Note {  // nothing runs; the step only informs
        bool operator==(const Note&) const = default;
    };
    using Action = std::variant<Push, FreeUp, SwitchToMain, Note>;

    std::string title;      // the step's headline, an instruction
    std::string technical;  // the git command or the folder names
    std::string what;       // what it is about, for a reader who does not know Git
    std::string safe;       // why it loses nothing
    Action action = Note{};
    // What the step waits for before it can run; absent when it can run.
    std::optional<std::string> waitingFor{};
    // Offered for "Do all": the pane ticks steps with inDoAll, no waitingFor
    // and an action other than Note.
    bool inDoAll = true;
    std::int64_t bytes = 0;  // bytes freed; 0 for steps that free nothing

    bool operator==(const PlanStep&) const = default;
};

namespace Advice {

// At most six steps, in this order: push side branches, push live branches,
// remove spare worktrees, clear other clutter, switch to the main branch,
// leave untracked files. `map` may be null (no live branches known).
std::vector<PlanStep> plan(const Project& project, const ProductionMap* map,
                           const std::optional<GitPlans::PushPlan>& push,
                           const std::optional<GitPlans::SwitchPlan>& switchPlan);

// The summary sentence over all projects; `extra` is freeable space counted
// outside the projects' clutter (build-data folder, tool caches).
std::string headline(const std::vector<Project>& projects, std::int64_t extra);

}  // namespace Advice
