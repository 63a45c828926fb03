// The demo's sample GitHub repositories: what the GitHub rows and the
// repository page show without any network.

#include "app/shell/DemoProjects.h"

#include "git/GitHub.h"

namespace {

platform::TimePoint daysBefore(platform::TimePoint now, int days) { return now - std::chrono::hours(24 * days); }

// Takes the name from after the '/': "northwind/legacy-billing" gives "legacy-billing". With no
// '/', npos + 1 wraps to 0 and the whole text is kept. The clone address is built from htmlURL, so
// that is set first.
GitHub::Repo sample(const std::string& fullName) {
    GitHub::Repo repo;
    repo.fullName = fullName;
    repo.name = fullName.substr(fullName.find('/') + 1);
    repo.htmlURL = std::string(GitHub::publicWeb) + "/" + fullName;
    repo.cloneURL = repo.htmlURL + ".git";
    return repo;
}

}  // namespace

// Dates are counted back from `now`, so the ages shown stay the same whenever the demo runs.
std::vector<GitHub::Repo> DemoProjects::gitHubRepos(platform::TimePoint now) {
    using Branch = GitHub::Branch;
    GitHub::Repo billing = sample("northwind/legacy-billing");
    billing.isPrivate = true;
    billing.pushedAt = daysBefore(now, 430);
    billing.sizeKB = 86'000;
    // In both lists a branch has a date only when its number is above zero.
    billing.branches = {Branch{"main", true, std::nullopt, std::nullopt}, Branch{"feature/invoices-v2", false, 0, std::nullopt},
                        Branch{"fix/rounding", false, 0, std::nullopt},
                        Branch{"spike/stripe-migration", false, 14, daysBefore(now, 470)}};

    GitHub::Repo site = sample("northwind/marketing-site");
    site.pushedAt = daysBefore(now, 3);
    site.sizeKB = 12'400;
    site.branches = {Branch{"main", true, std::nullopt, std::nullopt}, Branch{"preview", false, std::nullopt, std::nullopt},
                     Branch{"feature/pricing-page", false, 6, daysBefore(now, 2)}, Branch{"old/blog-redesign", false, 0, std::nullopt},
                     Branch{"experiment/3d-hero", false, 9, daysBefore(now, 260)}};
    // These names repeat entries of `branches` above, so a rename there is needed here too.
    site.reviewBranches = {"feature/pricing-page"};
    site.deployedBranches = {{"main", "production"}, {"preview", "preview"}};
    site.usesActions = true;
    return {billing, site};
}
