#pragma once
// Real git repositories for the git runner and check tests (the shared git
// fixture, see testing/GitFixture.h), with large committed files.

#include "config/AppConfig.h"
#include "projects/LargeFileCache.h"
#include "testing/GitFixture.h"
#include "testing/Seams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <sys/types.h>

namespace git_test {

// A sparse file of `size` bytes (zeros), committed. A `mark` byte at the start
// gives different content of the same size.
inline std::string commitSized(const std::string& repo, const std::string& name, off_t size,
                               char mark = 0) {
    const std::string path = repo + "/" + name;
    testing_support::sparseFile(path, size);
    if (mark) std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).put(mark);
    testing_support::git(repo, {"add", "--", name});
    testing_support::git(repo, {"commit", "-q", "-m", "add " + name});
    return testing_support::git(repo, {"rev-parse", "HEAD"});
}

// For its life the support folder is "support" in `home`, and the large-file
// cache starts and ends empty. Declare it after the home it points into.
class LargeFileCacheInHome {
public:
    explicit LargeFileCacheInHome(const testing_support::GitHome& home) : support_(home / "support") {
        LargeFileCache::reset();
    }
    ~LargeFileCacheInHome() { LargeFileCache::reset(); }
    LargeFileCacheInHome(const LargeFileCacheInHome&) = delete;
    LargeFileCacheInHome& operator=(const LargeFileCacheInHome&) = delete;

private:
    testing_support::ScopedSupportFolder support_;
};

}  // namespace git_test
