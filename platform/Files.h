#pragma once
// File-system helpers shared by every core folder. No walk follows a symbolic
// link below its start, and an unreadable folder reads as empty.

#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace platform::files {

// Lexical standardisation: "//" folded, "." dropped, ".." applied, no trailing
// "/" (except the root). No disk access; symbolic links are not resolved.
std::string standardize(std::string_view path);

// The path with every symbolic link resolved (realpath); the standardised path
// when it cannot be resolved (missing, unreadable).
std::string resolved(const std::string& path);

std::string join(std::string_view folder, std::string_view name);
std::string lastComponent(std::string_view path);
std::string parent(std::string_view path);

// Kind checks through lstat: a link is never its target.
enum class Kind { missing, file, directory, symlink, other };
Kind kindOf(const std::string& path);
bool exists(const std::string& path);  // lstat succeeds
bool isDirectory(const std::string& path);
bool isSymlink(const std::string& path);
bool isRegularFile(const std::string& path);

// Whole-file read; absence is an error with code ENOENT.
Result<std::string> readFile(const std::string& path);

// A file written in parts that appears under its name only when whole. The
// parts go to a temporary file beside it (`name.tmp-XXXXXX`, or a short
// hidden name when `name` is near the length limit); commit() syncs the file,
// renames it over the name and syncs the folder, so a crash at any moment
// leaves either the old file or the whole new one, never an empty or partial
// one. Dropped without commit(), the temporary file goes.
class AtomicFile {
public:
    // The file gets exactly `mode`.
    static Result<AtomicFile> create(const std::string& path, mode_t mode = 0644);
    // The file gets the mode of any new file: 0666 less the umask.
    static Result<AtomicFile> createLikeNewFile(const std::string& path);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    AtomicFile(const AtomicFile&) = delete;
    ~AtomicFile();

    // The temporary file's descriptor, for writers that stream into it.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    Status append(std::string_view data);
    Status commit();

private:
    AtomicFile(std::string path, std::string temp, int fd)
        : path_(std::move(path)), temp_(std::move(temp)), fd_(fd) {}

    std::string path_;
    std::string temp_;  // empty once committed
    int fd_ = -1;
};

// The whole of `data` through an AtomicFile.
Status writeAtomically(const std::string& path, std::string_view data, mode_t mode = 0644);
// The whole of `data` written under a temporary name beside `path` and
// renamed over it, never synced: for caches, whose readers check what they
// read, where a flush on every write would cost more than the cache saves.
// A crash can leave the file short or empty, never a mix of old and new.
Status replaceUnsynced(const std::string& path, std::string_view data, mode_t mode = 0644);

// Moves `from` to `to`, never replacing anything already at `to` (EEXIST).
Status moveNoReplace(const std::string& from, const std::string& to);

// mkdir -p; existing folders are fine.
Status makeFolders(const std::string& path, mode_t mode = 0755);

// A fresh 0700 folder under $TMPDIR (default /tmp) named prefix + random.
Result<std::string> makeTempFolder(const std::string& prefix);

// Removes a tree without following symbolic links (a link is removed, not its target).
Status removeTree(const std::string& path);

// The names in a folder, hidden ones too ("." and ".." left out), in
// directory order. A link to a folder is listed through; a folder that cannot
// be opened has none.
std::vector<std::string> names(const std::string& folder);

struct WalkEntry {
    std::string path;   // start + "/" + relative path
    struct stat info;   // lstat of the entry
    int depth;          // 0 for the start's direct children
};
enum class WalkAction { proceed, skipChildren, stop };

// Depth-first walk below `start` (which may itself be a link: it is followed,
// nothing below it is). Children are visited in directory order. Folders that
// cannot be opened are treated as empty. `visit` is called for every entry,
// before that entry's children.
void walk(const std::string& start, const std::function<WalkAction(const WalkEntry&)>& visit);

}  // namespace platform::files
