/*
 * Replaces a file's content in one step, so a reader of the path meets the old content or the new.
 * open() creates the temporary file, append() calls fill it in order, and one final commit() ends
 * the sequence. fd_ and temp_ record what the destructor must still close or delete.
 */
#include "versions/store/detail/AtomicFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace versions_store_detail {

namespace {

platform::Error systemError(const std::string& what, const std::string& path, int err) {
    return platform::fail(what + " " + path + ": " + std::strerror(err), err);
}

}  // namespace

platform::Result<std::unique_ptr<AtomicFile>> AtomicFile::open(const std::string& path, mode_t mode) {
    std::string pattern = path + ".tmp-XXXXXX";
    // mkostemp() writes the chosen name over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return systemError("Cannot write", path, errno);
    if (::fchmod(fd, mode) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(name.data());
        return systemError("Cannot write", path, err);
    }
    return std::unique_ptr<AtomicFile>(new AtomicFile(path, std::string(name.data()), fd));
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

platform::Status AtomicFile::append(std::string_view data) {
    // write() may take only part: with 4 of 10 bytes written, the loop goes on with the other 6.
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return systemError("Cannot write", path_, errno);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

platform::Status AtomicFile::commit() {
    bool flushed = ::fsync(fd_) == 0;
    int err = errno;
    // After a failed fsync(), its error is the one kept.
    if (::close(fd_) != 0 && flushed) {
        flushed = false;
        err = errno;
    }
    fd_ = -1;
    if (!flushed) return systemError("Cannot write", path_, err);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) return systemError("Cannot write", path_, errno);
    temp_.clear();
    return {};
}

}  // namespace versions_store_detail
