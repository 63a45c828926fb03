/*
 * Finds the listed repositories that are not cloned here, fetches their details, and words the
 * dialog that follows choosing repositories. `load` runs the steps in order and checks between
 * them whether its answer is still wanted.
 */
#include "ui/window/state/GitHubList.h"

#include "language/L.h"
#include "platform/ThreadPool.h"

namespace GitHubList {

std::vector<GitHub::Repo> notHere(const std::vector<GitHub::Repo>& listed, const std::vector<Project>& projects) {
    std::vector<GitHub::Repo> out;
    for (const auto& repo : listed) {
        // The limit counts repositories kept, not those looked at, so cloned ones use up no
        // places. It also bounds how many details `load` asks for.
        if (out.size() == maxShown) break;
        if (!GitHub::isCloned(repo, projects)) out.push_back(repo);
    }
    return out;
}

std::vector<GitHub::Repo> withDetails(const GitHub::Client& github, const std::vector<GitHub::Repo>& repos,
                                      std::stop_token stop) {
    return platform::parallelMap<GitHub::Repo>(
        repos.size(), [&](std::size_t i) { return github.details(repos[i], 40, stop); }, detailsAtOnce);
}

Answer load(const GitHub::Client& github, const std::vector<Project>& projects, const Loads& loads,
            std::int64_t number, std::stop_token stop) {
    if (!github.isConnected()) return Answer{false, std::nullopt};
    auto listed = github.repositories(stop);
    // A failed listing and an overtaken load end alike, before the costly details. A load
    // overtaken later still returns its repositories, so whoever applies the answer must check the
    // number again.
    if (!listed || !loads.isCurrent(number)) return Answer{github.isConnected(), std::nullopt};
    auto detailed = withDetails(github, notHere(*listed, projects), stop);
    // Details cut short by the stop are not shown as if they were whole.
    if (stop.stop_requested()) return Answer{github.isConnected(), std::nullopt};
    return Answer{github.isConnected(), std::move(detailed)};
}

std::string chosenTitle(std::size_t repositories) {
    const std::string counted =
        L::count(std::int64_t(repositories), "repository", "repositories", "مستودع واحد", "مستودعان", "مستودعات", "مستودعًا");
    return L::format("{count} connected", "تم ربط {count}", {{"count", L::word(counted)}});
}

std::string chosenDetail(int notHere) {
    // Zero or less means everything chosen is already cloned. Here `notHere` is the count, hiding
    // the function of that name.
    if (notHere <= 0)
        return L::t("Read-only. They're all on this computer already, so they're checked with your projects.",
                    "للقراءة فقط. كلها على هذا الحاسوب مسبقًا، لذا تُفحص مع مشاريعك.");
    const bool one = notHere == 1;
    return L::format(one ? "Read-only. {n} isn't on this computer, so it's now under On GitHub."
                         : "Read-only. {n} aren't on this computer, so they're now under On GitHub.",
                     "للقراءة فقط. ما ليس منها على هذا الحاسوب ({n}) تجده الآن ضمن «على GitHub».", {{"n", L::number(notHere)}});
}

}  // namespace GitHubList
