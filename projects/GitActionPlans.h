#pragma once
// The records of the git actions' two plans: which branches to push where,
// and the switch back to the default branch. They live here, below the git
// actions, because the impact report stores them and the plan steps carry
// them as payloads, while the git actions (which make and run them) link this
// folder. The operations that make the plans (GitActions::pushPlan,
// GitActions::switchPlan) are declared with the git actions, which name these
// records as their own; code here gets them injected by its caller.

#include <optional>
#include <string>
#include <vector>

namespace GitPlans {

// One local branch with the number of its commits the remote does not have.
struct BranchToPush {
    std::string branch;
    int commits = 0;
    bool operator==(const BranchToPush&) const = default;
};

struct PushPlan {
    std::string remote;         // the git remote's name ("origin" when present)
    std::string remoteAddress;  // GitCheck::displayRemote form
    std::vector<BranchToPush> branches{};  // in order

    // Sum of the branches' commits; 0 without branches.
    int commits() const {
        int total = 0;
        for (const auto& b : branches) total += b.commits;
        return total;
    }
    bool operator==(const PushPlan&) const = default;
};

// What keeps a switch from running yet.
enum class SwitchBlock {
    uncommittedChanges,  // tracked files changed and not committed
    localOnlyWork,       // the branch has commits that exist only on this computer
};

struct SwitchPlan {
    std::string from;  // the branch the folder is on
    std::string to;    // the default branch to put it back on
    int untracked = 0; // files in the folder that git does not track
    // Why the switch cannot run yet, a finished sentence in the interface
    // language; absent when it can run.
    std::optional<std::string> blocker{};
    // The same reason for decisions (the plan steps let "Do all" save
    // local-only work first); set together with `blocker`.
    std::optional<SwitchBlock> blockedBy{};
    bool operator==(const SwitchPlan&) const = default;
};

}  // namespace GitPlans
