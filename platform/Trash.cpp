/*
 * Moves items into, out of and for good from freedesktop.org Trash folders, and tells whether a
 * path lies in one. A path is made absolute and lexically clean, its folders are resolved, and the
 * result is matched against the home Trash and the per-user folders at the top of a mount.
 * Trashing picks a Trash on the item's own device, creates the info file as a reservation and then
 * renames the item; restoring and erasing deal with the item first and drop its info file last.
 * Failures come back as values carrying an errno or one of the header's own codes.
 */
#include "platform/Trash.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::trash {
namespace {

// ---- paths -------------------------------------------------------------

std::vector<std::string> components(const std::string& path) {
    // Empty parts and "." are dropped and ".." takes away the part before it, so "/a//b/./../c"
    // gives a and c. A ".." with nothing before it is ignored, as "/.." is "/".
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        // For the last part this sets start to size() + 1, which is what ends the loop.
        start = end + 1;
    }
    return parts;
}

// No parts give "/". A smaller count gives an ancestor: a, b, c with count 2 is "/a/b".
std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) out += "/" + parts[i];
    return out.empty() ? "/" : out;
}

// Absolute and lexically clean; no disk access.
std::string clean(const std::string& path) {
    std::string full = path;
    // An empty path counts as relative and becomes the current folder; "/" stands in when getcwd
    // fails.
    if (full.empty() || full[0] != '/') {
        char cwd[PATH_MAX];
        full = std::string(getcwd(cwd, sizeof cwd) ? cwd : "/") + "/" + full;
    }
    auto parts = components(full);
    return joined(parts, parts.size());
}

// The parent of "/a" is "/", and so is the parent of "/" itself, so loops that climb with this
// need their own stop at "/".
std::string parentOf(const std::string& cleanPath) {
    auto slash = cleanPath.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : cleanPath.substr(0, slash);
}

std::string lastOf(const std::string& cleanPath) {
    return cleanPath.substr(cleanPath.rfind('/') + 1);
}

// Avoids "//name" below the root, which would break the prefix comparison in homeLocation.
std::string child(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Every symbolic link resolved, as far as the path exists; the part that does
// not exist is appended as written.
std::string resolvedAsFarAsPossible(const std::string& cleanPath) {
    auto parts = components(cleanPath);
    // Tries the whole path, then shorter and shorter ancestors. If just /a exists, /a/b/c fails
    // with 3 and 2 parts, resolves with 1, and b and c are then appended again.
    for (std::size_t n = parts.size(); n > 0; --n) {
        char buffer[PATH_MAX];
        if (realpath(joined(parts, n).c_str(), buffer) == nullptr) continue;
        std::string out = buffer;
        for (std::size_t i = n; i < parts.size(); ++i) out = child(out, parts[i]);
        return out;
    }
    return cleanPath;
}

// The folders resolved, the last component kept as it is: a trashed symbolic
// link is the link, not what it points at.
std::string resolvedFolders(const std::string& path) {
    // The lexical cleaning comes first, so in "link/../x" the ".." cancels the name "link" and
    // does not climb from the link's target.
    std::string p = clean(path);
    if (p == "/") return p;
    return child(resolvedAsFarAsPossible(parentOf(p)), lastOf(p));
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string uidText() { return std::to_string(static_cast<unsigned long>(getuid())); }

// lstat describes a link itself, which is how isRealFolder tells a folder from a link to one.
bool lstatOf(const std::string& path, struct stat& info) { return lstat(path.c_str(), &info) == 0; }

bool isRealFolder(const std::string& path) {
    struct stat info;
    return lstatOf(path, info) && S_ISDIR(info.st_mode);
}

// The device of the path, or of its nearest existing ancestor.
dev_t deviceOfNearest(const std::string& cleanPath) {
    // stat follows links, so a linked folder counts as being on its target's device. A Trash that
    // does not exist yet is judged by the nearest folder above it.
    std::string p = cleanPath;
    struct stat info;
    while (stat(p.c_str(), &info) != 0 && p != "/") p = parentOf(p);
    return info.st_dev;
}

// The top folder of the mount holding `folder` (an existing, resolved folder).
std::string mountTop(const std::string& folder) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) return "/";
    std::string top = folder;
    // Climbs while the parent is on the same device: with a drive mounted at /mnt/usb,
    // /mnt/usb/a/b ends at /mnt/usb because /mnt has another device number.
    while (top != "/") {
        struct stat up;
        if (stat(parentOf(top).c_str(), &up) != 0 || up.st_dev != info.st_dev) break;
        top = parentOf(top);
    }
    return top;
}

// For a folder that cannot be examined mountTop answers "/", which differs from the folder, so it
// is not taken for a top.
bool isMountTop(const std::string& folder) { return folder == "/" || mountTop(folder) == folder; }

// ---- errors --------------------------------------------------------------

Error failure(const std::string& path, const std::string& what, int code) {
    return fail("\u201C" + lastOf(clean(path)) + "\u201D " + what, code);
}

// ---- folders ---------------------------------------------------------------

// mkdir -p with `mode` for what it makes.
bool makeFolders(const std::string& cleanPath, mode_t mode) {
    // The recursion climbs to the nearest real folder and makes the missing ones on its way back.
    // "/" needs a stop of its own, since it is its own parent.
    if (isRealFolder(cleanPath)) return true;
    if (cleanPath == "/") return false;
    if (!makeFolders(parentOf(cleanPath), mode)) return false;
    if (mkdir(cleanPath.c_str(), mode) == 0) return true;
    // Another process may have made the folder since the check above. That is as good as making it
    // here, provided it is a real folder and not a file or a link.
    return errno == EEXIST && isRealFolder(cleanPath);
}

// A Trash folder must be a real folder, never a link someone planted.
bool makeTrashFolder(const std::string& root) {
    // The mode also applies to missing parents of the root; folders that exist keep the mode they
    // have.
    return makeFolders(root, 0700) && makeFolders(root + "/files", 0700) &&
           makeFolders(root + "/info", 0700) && isRealFolder(root + "/files") &&
           isRealFolder(root + "/info");
}

// An open folder descriptor, closed with its owner.
class Folder {
public:
    // The class can be moved but not copied, so one object owns a descriptor and closes it once. A
    // negative number means no folder, which lets the result of a failed open be wrapped directly
    // and tested as a bool.
    Folder() = default;
    explicit Folder(int fd) : fd_(fd) {}
    Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Folder& operator=(Folder&& other) noexcept {
        // Without this check a self-assignment would close the descriptor and then keep its
        // number.
        if (this != &other) {
            if (fd_ >= 0) close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Folder() {
        if (fd_ >= 0) close(fd_);
    }
    int fd() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

Folder openFolderAt(int parent, const std::string& name) {
    // O_NOFOLLOW makes the open fail when the name is a link, and O_DIRECTORY when it is something
    // else than a folder.
    return Folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder `name` in `parent`, made (0700) when missing; a link is never followed.
Folder openOrMakeFolderAt(int parent, const std::string& name) {
    // EEXIST is no failure here: the existing folder is opened, and isOurs then decides whether it
    // will do.
    if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return openFolderAt(parent, name);
}

// Where another user could have made the folder first, only one that is ours
// will do: otherwise they could read, remove or swap what we put in it. The
// per-user folder inside a shared .Trash must also be closed to everyone else.
bool isOurs(const Folder& folder, bool mustBePrivate) {
    struct stat info;
    // fstat looks at the folder that is already open, so the answer holds for what will be used
    // even if the name is given to something else meanwhile.
    if (!folder || fstat(folder.fd(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
    // The mask includes the setuid, setgid and sticky bits, so the mode must be exactly 0700: both
    // 0750 and 02700 are refused.
    return !mustBePrivate || (info.st_mode & 07777) == 0700;
}

// A Trash opened once and then used only through its descriptors, so nothing
// swapped in under one of its names between the checks and the move is used.
struct OpenTrash {
    // Used to tell callers where an item went, not to reach it.
    std::string path;
    Folder root, files, info;
};

std::optional<OpenTrash> openTrashParts(std::string path, Folder root, bool mustBePrivate) {
    // Checked before the subfolders are made, so a root that belongs to someone else is left
    // untouched. The root is owned by this function from the call on and is closed when it returns
    // nothing.
    if (!isOurs(root, mustBePrivate)) return std::nullopt;
    Folder files = openOrMakeFolderAt(root.fd(), "files");
    Folder info = openOrMakeFolderAt(root.fd(), "info");
    if (!isOurs(files, false) || !isOurs(info, false)) return std::nullopt;
    return OpenTrash{std::move(path), std::move(root), std::move(files), std::move(info)};
}

// The sticky bit keeps users who share a writable folder from renaming or removing each other's
// entries. A .Trash without it is passed over in favour of .Trash-<uid>.
bool isSharedTrash(const Folder& folder) {
    struct stat info;
    return folder && fstat(folder.fd(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
}

// For uid 1000 on /mnt/usb this tries /mnt/usb/.Trash/1000 and then /mnt/usb/.Trash-1000. The
// second is used when .Trash is absent, is a link, lacks the sticky bit, or yields no private
// folder of ours.
std::optional<OpenTrash> topTrash(const std::string& top) {
    Folder topFolder(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFolder) return std::nullopt;
    if (Folder shared = openFolderAt(topFolder.fd(), ".Trash"); isSharedTrash(shared)) {
        if (auto mine = openTrashParts(child(top, ".Trash") + "/" + uidText(),
                                       openOrMakeFolderAt(shared.fd(), uidText()), true))
            return mine;
    }
    const std::string own = ".Trash-" + uidText();
    return openTrashParts(child(top, own), openOrMakeFolderAt(topFolder.fd(), own), false);
}

// ---- where an item in a Trash belongs ----------------------------------------

struct Location {
    std::string root;      // the Trash folder (files/, info/)
    std::string base;      // what a relative Path= is relative to
    std::string relative;  // the path below files/
    bool mustBePrivate = false;  // the per-user folder inside a shared .Trash
};

// The data home is resolved here, so `p` must have its folders resolved as well or the two
// spellings would not match. The slash at the end of the prefix keeps a sibling such as "files2"
// out, and the files folder itself is not an item.
std::optional<Location> homeLocation(const std::string& p, const std::string& dataHome) {
    std::string home = resolvedAsFarAsPossible(clean(dataHome));
    std::string root = child(home, "Trash");
    std::string files = root + "/files/";
    if (!startsWith(p, files) || p.size() == files.size()) return std::nullopt;
    return Location{root, home, p.substr(files.size())};
}

// With uid 1000, /mnt/usb/.Trash/1000/files/a/b matches at i = 2 with filesAt = 4. The root is
// then /mnt/usb/.Trash/1000, the base /mnt/usb and the relative path a/b.
std::optional<Location> topLocation(const std::string& p) {
    auto parts = components(p);
    std::string uid = uidText();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::size_t filesAt = 0;
        if (parts[i] == ".Trash-" + uid) filesAt = i + 1;
        else if (parts[i] == ".Trash" && i + 1 < parts.size() && parts[i + 1] == uid) filesAt = i + 2;
        else continue;
        // At least one part must follow "files"; the size test also keeps the index in range.
        if (filesAt + 1 >= parts.size() || parts[filesAt] != "files") continue;
        std::string top = joined(parts, i);
        // A folder of the same name further down a mount is no Trash. The search goes on, as a
        // later part of the path may still match.
        if (!isMountTop(top)) continue;
        std::string relative;
        for (std::size_t k = filesAt + 1; k < parts.size(); ++k)
            relative += (relative.empty() ? "" : "/") + parts[k];
        return Location{joined(parts, filesAt), top, relative, parts[i] == ".Trash"};
    }
    return std::nullopt;
}

// Judges by names and mount tops alone: neither the item nor the Trash has to exist, and ownership
// is checked when the Trash is opened.
std::optional<Location> where(const std::string& path, const std::string& dataHome) {
    std::string p = resolvedFolders(path);
    if (auto home = homeLocation(p, dataHome)) return home;
    return topLocation(p);
}

// The Trash holding `path`, opened; nothing when it is not a Trash of ours.
std::optional<OpenTrash> openTrashOf(const Location& at) {
    // The root must exist and not be a link, while openTrashParts makes a missing files or info
    // folder inside it, even for a caller that is just asking a question.
    return openTrashParts(at.root, Folder(open(at.root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                          at.mustBePrivate);
}

std::optional<Location> locate(const std::string& path, const std::string& dataHome) {
    // The Trash is opened as a test and closed again at once. Callers that go on to change its
    // contents use where and openTrashOf themselves, to keep it open.
    auto at = where(path, dataHome);
    if (!at || !openTrashOf(*at)) return std::nullopt;
    return at;
}

// ---- moving and removing -------------------------------------------------------

// rename that never replaces. Where the file system cannot promise that
// (RENAME_NOREPLACE unsupported), a check right before the rename is the best
// there is; the info file we hold already keeps other Trash writers off the name.
int renameNoReplace(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    // Returns 0 or an errno. EXDEV, a move between devices, goes straight back to the caller, in
    // keeping with the rule that nothing is copied.
    if (renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat info;
    // Not following links makes a dangling link count as an occupied name too.
    if (fstatat(toFolder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0 ? 0 : errno;
}

// Declared ahead because the two functions call each other: removeEntry opens a folder, and
// removeChildren hands each of its entries back to removeEntry.
int removeEntry(int dirfd, const char* name);

// Empties an open folder. Read-only folders (module caches make them) are
// opened up for their owner first, since their entries cannot go otherwise.
int removeChildren(int fd) {
    // Takes over `fd`: after fdopendir the stream owns it and closedir closes it, so the caller
    // must not close it again.
    struct stat info;
    if (fstat(fd, &info) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, info.st_mode | S_IRWXU);
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return errno;
    }
    int error = 0;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The first error is kept for the caller, but the remaining entries are still tried.
        if (int e = removeEntry(dirfd(dir), entry->d_name); e != 0 && error == 0) error = e;
    }
    closedir(dir);
    return error;
}

int removeEntry(int dirfd, const char* name) {
    struct stat info;
    // An entry that has already gone counts as removed. Links are not followed, so a link to a
    // folder fails the folder test below and is itself unlinked.
    if (fstatat(dirfd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(info.st_mode)) return unlinkat(dirfd, name, 0) == 0 ? 0 : errno;
    int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A folder its owner cannot read does not open at all, so the mode change in removeChildren
    // would come too late; it is done by name here and the open repeated.
    if (fd < 0 && errno == EACCES) {
        fchmodat(dirfd, name, info.st_mode | S_IRWXU, 0);
        fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return errno;
    // The contents go first because AT_REMOVEDIR takes only an empty folder.
    if (int e = removeChildren(fd); e != 0) return e;
    return unlinkat(dirfd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// ---- reserving a name ----------------------------------------------------------

// A name for files/ whose "<name>.trashinfo" fits the file system's name limit,
// cut at a UTF-8 character boundary.
std::string fitted(std::string name, std::size_t room) {
    if (name.size() <= room) return name;
    // name[cut] is the first byte left out. If it continues a character (10xxxxxx), the cut moves
    // back to that character's first byte: "aé" is 61 C3 A9, and with room 2 the cut goes from 2
    // to 1, giving "a".
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

std::string candidate(const std::string& base, int n) {
    // With a NAME_MAX of 255 the room is 255 - 10 - 12 = 233 bytes. The 12 spare bytes hold the
    // space and the number, at most 6 bytes for " 99999".
    const std::size_t room = NAME_MAX - std::strlen(".trashinfo") - 12;
    if (n == 1) return fitted(base, room);
    // For n = 2, "report.pdf" becomes "report 2.pdf" and "a.tar.gz" becomes "a.tar 2.gz". A
    // leading dot starts no extension, so ".bashrc" becomes ".bashrc 2".
    auto dot = base.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    // Half the room at most, so a very long extension leaves space for the stem and the
    // subtraction below cannot wrap.
    ext = fitted(ext, room / 2);
    return fitted(stem, room - ext.size()) + " " + std::to_string(n) + ext;
}

// After `taken` the caller tries the next number; after `failed` it gives up and reports errno.
enum class Reserve { done, taken, failed };

Reserve writeInfo(int infoFolder, const std::string& infoName, const std::string& text) {
    int fd = openat(infoFolder, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST ? Reserve::taken : Reserve::failed;
    std::size_t written = 0;
    while (written < text.size()) {
        // A write may store fewer bytes than asked, so the loop goes on from what was written; one
        // interrupted by a signal is repeated.
        ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    // Flushed while the item is still in its old place, so an error in storing the record shows up
    // before anything has moved.
    bool ok = written == text.size() && fsync(fd) == 0;
    // close stands before `ok` so that it runs even after a failed write.
    ok = close(fd) == 0 && ok;
    if (ok) return Reserve::done;
    // unlinkat may change errno, which the caller reports.
    int saved = errno;
    unlinkat(infoFolder, infoName.c_str(), 0);
    errno = saved;
    return Reserve::failed;
}

Result<std::string> moveInto(const OpenTrash& trash, const std::string& item) {
    const std::string text = infoText(item, static_cast<long long>(std::time(nullptr)));
    const std::string base = lastOf(item);
    // If "a.txt.trashinfo" exists, the next try is "a 2.txt". The text is made once before the
    // loop, so the recorded date does not depend on the number of tries.
    for (int n = 1; n < 100000; ++n) {
        std::string name = candidate(base, n);
        std::string info = name + ".trashinfo";
        Reserve reserved = writeInfo(trash.info.fd(), info, text);
        if (reserved == Reserve::taken) continue;
        if (reserved == Reserve::failed) return failure(item, "couldn't be moved to the Trash.", errno);
        int e = renameNoReplace(AT_FDCWD, item, trash.files.fd(), name);
        if (e == 0) return trash.path + "/files/" + name;
        // No item goes with this info file, so the reservation is withdrawn. EEXIST means files/
        // holds the name without an info file, and the next number is tried.
        unlinkat(trash.info.fd(), info.c_str(), 0);
        if (e != EEXIST) return failure(item, "couldn't be moved to the Trash.", e);
    }
    return failure(item, "couldn't be moved to the Trash.", EEXIST);
}

// A link in place of the file is refused, and text beyond 64 KiB is cut off without an error.
std::optional<std::string> readSmallFile(int folder, const std::string& name) {
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536) text.append(buffer, n);
    close(fd);
    if (n < 0) return std::nullopt;
    return text;
}

std::optional<std::string> pathLine(const std::string& text) {
    bool inGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Any line starting with "[" ends the current group, so a Path= in another group is
        // ignored. The value is returned still percent-encoded.
        if (!line.empty() && line[0] == '[') inGroup = line == "[Trash Info]";
        else if (inGroup && startsWith(line, "Path=")) return line.substr(5);
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

// ---- public ------------------------------------------------------------------

std::string encodePath(const std::string& path) { return text::percentEncode(path, "/-_.~"); }

std::optional<std::string> decodePath(const std::string& text) { return text::percentDecode(text); }

std::string infoText(const std::string& original, long long when) {
    std::time_t t = static_cast<std::time_t>(when);
    // The date is local time without a zone, as the Trash specification has it; localtime_r fills
    // our own struct, not one shared between threads.
    std::tm local{};
    localtime_r(&t, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + encodePath(original) + "\nDeletionDate=" + date + "\n";
}

namespace {

Result<OpenTrash> openTrashFor(const std::string& item, const std::string& dataHome) {
    struct stat info;
    if (!lstatOf(item, info)) return failure(item, "couldn't be found.", errno);
    const std::string home = clean(dataHome);
    // rename cannot cross devices, so the home Trash is used for items on its own device and a
    // Trash at the top of the mount for others.
    if (deviceOfNearest(child(home, "Trash")) == info.st_dev) {
        std::string root = child(resolvedAsFarAsPossible(home), "Trash");
        if (makeTrashFolder(root))
            if (auto opened = openTrashOf(Location{root, home, "", false})) return std::move(*opened);
        // A refusal by the ownership checks sets no errno, so EACCES stands in when it is 0.
        return failure(item, "couldn't be moved to the Trash.", errno ? errno : EACCES);
    }
    // Starts from the parent, so an item that is a link is placed by where the link lies, not by
    // its target.
    if (auto root = topTrash(mountTop(resolvedAsFarAsPossible(parentOf(item))))) return std::move(*root);
    return failure(item, "is on a drive without a Trash, so it wasn't moved.", noTrashHere);
}

// An item's name inside its Trash's files/ folder; nothing when it lies deeper.
std::optional<std::string> topName(const Location& at) {
    // Info files belong to items directly in files/. In "a/b" the record is that of a, so b has
    // none.
    if (at.relative.empty() || at.relative.find('/') != std::string::npos) return std::nullopt;
    return at.relative;
}

}  // namespace

Result<std::string> moveToTrash(const std::string& path, const std::string& dataHome) {
    const std::string item = clean(path);
    if (item == "/") return failure(item, "couldn't be moved to the Trash.", EINVAL);
    // Trashing such an item again would record a place inside the Trash as its original one.
    if (where(item, dataHome)) return failure(item, "is already in the Trash.", EINVAL);
    auto trash = openTrashFor(item, dataHome);
    if (!trash) return trash.error();
    // `item` is clean but its links are unresolved, so the info file records the folders as the
    // caller named them.
    return moveInto(*trash, item);
}

bool isInsideTrash(const std::string& path, const std::string& dataHome) {
    return locate(path, dataHome).has_value();
}

std::optional<std::string> infoFileOf(const std::string& inTrash, const std::string& dataHome) {
    auto at = locate(inTrash, dataHome);
    auto name = at ? topName(*at) : std::nullopt;
    if (!name) return std::nullopt;
    // The path is built from the name; whether the file exists is not checked.
    return at->root + "/info/" + *name + ".trashinfo";
}

std::optional<std::string> originalOf(const std::string& inTrash, const std::string& dataHome) {
    auto at = where(inTrash, dataHome);
    auto name = at ? topName(*at) : std::nullopt;
    auto trash = name ? openTrashOf(*at) : std::nullopt;
    if (!trash) return std::nullopt;
    auto text = readSmallFile(trash->info.fd(), *name + ".trashinfo");
    if (!text) return std::nullopt;
    auto line = pathLine(*text);
    if (!line) return std::nullopt;
    auto decoded = decodePath(*line);
    if (!decoded || decoded->empty()) return std::nullopt;
    // An absolute Path= is taken as it is; a relative one counts from the base, so "docs/a.txt" in
    // the Trash of /mnt/usb gives /mnt/usb/docs/a.txt.
    if ((*decoded)[0] == '/') return clean(*decoded);
    return clean(at->base + "/" + *decoded);
}

Status restore(const std::string& inTrash, const std::string& original, const std::string& dataHome) {
    auto at = where(inTrash, dataHome);
    auto trash = at ? openTrashOf(*at) : std::nullopt;
    if (!trash) return failure(inTrash, "isn't in the Trash.", notInTrash);
    const std::string to = clean(original);
    if (!makeFolders(parentOf(to), 0755)) return failure(to, "couldn't be put back.", errno ? errno : EACCES);
    // If the rename fails, the item and its info file both stay in the Trash. The relative path
    // may lie deeper, which puts back one part of a trashed folder.
    if (int e = renameNoReplace(trash->files.fd(), at->relative, AT_FDCWD, to); e != 0)
        return failure(to, "couldn't be put back.", e);
    if (auto name = topName(*at)) unlinkat(trash->info.fd(), (*name + ".trashinfo").c_str(), 0);
    return {};
}

Status erase(const std::string& inTrash, const std::string& dataHome) {
    auto at = where(inTrash, dataHome);
    auto trash = at ? openTrashOf(*at) : std::nullopt;
    if (!trash) return failure(inTrash, "isn't in the Trash.", notInTrash);
    const std::string item = resolvedFolders(inTrash);
    const auto slash = at->relative.rfind('/');
    // dup gives `inner` a descriptor of its own, since both it and trash->files close theirs.
    Folder inner = slash == std::string::npos
                       ? Folder(dup(trash->files.fd()))
                       : Folder(openat(trash->files.fd(), at->relative.substr(0, slash).c_str(),
                                       O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!inner) return failure(item, "couldn't be deleted.", errno);
    const std::string name = slash == std::string::npos ? at->relative : at->relative.substr(slash + 1);
    // After a failure the info file is kept, so what remains of the item still has its record.
    if (int e = removeEntry(inner.fd(), name.c_str()); e != 0) return failure(item, "couldn't be deleted.", e);
    if (auto top = topName(*at)) unlinkat(trash->info.fd(), (*top + ".trashinfo").c_str(), 0);
    return {};
}

}  // namespace platform::trash
