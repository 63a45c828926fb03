#pragma once
// Records for tests that care about a few of their fields; every other field
// keeps the value a default-built record has.

#include "git/GitHubRepo.h"
#include "projects/Project.h"

#include <cstdint>
#include <optional>
#include <string>

namespace testing_support {

// A clutter folder at `url`; unmeasured unless a size is given.
inline Clutter clutterAt(std::string url, std::int64_t size = -1, Clutter::Kind kind = Clutter::Kind::nodeModules) {
    Clutter c;
    c.url = std::move(url);
    c.kind = kind;
    c.size = size;
    return c;
}

// A git report that knows only the checked-out branch.
inline GitReport gitReportOnBranch(std::optional<std::string> branch) {
    GitReport r;
    r.branch = std::move(branch);
    return r;
}

// A git report with uncommitted changes and nothing else.
inline GitReport gitReportWithChanges(int uncommitted) {
    GitReport r;
    r.uncommitted = uncommitted;
    return r;
}

// A GitHub repository as the list gives it, before its details are read.
inline GitHub::Repo gitHubRepo(std::string fullName, std::string name = {}, std::string htmlURL = {},
                               std::string cloneURL = {}) {
    GitHub::Repo r;
    r.fullName = std::move(fullName);
    r.name = std::move(name);
    r.htmlURL = std::move(htmlURL);
    r.cloneURL = std::move(cloneURL);
    return r;
}

}  // namespace testing_support
