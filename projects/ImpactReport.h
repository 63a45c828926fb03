#pragma once
// What of one project can go and what must stay: its production map, the
// git actions' push and switch plans, the recommended clean-ups with their
// evidence, and a sentence for each thing kept because production or unsaved
// work depends on it. Making a report only reads: project files, file sizes
// and read-only git questions; it never changes anything.

#include "platform/Ids.h"
#include "projects/GitActionPlans.h"
#include "projects/ProductionMap.h"
#include "projects/Project.h"
#include "projects/Recommendation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace ImpactReport {

// Smallest size of a big file that nothing uses (5 MiB).
inline constexpr std::int64_t largeFile = 5'242'880;
// Smallest size of a data file worth moving out of the code (1 MiB).
inline constexpr std::int64_t dataFile = 1'048'576;
// Top-level folders that hold build output.
const std::unordered_set<std::string>& buildFolders();

// The name index takes at most this much file text per report (30 MiB).
inline constexpr std::int64_t textBudget = 31'457'280;
// Branches looked at per report, one git child each.
inline constexpr std::size_t branchLimit = 40;
// Source files listed as unreached, at most.
inline constexpr std::size_t unreachedLimit = 200;

struct Outcome {
    ProductionMap map{};
    std::vector<Recommendation> recommendations{};  // in report order (Recommendation::sort)
    std::optional<GitPlans::PushPlan> push{};
    std::optional<GitPlans::SwitchPlan> switchPlan{};
    // One finished sentence per thing kept, in the order the rules made them.
    std::vector<std::string> kept{};

    bool operator==(const Outcome&) const = default;
};

// The git actions' plan makers, given by the caller: the git actions link
// this folder, so it cannot call them itself. Each takes the project folder;
// an empty function gives no plan.
struct GitPlanners {
    std::function<std::optional<GitPlans::PushPlan>(const std::string& folder)> push{};
    std::function<std::optional<GitPlans::SwitchPlan>(const std::string& folder)> switchPlan{};
};

// The report of `project`. `others` are the projects to compare copies
// against (it may hold the project itself); ages are measured to `now`.
// Synchronous and slow (file reading, git children): call it off the main
// thread. Never fails; every problem means fewer findings.
Outcome make(const Project& project, const std::vector<Project>& others, platform::TimePoint now,
            const GitPlanners& planners = {});

// `make` after its first two steps: the rules over a map already read and
// plans already made. Still reads the project's files and asks git.
Outcome judge(const Project& project, const std::vector<Project>& others, platform::TimePoint now,
             ProductionMap map, std::optional<GitPlans::PushPlan> push = std::nullopt,
             std::optional<GitPlans::SwitchPlan> switchPlan = std::nullopt);

// The report as one Markdown text in the interface language: what stays,
// then what can move. Pure.
std::string markdown(const Outcome& report, const Project& project);

}  // namespace ImpactReport
