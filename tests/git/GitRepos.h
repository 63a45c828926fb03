#pragma once
// Real git repositories for the git action tests: a fake home with git's
// system configuration shut out, a bare repository standing in for the online
// copy, and working repositories that push to it.

#include "platform/Process.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace git_repos {

class Home {
public:
    Home() {
        for (const char* name : {"GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        unsetenv("GIT_CONFIG_GLOBAL");
        home_.dir().write(".gitconfig",
                          "[user]\n\tname = Test\n\temail = test@example.invalid\n"
                          "[init]\n\tdefaultBranch = main\n"
                          "[advice]\n\tdetachedHead = false\n");
    }
    ~Home() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const testing_support::TempDir& dir() const { return home_.dir(); }
    std::string operator/(const std::string& relative) const { return home_.dir() / relative; }

private:
    testing_support::FakeHome home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Answer {
    int status = -1;
    std::string text;  // standard output without trailing line breaks
    std::string error;
};

inline Answer tryGit(const std::string& folder, const std::vector<std::string>& args) {
    platform::ProcessRequest r;
    r.executable = "git";
    r.arguments = {"-C", folder};
    r.arguments.insert(r.arguments.end(), args.begin(), args.end());
    const auto out = platform::runProcess(r);
    std::string text = out.output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return {out.status, text, out.error};
}

// git in `folder`; fails the test unless it succeeds.
inline std::string git(const std::string& folder, const std::vector<std::string>& args) {
    const auto answer = tryGit(folder, args);
    std::string line = "git -C " + folder;
    for (const auto& a : args) line += " " + a;
    EXPECT_EQ(answer.status, 0) << line << "\n" << answer.error;
    return answer.text;
}

inline std::string init(const std::string& folder) {
    testing_support::run({"git", "init", "-q", folder});
    return folder;
}

inline std::string initBare(const std::string& folder) {
    testing_support::run({"git", "init", "-q", "--bare", folder});
    return folder;
}

inline void write(const std::string& repo, const std::string& name, const std::string& text) {
    std::ofstream(repo + "/" + name, std::ios::binary) << text;
}

// Writes `name` and commits it; returns the new commit's hash.
inline std::string commit(const std::string& repo, const std::string& name, const std::string& text) {
    write(repo, name, text);
    git(repo, {"add", "--", name});
    git(repo, {"commit", "-q", "-m", "change " + name});
    return git(repo, {"rev-parse", "HEAD"});
}

// `count` new commits on the current branch, each changing `name`.
inline void commits(const std::string& repo, const std::string& name, int count) {
    for (int i = 0; i < count; ++i) commit(repo, name, name + " " + std::to_string(i));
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
    return git(repo, {"rev-parse", "--verify", ref});
}

inline std::string currentBranch(const std::string& repo) {
    return git(repo, {"symbolic-ref", "--short", "HEAD"});
}

}  // namespace git_repos

// Readable failures for the action records.
#include "git/GitActions.h"

#include <ostream>

namespace GitActions {

inline void PrintTo(const BranchToPush& b, std::ostream* os) { *os << b.branch << "(" << b.commits << ")"; }

inline void PrintTo(const PushPlan& p, std::ostream* os) {
    *os << "{remote " << p.remote << ", address " << p.remoteAddress << ", branches";
    for (const auto& b : p.branches) *os << " " << b.branch << "(" << b.commits << ")";
    *os << "}";
}

inline void PrintTo(const PushResult& r, std::ostream* os) {
    *os << "{pushed";
    for (const auto& b : r.pushed) *os << " " << b;
    *os << "; refused";
    for (const auto& b : r.refused) *os << " " << b;
    *os << "; failed";
    for (const auto& [b, why] : r.failed) *os << " " << b << ": " << why;
    *os << "}";
}

inline void PrintTo(const SwitchPlan& p, std::ostream* os) {
    *os << "{from " << p.from << ", to " << p.to << ", untracked " << p.untracked
        << ", blocker " << p.blocker.value_or("(none)") << "}";
}

inline void PrintTo(const SwitchResult& r, std::ostream* os) {
    *os << "{switched " << r.switched << ", updated " << r.updated << ", message " << r.message << "}";
}

}  // namespace GitActions
