#pragma once
// Real git repositories for the git runner and check tests (the shared git
// fixture, see testing/GitFixture.h), with large committed files.

#include "testing/GitFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace git_test
