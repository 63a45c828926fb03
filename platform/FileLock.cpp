/*
 * Opens the lock file and blocks in flock; an interrupted wait starts again, and any other failure
 * leaves no descriptor held.
 */
#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace platform {

FileLock::FileLock(const std::string& lockFile)
    : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (!fd_) return;
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        fd_.reset();
        return;
    }
}

}  // namespace platform
