#pragma once
// Fixtures for the finder, reader, worktree, copy and scan tests. Their git
// runs in the shared fake home (testing/GitFixture.h), so neither the
// machine's nor the user's git settings can change what the tests see.

#include "testing/GitFixture.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace scan_fixtures {

// A repository with one committed file.
inline std::string newRepo(const std::string& folder) {
    testing_support::initRepo(folder);
    testing_support::commitFile(folder, "README.md", "hello\n");
    return folder;
}

// Sets a path's modification time (seconds since 1970), link or not.
inline void touch(const std::string& path, long seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace scan_fixtures
