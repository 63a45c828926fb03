#pragma once
// Scoped folders for tests: a 0700 temporary folder removed at the end, and a
// fake home whose XDG folders point inside it, so no test touches the real
// user's files.

#include "platform/Environment.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testing_support {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "oz-test-");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Helpers that fail the test on error. Parent folders are created.
    std::string write(const std::string& relative, const std::string& contents = {}) const;
    std::string mkdir(const std::string& relative) const;
    std::string symlink(const std::string& target, const std::string& relative) const;

private:
    std::string path_;
};

// A home of the test's own for the life of the object: the installed
// environment's home, data, config and cache folders and support folder lie
// inside it. HOME and the XDG variables are set too, for the child programs
// (git) that read them; the product itself reads only the environment.
class FakeHome {
public:
    FakeHome();
    ~FakeHome();
    const std::string& path() const { return dir_.path(); }
    const TempDir& dir() const { return dir_; }

    // The environment this home installs, for a test that varies one folder.
    platform::Environment environment() const;

private:
    TempDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
    std::unique_ptr<platform::ScopedEnvironment> scoped_;
};

// A file of `size` zero bytes that takes no disk space (sparse), replacing
// whatever file was at `path`; fails the test on error.
void sparseFile(const std::string& path, off_t size);

// Points the installed environment's temporary folder (and TMPDIR, for child
// programs) at a folder of the test's own for the life of the object, so
// temporary files the code under test makes can be counted and never leak.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const std::string& path);
    ~ScopedTmpdir();
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    std::optional<std::string> saved_;
    std::unique_ptr<platform::ScopedEnvironment> scoped_;
};

// Every entry below `folder` by relative path: a file's bytes, a link's
// target ("-> target") or "<folder>"; two folders with equal trees hold the
// same bytes, links and empty folders.
std::map<std::string, std::string> tree(const std::string& folder);

// Runs a shell-free command for fixtures (git, truncate, ...); fails the test
// when it exits non-zero. Returns its standard output.
std::string run(const std::vector<std::string>& argv, const std::string& cwd = {});

}  // namespace testing_support
