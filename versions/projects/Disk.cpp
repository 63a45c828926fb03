/*
 * Checks the paths a version names, then looks at, makes or removes things beneath one open folder
 * descriptor. Folder's private walk, parentOf, opens one component after another and hands back
 * the descriptor of the last folder, and the other methods act there on the final name alone;
 * blockedAt walks by itself because it has to name the obstacle. None of Folder's steps runs
 * checkPath, so a caller checks the paths or the whole manifest first.
 */
#include "versions/projects/Disk.h"

#include "platform/Fd.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "versions/store/Failure.h"
#include "versions/store/Ignore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Disk {
namespace {

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

// Empty components are kept so that checkPath can refuse them: "a//b" gives "a", "", "b", and "a/"
// gives "a", "". The result has at least one element even for an empty path, which makes the
// pop_back in the walks valid.
std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        out.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

std::string lastOf(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// With O_NOFOLLOW, opening fails on a link even when it points to a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

using platform::Fd;

}  // namespace

platform::Status checkPath(std::string_view path) {
    // Compared case-blind: on a file system that ignores case, ".GIT" is the
    // repository's own folder.
    const auto alwaysLeftOut = [](const std::string& component) {
        const std::string lowered = platform::text::lowerASCII(component);
        return std::any_of(Ignore::always().begin(), Ignore::always().end(),
                           [&](const std::string& name) { return platform::text::lowerASCII(name) == lowered; });
    };
    bool bad = path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos;
    if (!bad) {
        for (const auto& component : componentsOf(path)) {
            if (component.empty() || component == "." || component == ".." || alwaysLeftOut(component)) {
                bad = true;
                break;
            }
        }
    }
    if (!bad) return {};
    return failure("This version can't be written out: it names “" + std::string(path) +
                   "”, which isn't a place inside the project folder. Nothing was changed.");
}

platform::Status checkManifest(const Manifest& manifest) {
    for (const auto& [path, entry] : manifest.entries) {
        if (auto checked = checkPath(path); !checked) return checked;
        if (entry.path != path)
            if (auto checked = checkPath(entry.path); !checked) return checked;
        // Looks up each proper prefix: for "a/b/c" that is "a", then "a/b". The full path is left
        // out, as it is the entry itself.
        for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            if (manifest.entries.count(path.substr(0, slash)))
                return failure("This version can't be written out: it names “" + path +
                               "”, which isn't a place inside the project folder. Nothing was changed.");
        }
    }
    return {};
}

platform::Result<Folder> Folder::open(const std::string& path) {
    // No O_NOFOLLOW here: the project folder itself may be reached through a link, unlike the
    // folders below it.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure("Couldn't make the folder " + platform::files::lastComponent(path) + ".");
    return Folder(path, fd);
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor doesn't close the descriptor that now belongs to
// the new object.
Folder::Folder(Folder&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

int Folder::parentOf(std::string_view relative, bool make, std::string* stuck) const {
    auto parts = componentsOf(relative);
    parts.pop_back();
    // The walk closes each descriptor as it moves on, so it starts from a duplicate to keep fd_
    // open. For a path without a slash the duplicate itself is returned; either way the caller
    // owns the result and closes it.
    int current = ::dup(fd_);
    std::string walked;
    for (const auto& part : parts) {
        walked += (walked.empty() ? "" : "/") + part;
        int next = ::openat(current, part.c_str(), kFolderFlags);
        if (next < 0 && errno == ENOENT && make) {
            // EEXIST is no failure: something else may have made the folder since the first
            // openat. The second openat then decides whether what lies there is a real folder.
            if (::mkdirat(current, part.c_str(), 0755) != 0 && errno != EEXIST) {
                int err = errno;
                ::close(current);
                if (stuck) *stuck = walked;
                errno = err;
                return -1;
            }
            next = ::openat(current, part.c_str(), kFolderFlags);
        }
        // Saved before close, which may change errno; callers such as makeFolders choose their
        // message by it.
        int err = errno;
        ::close(current);
        if (next < 0) {
            if (stuck) *stuck = walked;
            errno = err;
            return -1;
        }
        current = next;
    }
    return current;
}

std::optional<struct stat> Folder::lookAt(std::string_view relative) const {
    const Fd parent{parentOf(relative, false)};
    if (parent.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstatat(parent.get(), lastOf(relative).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return info;
}

std::optional<std::string> Folder::blockedAt(std::string_view relative) const {
    auto parts = componentsOf(relative);
    parts.pop_back();
    Fd current{::dup(fd_)};
    std::string walked;
    for (const auto& part : parts) {
        walked += (walked.empty() ? "" : "/") + part;
        struct stat info {};
        // A missing component ends the search with nothing, since no later one can be in the way.
        // A link is judged as itself, so one pointing to a folder counts as blocking.
        if (::fstatat(current.get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        if (!S_ISDIR(info.st_mode)) return walked;
        int next = ::openat(current.get(), part.c_str(), kFolderFlags);
        if (next < 0) return walked;
        current.reset(next);
    }
    return std::nullopt;
}

platform::Status Folder::makeFolders(std::string_view relative) const {
    std::string stuck;
    // parentOf leaves out the last component, so the added "x" is never made: for "a/b" it opens
    // or makes "a" and "a/b" and returns the latter.
    const Fd made{parentOf(std::string(relative) + "/x", true, &stuck)};
    if (made.get() >= 0) return {};
    if (errno == ENOTDIR || errno == ELOOP || errno == EEXIST)
        return failure(lastOf(stuck) + " is a file where a folder should be.");
    return failure("Couldn't make the folder " + lastOf(stuck) + ".");
}

platform::Status Folder::link(std::string_view relative, std::string_view target) const {
    const Fd parent{parentOf(relative, false)};
    // symlinkat doesn't replace what is already there, so the place must be free beforehand. The
    // target is stored as given, without being resolved.
    if (parent.get() < 0 || ::symlinkat(std::string(target).c_str(), parent.get(), lastOf(relative).c_str()) != 0)
        return failure("Couldn't make the link " + lastOf(relative) + ".");
    return {};
}

platform::Result<int> Folder::create(std::string_view relative, mode_t mode) const {
    const Fd parent{parentOf(relative, false)};
    int fd = parent.get() < 0 ? -1
                           : ::openat(parent.get(), lastOf(relative).c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return failure("Couldn't write " + lastOf(relative) + ".");
    // The mode given to openat is cut by the umask and ignored for a file that already exists:
    // 0755 under a umask of 077 would give 0700. fchmod sets it exactly in both cases.
    if (::fchmod(fd, mode) != 0) {
        ::close(fd);
        return failure("Couldn't write " + lastOf(relative) + ".");
    }
    return fd;
}

bool Folder::removeEmptyFolder(std::string_view relative) const {
    const Fd parent{parentOf(relative, false)};
    // AT_REMOVEDIR makes unlinkat act like rmdir, which refuses files, links and folders that
    // still hold something.
    return parent.get() >= 0 && ::unlinkat(parent.get(), lastOf(relative).c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace Disk
