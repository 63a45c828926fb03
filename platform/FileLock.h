#pragma once
// An exclusive advisory lock (flock) on a lock file, held for the owner's
// life. Each owner opens its own descriptor, so threads of one process exclude
// each other as well as other processes. The lock file is created (0600) when
// missing and never removed: removing it would let two holders lock two files.

#include "platform/Fd.h"

#include <string>

namespace platform {

class FileLock {
public:
    // Blocks until the lock is held. When the lock file cannot be opened or
    // locked, held() is false and the caller goes on unlocked (a read-only
    // folder must not stop a read).
    explicit FileLock(const std::string& lockFile);
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;

    bool held() const { return fd_.valid(); }

private:
    Fd fd_;  // closing it releases the lock
};

}  // namespace platform
