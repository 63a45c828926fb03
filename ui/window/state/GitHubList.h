#pragma once
// What the main window's GitHub rows hold: the repositories GitHub lists
// that are not cloned on this computer, at most `maxShown`, each with its
// details, in the listing's order. Loads may overlap; a generation number
// lets only the newest one's answer reach the list. Plain C++: the window
// runs `load` on a worker and applies the answer on the GUI thread.

#include "git/GitHub.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace GitHubList {

inline constexpr std::size_t maxShown = 60;
inline constexpr unsigned detailsAtOnce = 8;

// The repositories not cloned among `projects`, in order, the first maxShown.
std::vector<GitHub::Repo> notHere(const std::vector<GitHub::Repo>& listed, const std::vector<Project>& projects);

// Each repository's details, at most detailsAtOnce requests in flight; the
// results keep the given order however they finish. Once `stop` is asked the
// requests left end at once.
std::vector<GitHub::Repo> withDetails(const GitHub::Client& github, const std::vector<GitHub::Repo>& repos,
                                      std::stop_token stop = {});

struct Answer {
    bool connected = false;  // false: the list empties
    // None: the listing failed, and the list keeps what it shows.
    std::optional<std::vector<GitHub::Repo>> repos;
};
// Which load's answer may still be applied: every load takes a new number,
// and only the newest counts. Read from any thread.
class Loads {
public:
    std::int64_t start() { return ++generation_; }
    bool isCurrent(std::int64_t load) const { return load == generation_.load(); }
    std::int64_t generation() const { return generation_.load(); }

private:
    std::atomic<std::int64_t> generation_{0};
};

// One whole load against GitHub: the listing, the repositories not here and
// their details; the details are not asked for once a newer load started.
// `connected` is read at the end, so a sign-out during the load empties the
// list. Blocks; run it on a worker. A stop ends the requests under way; the
// answer then has no repos (the list keeps what it shows).
Answer load(const GitHub::Client& github, const std::vector<Project>& projects, const Loads& loads,
            std::int64_t number, std::stop_token stop = {});

// The words of the dialog shown after repositories were chosen for the app.
std::string chosenTitle(std::size_t repositories);
std::string chosenDetail(int notHere);

}  // namespace GitHubList
