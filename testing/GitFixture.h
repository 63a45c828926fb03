#pragma once
// Real git repositories for tests: a fake home whose git configuration is the
// test's own (the machine's and the user's settings shut out), and small
// helpers that run git in a folder and fail the test when it fails.

#include "testing/TempDir.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A FakeHome with GIT_CONFIG_NOSYSTEM set, GIT_CONFIG_GLOBAL cleared and a
// .gitconfig that gives a fixed identity, "main" as the first branch and no
// detached-head advice. Everything is restored at the end.
class GitHome {
public:
    GitHome();
    ~GitHome();
    GitHome(const GitHome&) = delete;
    GitHome& operator=(const GitHome&) = delete;

    const std::string& path() const { return home_.path(); }
    const TempDir& dir() const { return home_.dir(); }
    std::string operator/(const std::string& relative) const { return home_.dir() / relative; }

private:
    FakeHome home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct GitAnswer {
    int status = -1;
    std::string text;  // standard output without trailing line breaks and spaces
    std::string error;
};

// git with `args` in `folder`, whatever comes of it. `when` (seconds since
// 1970) sets both commit dates.
GitAnswer tryGit(const std::string& folder, const std::vector<std::string>& args,
                 std::optional<long long> when = std::nullopt);

// The same, failing the test unless git succeeds; its standard output.
std::string git(const std::string& folder, const std::vector<std::string>& args,
                std::optional<long long> when = std::nullopt);

// `git init` (or `git init --bare`) of `folder`; returns `folder`.
std::string initRepo(const std::string& folder);
std::string initBareRepo(const std::string& folder);

// Writes `name` in `repo` (its folder must exist) and commits it; returns the
// new commit's hash.
std::string commitFile(const std::string& repo, const std::string& name, const std::string& text,
                       std::optional<long long> when = std::nullopt);

// Gives the repository `repo` configuration under which git would start a
// program of the repository's choosing: a content filter (clean, smudge and
// long-running process) and a text conversion on every file, an fsmonitor
// hook, an external diff and a pager. Each writes a file named after its role
// into the folder `markers` when it runs, so an empty `markers` proves that
// nothing ran. The setting lives in the repository's own configuration and
// its info/attributes (shared by its linked worktrees).
void armRepository(const std::string& repo, const std::string& markers);

// The names in `folder` (an empty list when it is missing).
std::vector<std::string> namesIn(const std::string& folder);

}  // namespace testing_support
