// Writing a version out into the project folder.

#include "versions/projects/Disk.h"
#include "versions/projects/Project.h"

#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Ids.h"
#include "platform/Places.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "versions/store/Failure.h"

#include <cerrno>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace versions {

namespace {

platform::Error failure(std::string sentence) { return Failure(std::move(sentence)).error(); }

// A write may take fewer bytes than asked, so the loop goes on from where the last one ended: of
// 10 bytes with 6 taken, the next call starts at byte 6 and asks for 4. An interrupted call is
// tried again, and one that takes nothing counts as failed, so the loop can't spin. The descriptor
// stays open for the caller to close.
platform::Status writeAll(int fd, const VaultCrypto::Bytes& bytes, const std::string& name) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return platform::fileError(platform::FileStep::write, name, errno);
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

// "a/b/c" gives "a/b"; a name without a slash gives an empty string, which the callers take as the
// project folder itself and the end of a climb.
std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

platform::Status Project::trash(const std::string& path) {
    if (const char* chosen = std::getenv("OSTREL_TRASH_FOLDER")) {
        const std::string into = chosen;
        if (auto made = platform::files::makeFolders(into); !made) return made;
        // The fresh UUID in front keeps two files of the same name apart, since the move refuses
        // to replace anything.
        const std::string target =
            platform::files::join(into, platform::newUUID() + "-" + platform::files::lastComponent(path));
        return platform::files::moveNoReplace(path, target);
    }
    auto moved = platform::trash::moveToTrash(path, platform::places::dataHome());
    if (!moved) return moved.error();
    return {};
}

platform::Status Project::writeOut(const std::string& version, const ProgressText& progress, std::stop_token stop) {
    auto wanted = manifest(version);
    if (!wanted) return wanted.error();
    if (auto checked = Disk::checkManifest(*wanted); !checked) return checked;
    // Called without a list for changing files, the scan fails if one won't hold still, and so
    // ends the writing out before anything has moved.
    auto now = scan();
    if (!now) return now.error();
    const Delta delta = wanted->delta(*now);
    if (progress) {
        const auto count = delta.changed.size();
        progress("Writing " + std::to_string(count) + (count == 1 ? " file" : " files"));
    }
    auto opened = Disk::Folder::open(folder);
    if (!opened) return opened.error();
    const Disk::Folder& disk = *opened;

    // Whatever stands where a folder must go is found before anything moves:
    // only removed paths are moved away first, so anything else there
    // (an ignored file, a link) stops the writing out while the folder is
    // still as it was.
    const std::set<std::string> removed(delta.removed.begin(), delta.removed.end());
    for (const Entry& entry : delta.changed) {
        auto blocked = disk.blockedAt(entry.path);
        if (blocked && !removed.count(*blocked))
            return failure(platform::files::lastComponent(*blocked) + " is a file where a folder should be.");
    }

    for (const std::string& path : delta.removed) {
        // A path already gone since the scan needs no move.
        if (!disk.lookAt(path)) continue;
        if (auto moved = trash(platform::files::join(folder, path)); !moved) return moved;
    }
    for (const Entry& entry : delta.changed) {
        // Asked only between entries, so a file once begun is written to its end, and entries
        // already written stay.
        if (stop.stop_requested()) return platform::stoppedError();
        if (disk.lookAt(entry.path))
            if (auto moved = trash(platform::files::join(folder, entry.path)); !moved) return moved;
        if (const std::string above = parentOf(entry.path); !above.empty())
            if (auto made = disk.makeFolders(above); !made) return made;
        const std::string name = platform::files::lastComponent(entry.path);
        if (entry.mode == Entry::Mode::link) {
            auto target = piece(entry.id);
            if (!target) return target.error();
            // A link's target is kept as a piece under the entry's own id, just as the scan stores
            // it.
            const std::string text(target->begin(), target->end());
            if (auto linked = disk.link(entry.path, platform::text::repairUTF8(text)); !linked) return linked;
            continue;
        }
        auto created = disk.create(entry.path, entry.mode == Entry::Mode::exec ? 0755 : 0644);
        if (!created) return created.error();
        const int fd = *created;
        // Pieces are appended in the order the entry lists them. The descriptor is a plain number
        // that nothing closes by itself, so each early return closes it first.
        for (const std::string& id : entry.chunks) {
            auto bytes = piece(id);
            if (!bytes) {
                ::close(fd);
                return bytes.error();
            }
            if (auto wrote = writeAll(fd, *bytes, name); !wrote) {
                ::close(fd);
                return wrote;
            }
        }
        // Some file systems report a failed write only on closing, so this result counts too.
        if (::close(fd) != 0) return platform::fileError(platform::FileStep::write, name, errno);
    }

    // Runs after the writing, so a folder that new files went into isn't empty and stays. For a
    // removed "a/b/c.txt" it tries "a/b", then "a", and stops at the first folder that isn't taken
    // away.
    for (const std::string& path : delta.removed)
        for (std::string above = parentOf(path); !above.empty() && disk.removeEmptyFolder(above); above = parentOf(above)) {
        }
    // With an empty index no row vouches for a file, so the next scan reads them all.
    saveIndex(folder, {});
    return {};
}

}  // namespace versions
