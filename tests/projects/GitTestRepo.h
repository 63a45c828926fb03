#pragma once
// Real git repositories for the git runner and check tests, made in a fake
// home with git's system and global configuration shut out, and with commit
// dates the test chooses.

#include "platform/Process.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace git_test {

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
    const testing_support::TempDir& dir() const { return home_.dir(); }
    std::string operator/(const std::string& relative) const { return home_.dir() / relative; }

private:
    testing_support::FakeHome home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// git in `folder`; `when` (seconds since 1970) sets both commit dates.
inline std::string git(const std::string& folder, const std::vector<std::string>& args,
                       std::optional<long long> when = std::nullopt) {
    platform::ProcessRequest r;
    r.executable = "git";
    r.arguments = {"-C", folder};
    r.arguments.insert(r.arguments.end(), args.begin(), args.end());
    if (when) {
        const std::string date = "@" + std::to_string(*when) + " +0000";
        r.environment = {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}};
    }
    const auto out = platform::runProcess(r);
    std::string line = "git";
    for (const auto& a : r.arguments) line += " " + a;
    EXPECT_EQ(out.status, 0) << line << "\n" << out.error;
    std::string text = out.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

inline std::string init(const std::string& folder) {
    testing_support::run({"git", "init", "-q", folder});
    return folder;
}

// Writes `name` and commits it; returns the new commit's hash.
inline std::string commit(const std::string& repo, const std::string& name, const std::string& text,
                          std::optional<long long> when = std::nullopt) {
    {
        std::ofstream(repo + "/" + name, std::ios::binary) << text;
    }
    git(repo, {"add", "--", name});
    git(repo, {"commit", "-q", "-m", "change " + name}, when);
    return git(repo, {"rev-parse", "HEAD"});
}

// A sparse file of `size` bytes (zeros), committed.
inline std::string commitSized(const std::string& repo, const std::string& name, off_t size,
                               char mark = 0) {
    const std::string path = repo + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, size), 0);
    if (mark) {
        EXPECT_EQ(::pwrite(fd, &mark, 1, 0), 1);  // different content, same size
    }
    ::close(fd);
    git(repo, {"add", "--", name});
    git(repo, {"commit", "-q", "-m", "add " + name});
    return git(repo, {"rev-parse", "HEAD"});
}

}  // namespace git_test
