#pragma once
// Real git repositories for the git action tests, in the shared fake home
// (testing/GitFixture.h): a bare repository stands in for the online copy, and
// working repositories push to it.

#include "testing/GitFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace git_repos {

inline void write(const std::string& repo, const std::string& name, const std::string& text) {
    std::ofstream(repo + "/" + name, std::ios::binary) << text;
}

// `work` with one commit on main, pushed to the bare repository `origin`
// (no upstream set).
inline void pushedToOrigin(const std::string& origin, const std::string& work) {
    testing_support::initBareRepo(origin);
    testing_support::initRepo(work);
    testing_support::commitFile(work, "a.txt", "a");
    testing_support::git(work, {"remote", "add", "origin", origin});
    testing_support::git(work, {"push", "-q", "origin", "main"});
}

// Puts new work (`file`) on the online main from another clone, "other" in `home`.
inline void pushFromElsewhere(const testing_support::GitHome& home, const std::string& origin,
                              const std::string& file) {
    const std::string other = home / "other";
    ASSERT_EQ(testing_support::tryGit(home.path(), {"clone", "-q", "-b", "main", origin, other}).status, 0);
    testing_support::commitFile(other, file, "elsewhere");
    testing_support::git(other, {"push", "-q", "origin", "main"});
}

// `count` new commits on the current branch, each changing `name`.
inline void commits(const std::string& repo, const std::string& name, int count) {
    for (int i = 0; i < count; ++i) testing_support::commitFile(repo, name, name + " " + std::to_string(i));
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

inline std::string head(const std::string& repo, const std::string& ref = "HEAD") {
    return testing_support::git(repo, {"rev-parse", "--verify", ref});
}

inline std::string currentBranch(const std::string& repo) {
    return testing_support::git(repo, {"symbolic-ref", "--short", "HEAD"});
}

}  // namespace git_repos

// Readable failures for the action records.
#include "git/GitActions.h"

#include <ostream>

// gtest finds a printer by the record's own namespace.
namespace GitPlans {

inline void PrintTo(const BranchToPush& b, std::ostream* os) { *os << b.branch << "(" << b.commits << ")"; }

inline void PrintTo(const PushPlan& p, std::ostream* os) {
    *os << "{remote " << p.remote << ", address " << p.remoteAddress << ", branches";
    for (const auto& b : p.branches) *os << " " << b.branch << "(" << b.commits << ")";
    *os << "}";
}

inline void PrintTo(const SwitchPlan& p, std::ostream* os) {
    *os << "{from " << p.from << ", to " << p.to << ", untracked " << p.untracked
        << ", blocker " << p.blocker.value_or("(none)") << "}";
}

}  // namespace GitPlans

namespace GitActions {

inline void PrintTo(const PushOutcome& r, std::ostream* os) {
    *os << "{pushed";
    for (const auto& b : r.pushed) *os << " " << b;
    *os << "; refused";
    for (const auto& b : r.refused) *os << " " << b;
    *os << "; failed";
    for (const auto& [b, why] : r.failed) *os << " " << b << ": " << why;
    *os << "}";
}

inline void PrintTo(const SwitchOutcome& r, std::ostream* os) {
    *os << "{switched " << r.switched << ", updated " << r.updated << ", message " << r.message << "}";
}

}  // namespace GitActions
