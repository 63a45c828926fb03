/*
 * Gives tests folders, a home and a TMPDIR of their own, and helpers to fill, run in and compare
 * them. The guards change two things together, the process's environment variables and the
 * installed platform environment, and put both back in their destructors. FakeHome builds on
 * TempDir, so its folder exists before anything points at it and is removed after everything has
 * stopped doing so.
 */
#include "testing/TempDir.h"

#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Process.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir(const std::string& prefix) {
    auto made = platform::files::makeTempFolder(prefix);
    // A constructor cannot return an error, and a test without its folder has nothing to work on,
    // so this throws where the helpers below merely record a failure.
    if (!made) throw std::runtime_error("cannot make a temporary folder: " + made.error().message);
    path_ = platform::files::resolved(*made);
}

// A failed removal is dropped on purpose: the test's result does not depend on it, and a
// destructor should not throw.
TempDir::~TempDir() { (void)platform::files::removeTree(path_); }

std::string TempDir::write(const std::string& relative, const std::string& contents) const {
    std::string full = path_ + "/" + relative;
    // EXPECT rather than ASSERT, here and in the other helpers that return a value: ASSERT returns
    // from the function without one.
    EXPECT_TRUE(platform::files::makeFolders(platform::files::parent(full)).ok());
    auto written = platform::files::writeAtomically(full, contents);
    EXPECT_TRUE(written.ok()) << full;
    return full;
}

std::string TempDir::mkdir(const std::string& relative) const {
    std::string full = path_ + "/" + relative;
    EXPECT_TRUE(platform::files::makeFolders(full).ok()) << full;
    return full;
}

std::string TempDir::symlink(const std::string& target, const std::string& relative) const {
    std::string full = path_ + "/" + relative;
    EXPECT_TRUE(platform::files::makeFolders(platform::files::parent(full)).ok());
    // The target is stored as given and need not exist; a relative one is resolved from the link's
    // own folder, not from path_.
    EXPECT_EQ(::symlink(target.c_str(), full.c_str()), 0) << full;
    return full;
}

namespace {
const char* const kHomeVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}

FakeHome::FakeHome() : dir_("oz-home-") {
    for (const char* name : kHomeVariables) {
        const char* value = std::getenv(name);
        // nullopt records a variable that was not set, as distinct from one set to an empty
        // string, so the destructor knows whether to set or unset it.
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_.path() + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.path() + "/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_.path() + "/.cache").c_str(), 1);
    scoped_ = std::make_unique<platform::ScopedEnvironment>(environment());
}

platform::Environment FakeHome::environment() const { return platform::Environment::sandboxed(dir_.path()); }

FakeHome::~FakeHome() {
    for (const auto& [name, value] : saved_) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
    // dir_ is the first member and so is destroyed last, after this guard is gone.
    scoped_.reset();
}

void sparseFile(const std::string& path, off_t size) {
    // O_TRUNC drops old content first; otherwise the start of an existing file would keep its
    // bytes. ftruncate then extends the empty file with a hole that reads as zeros.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, size), 0) << path;
    ::close(fd);
}

ScopedTmpdir::ScopedTmpdir(const std::string& path) {
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    setenv("TMPDIR", path.c_str(), 1);
    platform::Environment e = platform::environment();
    // The environment gets the standardized path, while TMPDIR above keeps the spelling the test
    // gave.
    e.tempDir = platform::files::standardize(path);
    scoped_ = std::make_unique<platform::ScopedEnvironment>(std::move(e));
}

ScopedTmpdir::~ScopedTmpdir() {
    scoped_.reset();
    if (saved_) setenv("TMPDIR", saved_->c_str(), 1);
    else unsetenv("TMPDIR");
}

std::string run(const std::vector<std::string>& argv, const std::string& cwd) {
    platform::ProcessRequest request;
    // An empty argv throws std::out_of_range here. The remaining strings are passed as separate
    // arguments, so spaces and quotes in them need no escaping.
    request.executable = argv.at(0);
    request.arguments.assign(argv.begin() + 1, argv.end());
    if (!cwd.empty()) request.workingDirectory = cwd;
    auto out = platform::runProcess(request);
    std::string line;
    for (const auto& a : argv) line += a + " ";
    EXPECT_EQ(out.status, 0) << line << "\n" << out.error;
    return out.output;
}

std::map<std::string, std::string> tree(const std::string& folder) {
    namespace files = platform::files;
    std::map<std::string, std::string> out;
    files::walk(folder, [&](const files::WalkEntry& entry) {
        // The leading slash stays: below "/t/a", the entry "/t/a/b" gets the key "/b". Keys do not
        // contain the folder itself, so trees from two places can be compared.
        const std::string relative = entry.path.substr(folder.size());
        if (S_ISLNK(entry.info.st_mode)) {
            char target[4096];
            const ssize_t size = ::readlink(entry.path.c_str(), target, sizeof target);
            // readlink adds no terminating zero, so its result sets the length; a failed call (-1)
            // gives an empty target.
            out[relative] = "-> " + std::string(target, size > 0 ? static_cast<std::size_t>(size) : 0);
        } else if (S_ISDIR(entry.info.st_mode)) {
            out[relative] = "<folder>";
        } else {
            // A file that cannot be read still gets an entry, so it does not vanish from a
            // comparison.
            out[relative] = files::readFile(entry.path).valueOr("<unreadable>");
        }
        return files::WalkAction::proceed;
    });
    return out;
}

}  // namespace testing_support
