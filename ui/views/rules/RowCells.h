#pragma once
// What each cell of a list row says and in which colour, apart from the
// widgets: the project row, the GitHub row and the row's actions menu.

#include "git/GitHubRepo.h"
#include "projects/Project.h"
#include "ui/views/rules/Ink.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ProjectRowCells {

struct Colored {
    std::string text;
    Ink ink = Ink::text;
    bool operator==(const Colored&) const = default;
};
struct Git {
    std::string text;
    Ink dot = Ink::text3;
    Ink ink = Ink::text3;
    bool operator==(const Git&) const = default;
};
struct MenuItem {
    std::string key;  // "free", "archive", "backUp", "copyPath"; empty: a separator
    std::string title;
    std::string symbol;
    bool operator==(const MenuItem&) const = default;
};

// The tile's own symbol for the two cache entries, else none (the kind's icon).
std::optional<std::string> iconSymbol(const Project& p);
// "<kind> · <parent folder>", the tools count, or Xcode's line; "Duplicate" added.
std::string subLine(const Project& p);
// The project's bytes with its spare worktrees (unmeasured ones count 0).
std::int64_t sizeWithWorktrees(const Project& p);
std::string sizeText(const Project& p);
Colored clutter(const Project& p);
double share(const Project& p, std::int64_t largestClutter);
Git git(const Project& p);
std::string when(const std::optional<platform::TimePoint>& date, platform::TimePoint now);
std::string lastTouched(const Project& p, platform::TimePoint now);
Colored status(const Project& p);
std::vector<MenuItem> menu(const Project& p);
std::string accessibility(const Project& p, platform::TimePoint now);

}  // namespace ProjectRowCells

namespace GitHubRowCells {

// What GitHub's advice says of a repository: branches it would tidy and
// whether it would archive the whole repository.
struct Advice {
    int branches = 0;
    bool archive = false;
};
Advice advice(const GitHub::Repo& repo, platform::TimePoint now);

std::string owner(const GitHub::Repo& repo);
std::string subLine(const GitHub::Repo& repo);
std::string sizeText(const GitHub::Repo& repo);
ProjectRowCells::Colored branches(int n);
ProjectRowCells::Git git(const GitHub::Repo& repo, bool archiveAdvice);
std::string accessibility(const GitHub::Repo& repo, int branches);

}  // namespace GitHubRowCells
