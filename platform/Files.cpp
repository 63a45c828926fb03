/*
 * Handles paths as text, and reads, replaces, moves, removes and lists files through direct system
 * calls. Replacing a file means writing a temporary one beside it and renaming that over the
 * target, so a reader finds the old content or the new, not a mixture; AtomicFile syncs before the
 * rename and replaceUnsynced does not. Removing and walking trees work from open folder
 * descriptors and do not follow links found below the start. Most failures leave through fileError
 * with the errno of the call that failed.
 */
#include "platform/Files.h"

#include "platform/Fd.h"

#include "platform/Environment.h"
#include "platform/FileErrors.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::files {

namespace {

// Writes all of `data`, retrying short writes and interrupted calls.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too, since trying again could loop forever.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// Works on the text alone, so ".." takes away the name before it even when that name is a link.
// "/a/./b/../c/" gives "/a/c", "/.." gives "/", "../x" stays as it is, and "a/.." gives ".".
std::string standardize(std::string_view path) {
    bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // In a relative path a leading ".." has nothing to take away and is kept; in an
            // absolute one it is dropped, as the root has no parent.
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
        } else {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    if (out.empty()) out.assign(1, absolute ? '/' : '.');
    return out;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    // realpath fails when a part of the path is missing. The fallback only tidies the text, so a
    // relative path then stays relative.
    if (::realpath(path.c_str(), buffer)) return buffer;
    return standardize(path);
}

// Only adds the slash when it is missing and tidies nothing: an empty folder gives "/name".
std::string join(std::string_view folder, std::string_view name) {
    std::string out(folder);
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    size_t slash = path.rfind('/');
    // Trailing slashes are gone by now, so "/a/b/" gives "b", while "/" is returned whole.
    if (slash == std::string_view::npos || path == "/") return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string parent(std::string_view path) {
    std::string p = standardize(path);
    size_t slash = p.rfind('/');
    // "a" has no slash and gives ".", "/a" gives "/", and "/a/b/" gives "/a".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

Kind kindOf(const std::string& path) {
    struct stat st;
    // lstat looks at a link itself, so a link to a folder is a symlink and not a directory, and a
    // dangling link still exists. Any failure reads as missing, a refused permission included.
    if (::lstat(path.c_str(), &st) != 0) return Kind::missing;
    if (S_ISLNK(st.st_mode)) return Kind::symlink;
    if (S_ISDIR(st.st_mode)) return Kind::directory;
    if (S_ISREG(st.st_mode)) return Kind::file;
    return Kind::other;
}

bool exists(const std::string& path) { return kindOf(path) != Kind::missing; }
bool isDirectory(const std::string& path) { return kindOf(path) == Kind::directory; }
bool isSymlink(const std::string& path) { return kindOf(path) == Kind::symlink; }
bool isRegularFile(const std::string& path) { return kindOf(path) == Kind::file; }

Result<std::string> readFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fileError(FileStep::open, path, errno);
    // Read straight into a string of the file's size (grown if the file grows
    // meanwhile): appended through a small buffer, a large file's string moved
    // to a fresh block twice its size again and again, each faulted in anew.
    struct stat info {};
    // The extra byte leaves room for the read that reports the end: a 10-byte file gets 11, and
    // the second read returns 0 without the string being doubled. Files under /proc report size 0
    // and start at 4096.
    std::string out(::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 4096, '\0');
    size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, as close may change errno.
            int err = errno;
            ::close(fd);
            return fileError(FileStep::read, path, err);
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    out.resize(used);
    return out;
}

namespace {

// The temporary name beside `path`, as a mkostemp pattern.
std::string temporaryPattern(const std::string& path) {
    const std::string name = lastComponent(path);
    // ".tmp-XXXXXX" is 11 characters. With a NAME_MAX of 255, a name of 244 still fits and one of
    // 245 takes the short pattern. Both lie in the target's folder, because rename cannot cross
    // file systems.
    if (name.size() + 11 <= NAME_MAX) return path + ".tmp-XXXXXX";
    return join(parent(path), ".ostrel.tmp-XXXXXX");
}

// The process's umask, read without changing it (umask(2) would, for every thread).
mode_t currentUmask() {
    auto status = readFile("/proc/self/status");
    if (status) {
        const auto at = status->find("\nUmask:");
        // The match is 7 characters long and the tab after it makes 8. The digits are octal, so
        // "0022" gives 022.
        if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status->c_str() + at + 8, nullptr, 8));
    }
    return 022;
}

}  // namespace

Result<AtomicFile> AtomicFile::create(const std::string& path, mode_t mode) {
    std::string pattern = temporaryPattern(path);
    // mkostemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fileError(FileStep::write, path, errno);
    // mkostemp creates the file as 0600. fchmod then sets exactly `mode`, as the umask does not
    // apply to it.
    if (::fchmod(fd, mode) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(name.data());
        return fileError(FileStep::write, path, err);
    }
    return AtomicFile(path, std::string(name.data()), fd);
}

Status replaceUnsynced(const std::string& path, std::string_view data, mode_t mode) {
    std::string name = temporaryPattern(path);
    const Fd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (!fd.valid()) return fileError(FileStep::write, path, errno);
    // The order matters: the rename runs only once the mode is set and all the data is written, so
    // a failure leaves the target as it was.
    if (::fchmod(fd.get(), mode) != 0 || !writeAll(fd.get(), data) || ::rename(name.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        return fileError(FileStep::write, path, error);
    }
    return {};
}

Result<AtomicFile> AtomicFile::createLikeNewFile(const std::string& path) {
    // The umask has to be taken off by hand because create() sets the mode with fchmod: 022 gives
    // 0644, 077 gives 0600.
    return create(path, 0666 & ~currentUmask());
}

// exchange leaves the source with no name and no descriptor, so its destructor neither closes nor
// removes what now belongs here.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : path_(std::move(other.path_)), temp_(std::exchange(other.temp_, {})), fd_(std::exchange(other.fd_, -1)) {}

// Without a successful commit the temporary file is thrown away and the target stays untouched.
AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

Status AtomicFile::append(std::string_view data) {
    // After a failure the temporary file may hold part of the data, so the object should be
    // dropped and not committed.
    if (!writeAll(fd_, data)) return fileError(FileStep::write, path_, errno);
    return {};
}

Status AtomicFile::commit() {
    // The data has to reach the disk before the rename; otherwise a crash could leave the target's
    // name on an incomplete file.
    bool flushed = ::fsync(fd_) == 0;
    int err = errno;
    // A close error is recorded only when fsync succeeded, so the first failure is the one
    // reported.
    if (::close(fd_) != 0 && flushed) {
        flushed = false;
        err = errno;
    }
    // Cleared even when close failed, so the destructor does not close the same number again.
    fd_ = -1;
    if (!flushed || ::rename(temp_.c_str(), path_.c_str()) != 0) {
        if (flushed) err = errno;
        return fileError(FileStep::write, path_, err);  // the destructor removes the temporary file
    }
    // The temporary name is gone after the rename, and an empty temp_ stops the destructor from
    // unlinking it.
    temp_.clear();
    // The rename is only durable once the folder entry is.
    int dir = ::open(parent(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced is not reported, since the new file is already in
    // place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

Status writeAtomically(const std::string& path, std::string_view data, mode_t mode) {
    auto file = AtomicFile::create(path, mode);
    if (!file) return file.error();
    if (auto written = file->append(data); !written) return written;
    return file->commit();
}

Status moveNoReplace(const std::string& from, const std::string& to) {
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0)
        return {};
    int err = errno;
    // Other errors are final. EEXIST, for one, means the target is taken and goes straight to the
    // caller.
    if (err == EINVAL || err == ENOSYS) {
        // File systems without renameat2 flags: link + unlink keeps the no-replace
        // promise for files; folders are refused rather than risk replacing.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return {};
        }
        err = errno;
    }
    return fileError(FileStep::move, from, err);
}

Status makeFolders(const std::string& path, mode_t mode) {
    std::string p = standardize(path);
    // Starts at 1 so the root slash does not yield an empty prefix. "/a/b" makes "/a" at i = 2 and
    // "/a/b" at i = 4.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/') continue;
        std::string prefix = p.substr(0, i);
        // EEXIST is accepted because the folder may be there already or another process may have
        // just made it.
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return fileError(FileStep::makeFolder, prefix, errno);
    }
    struct stat st;
    // mkdir says EEXIST for a plain file as well, so the end result is checked. stat follows
    // links, so a link to a folder passes.
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fileError(FileStep::makeFolder, p, ENOTDIR);
    return {};
}

Result<std::string> makeTempFolder(const std::string& prefix) {
    const std::string base = environment().tempDir;
    std::string pattern = join(base, prefix + "XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and fills the name in. Removing it is left to the
    // caller.
    if (!::mkdtemp(name.data())) return fileError(FileStep::makeTemporaryFolder, base, errno);
    return std::string(name.data());
}

namespace {

// Removes the entries of an open folder, never following a link.
bool removeContents(int dirfd) {
    // On success the stream owns the descriptor and closedir closes it; only a failed fdopendir
    // leaves it to be closed by hand.
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return false;
    }
    bool ok = true;
    // The names are gathered before anything is removed, as changing a folder while readdir goes
    // through it can upset the listing.
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.emplace_back(e->d_name);
    }
    int fd = ::dirfd(dir);
    for (const auto& name : names) {
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // A folder we may not list may still be ours to empty: grant ourselves access.
            ::fchmodat(fd, name.c_str(), st.st_mode | S_IRWXU, 0);
            // O_NOFOLLOW makes the open fail if the folder was swapped for a link after the check
            // above.
            int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The call stands before `ok`, so an earlier failure does not stop the remaining
            // folders from being emptied.
            if (child >= 0) ok = removeContents(child) && ok;
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) ok = false;
        } else if (::unlinkat(fd, name.c_str(), 0) != 0) {
            ok = false;
        }
    }
    ::closedir(dir);
    return ok;
}

}  // namespace

Status removeTree(const std::string& path) {
    struct stat st;
    // A path that is already missing counts as removed.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Status{} : fileError(FileStep::remove, path, errno);
    // A link is unlinked itself, even when it points to a folder.
    if (!S_ISDIR(st.st_mode)) {
        if (::unlink(path.c_str()) != 0) return fileError(FileStep::remove, path, errno);
        return {};
    }
    ::chmod(path.c_str(), st.st_mode | S_IRWXU);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fileError(FileStep::remove, path, errno);
    bool ok = removeContents(fd);
    if (::rmdir(path.c_str()) != 0 || !ok) return fileError(FileStep::remove, path, errno ? errno : EIO);
    return {};
}

namespace {

// Returns false when the walk must stop.
bool walkFolder(int dirfd, const std::string& path, int depth,
                const std::function<WalkAction(const WalkEntry&)>& visit) {
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return true;  // unreadable folders read as empty
    }
    int fd = ::dirfd(dir);
    bool keepGoing = true;
    while (keepGoing) {
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) break;
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        WalkEntry entry{join(path, e->d_name), {}, depth};
        // An entry that vanished since readdir gave its name is passed over.
        if (::fstatat(fd, e->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        WalkAction action = visit(entry);
        if (action == WalkAction::stop) {
            keepGoing = false;
            break;
        }
        if (action == WalkAction::skipChildren || !S_ISDIR(entry.info.st_mode)) continue;
        int child = ::openat(fd, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        // A stop below comes back as false and ends the loop on each level up to the start. Each
        // level keeps its folder open meanwhile, so a deep tree uses one descriptor per level.
        keepGoing = walkFolder(child, entry.path, depth + 1, visit);
    }
    ::closedir(dir);
    return keepGoing;
}

}  // namespace

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> found;
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened gives the same empty list as an empty one. The names come in
    // the order readdir gives them, unsorted.
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") found.emplace_back(name);
    }
    ::closedir(dir);
    return found;
}

void walk(const std::string& start, const std::function<WalkAction(const WalkEntry&)>& visit) {
    // The start may itself be a link to a folder, as O_NOFOLLOW is absent here. It is not visited;
    // its direct entries come with depth 0.
    int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    walkFolder(fd, start, 0, visit);
}

}  // namespace platform::files
