#pragma once
// Fixtures for the finder, reader, worktree, copy and scan tests: a fake home
// with its own git configuration, so neither the machine's nor the user's git
// settings can change what the tests see.

#include "testing/TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

namespace scan_fixtures {

class GitHome {
public:
    GitHome() {
        remember("GIT_CONFIG_NOSYSTEM");
        remember("GIT_CONFIG_GLOBAL");
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        unsetenv("GIT_CONFIG_GLOBAL");
        home_.dir().write(".gitconfig",
                          "[user]\n\tname = Test\n\temail = test@example.invalid\n"
                          "[init]\n\tdefaultBranch = main\n"
                          "[advice]\n\tdetachedHead = false\n");
    }
    ~GitHome() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    const std::string& path() const { return home_.path(); }
    const testing_support::TempDir& dir() const { return home_.dir(); }
    std::string operator/(const std::string& relative) const { return home_.path() + "/" + relative; }

private:
    void remember(const char* name) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    testing_support::FakeHome home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// git with its arguments in `folder`; fails the test when git does.
inline std::string git(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", folder});
    return testing_support::run(args);
}

// A repository with one committed file.
inline void commitFile(const std::string& repo, const std::string& name, const std::string& text) {
    std::ofstream(repo + "/" + name) << text;
    git(repo, {"add", name});
    git(repo, {"commit", "-q", "-m", "add " + name});
}

inline std::string newRepo(const std::string& folder) {
    testing_support::run({"git", "init", "-q", folder});
    commitFile(folder, "README.md", "hello\n");
    return folder;
}

// Sets a path's modification time (seconds since 1970), link or not.
inline void touch(const std::string& path, long seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace scan_fixtures
