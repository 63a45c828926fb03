// Saving local-only branches online.
#include "git/GitActions.h"

#include "git/detail/Remote.h"
#include "git/detail/Text.h"
#include "language/L.h"
#include "projects/GitCheck.h"

#include <set>

namespace GitActions {
namespace {

using detail::contains;

constexpr std::string_view heads = "refs/heads/";

struct LocalBranch {
    std::string tip;
    std::string name;
};

// Every local branch with its tip commit, in git's order. The full ref name is
// asked for and cut here: git's short form turns "main" into "heads/main"
// when a tag of the same name exists.
std::vector<LocalBranch> localBranches(const std::string& folder) {
    std::vector<LocalBranch> branches;
    const auto lines =
        platform::git::read({"for-each-ref", "refs/heads", "--format=%(objectname) %(refname)"}, folder)
            .lines();
    for (const auto& line : lines) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos || blank == 0 || blank + 1 == line.size()) continue;
        const std::string ref = line.substr(blank + 1);
        if (!detail::startsWith(ref, heads) || ref.size() == heads.size()) continue;
        branches.push_back({line.substr(0, blank), ref.substr(heads.size())});
    }
    return branches;
}

// The commits of `branch` that no remote has; 0 when git cannot say.
int unpushedCount(const std::string& branch, const std::string& folder) {
    const auto out = platform::git::read(
        {"rev-list", "--count", std::string(heads) + branch, "--not", "--remotes"}, folder);
    return detail::wholeNumber(out.text).value_or(0);
}

std::vector<BranchToPush> branchesToPush(const std::string& folder) {
    const auto unpushed =
        platform::git::read({"rev-list", "--branches", "--not", "--remotes"}, folder).lines();
    if (unpushed.empty()) return {};
    const std::set<std::string> commits(unpushed.begin(), unpushed.end());
    std::vector<BranchToPush> branches;
    for (const auto& branch : localBranches(folder)) {
        if (!commits.count(branch.tip)) continue;  // some remote already has its tip
        const int count = unpushedCount(branch.name, folder);
        if (count > 0) branches.push_back({branch.name, count});
    }
    return branches;
}

bool refusedByRemote(const std::string& output) {
    return contains(output, "[rejected]") || contains(output, "non-fast-forward") ||
           contains(output, "fetch first");
}

}  // namespace

std::optional<PushPlan> pushPlan(const std::string& folder) {
    const auto remote = detail::remoteName(folder);
    if (!remote) return std::nullopt;
    auto branches = branchesToPush(folder);
    if (branches.empty()) return std::nullopt;
    const auto url = platform::git::read({"config", "--get", "remote." + *remote + ".url"}, folder);
    return PushPlan{*remote, GitCheck::displayRemote(url.text), std::move(branches)};
}

PushOutcome push(const PushPlan& plan, const std::string& folder, const Progress& progress) {
    PushOutcome result;
    for (const auto& [branch, commits] : plan.branches) {
        if (progress) progress(L::format("Saving {branch}", "جارٍ حفظ {branch}", {{"branch", L::name(branch)}}));
        // The branch goes to the branch of the same name and nowhere else.
        const std::string ref = std::string(heads) + branch;
        const auto out = run({"push", "--porcelain", "--", plan.remote, ref + ":" + ref}, folder);
        if (out.ok()) {
            result.pushed.push_back(branch);
            (void)run({"branch", "--set-upstream-to=" + plan.remote + "/" + branch, "--", branch}, folder);
        } else if (refusedByRemote(out.text)) {
            result.refused.push_back(branch);
        } else {
            result.failed.emplace_back(branch, plainReason(out.text));
        }
    }
    return result;
}

}  // namespace GitActions
