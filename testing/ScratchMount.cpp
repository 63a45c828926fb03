/*
 * Gives the calling thread a mount namespace of its own, stops mounts from spreading out of it and
 * mounts a tmpfs on the folder. A step that fails returns its error text and ends the sequence;
 * that text becomes refused_, which also tells the destructor whether there is a mount to take
 * down.
 */
#include "testing/ScratchMount.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <utility>

namespace testing_support {
namespace {

bool writeProcFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The kernel takes an id map in a single write, so a short write counts as failure and is not
    // continued.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Without root, a user namespace in which this user keeps its own ids.
std::optional<std::string> enterOwnNamespace() {
    if (::unshare(CLONE_NEWNS) == 0) return std::nullopt;
    // Read before the unshare: in a new user namespace without a map both calls give the overflow
    // id.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // The kernel refuses CLONE_NEWUSER to a process with several threads, so without root this
    // must run before others start.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no private mount namespace: ") + std::strerror(errno);
    // Without privilege, gid_map is writable only after setgroups is denied. A map line is inside
    // id, outside id, count: "1000 1000 1" keeps user 1000.
    const bool mapped = writeProcFile("/proc/self/setgroups", "deny") &&
                        writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
                        writeProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    if (!mapped) return std::string("user namespace ids could not be mapped: ") + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> mountOn(const std::string& folder, const std::string& size) {
    if (auto refused = enterOwnNamespace()) return refused;
    // Mounts made here must not travel back to the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts could not be made private: ") + std::strerror(errno);
    const std::string options = "mode=0755,size=" + size + ",uid=" + std::to_string(::getuid()) +
                                ",gid=" + std::to_string(::getgid());
    if (::mount("oz-scratch", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("tmpfs could not be mounted: ") + std::strerror(errno);
    return std::nullopt;
}

}  // namespace

ScratchMount::ScratchMount(std::string folder, const std::string& size)
    : folder_(std::move(folder)), refused_(mountOn(folder_, size)) {}

ScratchMount::~ScratchMount() {
    // MNT_DETACH lets the unmount succeed while files below the folder are still open.
    if (!refused_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace testing_support
