#pragma once
// The app's two git actions that change a repository: saving local-only
// branches online (push) and putting a project back on its default branch
// (switch). Each comes as a plan, worked out with questions in the git
// runner's read mode while the project's report is made, and the action
// itself, run in its write mode only when the user confirms the step.
//
// Everything here is synchronous and stateless: each call blocks its thread
// while git runs, so callers run them on background threads. No call ever
// fails for a git problem; git's complaints become plain sentences for the
// user (in the interface language, through L::t) inside the results.
//
// Names that come from the repository (branches, remotes) are never put where
// git could read them as options: they follow "--" or sit inside a
// "refs/heads/..." form.

#include "projects/GitActionPlans.h"
#include "platform/GitRunner.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace GitActions {

// The plans live with the project model, which stores them in impact
// reports; this folder makes and runs them.
using GitPlans::BranchToPush;
using GitPlans::PushPlan;
using GitPlans::SwitchBlock;
using GitPlans::SwitchPlan;

struct PushOutcome {
    std::vector<std::string> pushed;   // saved online
    std::vector<std::string> refused;  // the remote has work this computer lacks
    std::vector<std::pair<std::string, std::string>> failed;  // branch, plain sentence why
    bool operator==(const PushOutcome&) const = default;
};

struct SwitchOutcome {
    bool switched = false;  // the project is now on the plan's `to`
    bool updated = false;   // and was brought up to date with the online copy
    std::string message;    // the sentence to show
    bool operator==(const SwitchOutcome&) const = default;
};

// Receives one sentence before each branch is pushed, on the calling thread.
using Progress = std::function<void(const std::string&)>;

// The branches of `folder` with commits no remote has, and where they go;
// absent when there is no remote or nothing to save online.
std::optional<PushPlan> pushPlan(const std::string& folder);

// Pushes each branch of the plan to the branch of the same name on the plan's
// remote, never forced, and makes each pushed branch follow its online copy.
// Every branch is tried; one failure never stops the others.
PushOutcome push(const PushPlan& plan, const std::string& folder, const Progress& progress);

// How to put `folder` back on its default branch ("main", "master", "trunk",
// else the remote's default); absent when it is already there, or when the
// current or the default branch cannot be found.
std::optional<SwitchPlan> switchPlan(const std::string& folder);

// Runs a plan without a blocker: switches, then brings the branch up to date
// with a fast-forward-only pull when there is a remote. Never discards work.
SwitchOutcome switchToMain(const SwitchPlan& plan, const std::string& folder);

// Git children that change a repository may legitimately run long (a large
// push over a slow line), but never without end: after this many seconds the
// child is stopped and its answer is a failure.
inline constexpr double writeTimeout = 1800;

// A change: git in the runner's write mode in `folder`, standard input empty,
// stopped after `timeout` seconds. Unlike a read, git's error output is kept:
// `text` holds standard error followed by standard output, UTF-8 repaired,
// not trimmed. A git that cannot start gives status -1 with "Git couldn't
// start."; one stopped at the time-out gives status -1 with a sentence saying
// so. One ended through `stop` gives status -1 and no text: the caller asked.
platform::git::Output run(const std::vector<std::string>& args, const std::string& folder,
                          double timeout = writeTimeout, std::stop_token stop = {});

// One sentence for the user from git's output: a known kind of trouble in
// plain words, else git's own words (its first "fatal:"/"error:" message, or
// its first line that is not a hint or a progress line).
std::string plainReason(std::string_view output);

}  // namespace GitActions
