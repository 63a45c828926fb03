#pragma once
// The file-system steps of writing a version out, confined to the project
// folder. A version's paths come from the vault or from imported history,
// so they are outside input: each is checked before anything is touched, and
// every step reaches its place one folder at a time from the project folder
// without following a symbolic link, so a link planted in the folder (or one
// the version itself would make) can never carry a write, a new folder or a
// move outside the folder.

#include "platform/Result.h"
#include "versions/store/Manifest.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace Disk {

// A path a version may hold: not empty, relative, "/" between non-empty
// components, none of them "." or "..", none a name versions always leave out
// (".git", ".ostrel", ".DS_Store"), no NUL. Otherwise the failure
// "This version can't be written out: it names “<path>”, which isn't a place
// inside the project folder. Nothing was changed."
platform::Status checkPath(std::string_view path);

// checkPath for every entry, and no entry inside another entry's path (a
// file or link "a" beside "a/b" would make the folder "a" a link).
platform::Status checkManifest(const Manifest& manifest);

// The project folder, opened once; every path below is relative to it.
class Folder {
public:
    static platform::Result<Folder> open(const std::string& path);
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder& operator=(Folder&&) = delete;

    const std::string& path() const { return path_; }

    // What lies at the path itself (a link is a link); nothing when it, or a
    // folder on the way to it, is missing or not a real folder.
    std::optional<struct stat> lookAt(std::string_view relative) const;
    // The first folder on the way to `relative` (its own last component left
    // out) that exists but is not a real folder: a file or a link.
    std::optional<std::string> blockedAt(std::string_view relative) const;

    // Makes the folder and every missing folder above it (0755 less the
    // umask). Fails with "<name> is a file where a folder should be." where a
    // file or a link stands in the way, else "Couldn't make the folder <name>."
    platform::Status makeFolders(std::string_view relative) const;
    // A symbolic link whose content is exactly `target`. Fails with
    // "Couldn't make the link <name>."
    platform::Status link(std::string_view relative, std::string_view target) const;
    // A new or emptied file with exactly `mode` (never through a link at its
    // place); the descriptor, which the caller closes. Fails with
    // "Couldn't write <name>."
    platform::Result<int> create(std::string_view relative, mode_t mode) const;
    // Removes an empty folder; false when it is not there, not empty or not
    // a real folder.
    bool removeEmptyFolder(std::string_view relative) const;

private:
    Folder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    // The descriptor of the folder holding `relative`, each step without
    // following links; -1 with errno set when a step fails.
    int parentOf(std::string_view relative, bool make, std::string* stuck = nullptr) const;

    std::string path_;
    int fd_ = -1;
};

}  // namespace Disk
