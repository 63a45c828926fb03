#include "ui/window/state/GitHubList.h"

#include "platform/ThreadPool.h"

namespace GitHubList {

std::vector<GitHub::Repo> notHere(const std::vector<GitHub::Repo>& listed, const std::vector<Project>& projects) {
    std::vector<GitHub::Repo> out;
    for (const auto& repo : listed) {
        if (out.size() == maxShown) break;
        if (!GitHub::isCloned(repo, projects)) out.push_back(repo);
    }
    return out;
}

std::vector<GitHub::Repo> withDetails(const std::vector<GitHub::Repo>& repos) {
    return platform::parallelMap<GitHub::Repo>(
        repos.size(), [&](std::size_t i) { return GitHub::details(repos[i]); }, detailsAtOnce);
}

Answer load(const std::vector<Project>& projects, const Loads& loads, std::int64_t number) {
    if (!GitHub::isConnected()) return Answer{false, std::nullopt};
    auto listed = GitHub::repositories();
    if (!listed || !loads.isCurrent(number)) return Answer{GitHub::isConnected(), std::nullopt};
    auto detailed = withDetails(notHere(*listed, projects));
    return Answer{GitHub::isConnected(), std::move(detailed)};
}

}  // namespace GitHubList
