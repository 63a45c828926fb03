#include "vault/crypto/VaultCrypto.h"

#include "vault/crypto/Primitives.h"
#include "vault/crypto/detail/LockedStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace VaultCrypto {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t nonceSize = Primitive::nonceSize;
constexpr std::size_t fullPiece = chunkSize + pieceOverhead;

platform::Error fileError(const char* action, const fs::path& path, int error) {
    return platform::fail("Couldn't " + std::string(action) + " \u201c" + path.filename().string() +
                              "\u201d: " + std::strerror(error) + ".",
                          error);
}

platform::Error damaged() { return VaultError::damaged().error(); }

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { close(); }
    int get() const { return fd_; }
    void reset(int fd) {
        close();
        fd_ = fd;
    }
    // 0 on success, else the errno of close.
    int close() {
        if (fd_ < 0) return 0;
        int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Reads until `size` bytes or the end of the file: a short read from the
// kernel is not the end. Gives the count, or -1 with errno set.
ssize_t readFull(int fd, std::uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, out + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

// 0 on success, else errno.
int writeFull(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= std::size_t(n);
    }
    return 0;
}

// A file written beside its final place under a hidden temporary name, so a
// failure never leaves a partial target; removed unless commit() put it in place.
class PendingFile {
public:
    PendingFile(fs::path target, mode_t mode) : target_(std::move(target)), mode_(mode) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        fd_.close();
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }

    // 0 on success, else errno. Made with `mode` less the umask.
    int create() {
        fs::path folder = target_.parent_path();
        if (folder.empty()) folder = ".";
        for (int attempt = 0; attempt < 16; ++attempt) {
            // A short name of its own: the target's name may already be near the length limit.
            fs::path temp = folder / (".ostrel-" + randomHex() + ".part");
            int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_);
            if (fd >= 0) {
                fd_.reset(fd);
                temp_ = std::move(temp);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int fd() const { return fd_.get(); }

    // Closes and renames over the target. 0 on success, else errno.
    int commit() {
        if (int error = fd_.close(); error != 0) return error;
        if (::rename(temp_.c_str(), target_.c_str()) != 0) return errno;
        temp_.clear();
        return 0;
    }

private:
    static std::string randomHex() {
        Bytes bytes = randomBytes(6);
        std::string out;
        for (std::uint8_t b : bytes) {
            out.push_back("0123456789abcdef"[b >> 4]);
            out.push_back("0123456789abcdef"[b & 15]);
        }
        return out;
    }

    fs::path target_;
    mode_t mode_;
    fs::path temp_;
    Fd fd_;
};

// One piece buffer: nonce, then the plain bytes sealed in place, then the tag.
struct PieceBuffer {
    std::unique_ptr<std::uint8_t[]> data{new std::uint8_t[fullPiece]};
    std::uint8_t* nonce() { return data.get(); }
    std::uint8_t* body() { return data.get() + nonceSize; }
};

Primitive::Nonce nonceAt(const std::uint8_t* bytes) {
    Primitive::Nonce nonce;
    std::memcpy(nonce.data(), bytes, nonce.size());
    return nonce;
}

void report(const Progress& progress, std::uint64_t done, std::uint64_t total) {
    if (progress) progress(total == 0 ? 1.0 : double(done) / double(total));
}

struct LockState {
    int source;
    int target;
    std::string_view fileId;
    const SymmetricKey& key;
    const fs::path& sourcePath;
    const fs::path& targetPath;
};

// Seals and writes every piece; the one whose read reaches `size` (the size
// when locking began) is the last.
platform::Status lockPieces(const LockState& s, std::uint64_t size, const Progress& progress) {
    PieceBuffer buffer;
    std::uint64_t count = 0;
    for (std::uint64_t index = 0;; ++index) {
        ssize_t n = readFull(s.source, buffer.body(), chunkSize);
        if (n < 0) return fileError("read", s.sourcePath, errno);
        count += std::uint64_t(n);
        const bool last = count >= size;
        // A source that shrank while being locked would otherwise end in a
        // run of empty pieces; the locked file would not match its announced size.
        if (n == 0 && !last) return platform::fail("\u201c" + s.sourcePath.filename().string() +
                                                   "\u201d changed while it was being locked.", EIO);
        Primitive::randomFill(buffer.nonce(), nonceSize);
        Bytes label = pieceLabel(s.fileId, index, last);
        ByteView plain(buffer.body(), std::size_t(n));
        Primitive::aesGcmSealInto(s.key, nonceAt(buffer.nonce()), label, plain, buffer.body());
        if (int error = writeFull(s.target, buffer.data.get(), std::size_t(n) + pieceOverhead); error != 0) {
            return fileError("write", s.targetPath, error);
        }
        report(progress, count, size);
        if (last) return {};
    }
}

struct UnlockState {
    int source;
    int target;
    std::string_view fileId;
    const SymmetricKey& key;
};

// Opens and writes every piece after the magic; any failure is damage.
bool unlockPieces(const UnlockState& s, std::uint64_t total, const Progress& progress) {
    PieceBuffer buffer;
    std::uint64_t count = fileMagic.size();
    for (std::uint64_t index = 0;; ++index) {
        ssize_t n = readFull(s.source, buffer.data.get(), fullPiece);
        if (n < ssize_t(pieceOverhead)) return false;
        count += std::uint64_t(n);
        const bool last = count >= total;
        Bytes label = pieceLabel(s.fileId, index, last);
        ByteView sealed(buffer.body(), std::size_t(n) - nonceSize);
        if (!Primitive::aesGcmOpenInto(s.key, nonceAt(buffer.nonce()), label, sealed, buffer.body())) {
            return false;
        }
        if (writeFull(s.target, buffer.body(), std::size_t(n) - pieceOverhead) != 0) return false;
        report(progress, count, total);
        if (last) return true;
    }
}

platform::Result<std::uint64_t> sizeOf(int fd, const fs::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fileError("read", path, errno);
    return std::uint64_t(st.st_size);
}

}  // namespace

std::uint64_t lockedSize(std::uint64_t plainSize) {
    std::uint64_t pieces = plainSize == 0 ? 1 : (plainSize + chunkSize - 1) / chunkSize;
    return fileMagic.size() + plainSize + pieceOverhead * pieces;
}

Bytes pieceLabel(std::string_view fileId, std::uint64_t index, bool last) {
    std::string text = std::string(version) + " " + std::string(VaultLabels::pieceWord) + ":" +
                       VaultLabels::lowerAscii(fileId) + ":" + std::to_string(index) + ":" + (last ? "1" : "0");
    return bytesOf(text);
}

namespace detail {

platform::Status lockStream(int source, std::uint64_t size, const fs::path& sourcePath, const fs::path& target,
                            std::string_view fileId, const SymmetricKey& key, const Progress& progress) {
    PendingFile out(target, 0666);
    if (int error = out.create(); error != 0) return fileError("create", target, error);
    const auto* magic = reinterpret_cast<const std::uint8_t*>(fileMagic.data());
    if (int error = writeFull(out.fd(), magic, fileMagic.size()); error != 0) return fileError("write", target, error);
    LockState state{source, out.fd(), fileId, key, sourcePath, target};
    if (platform::Status status = lockPieces(state, size, progress); !status) return status;
    if (int error = out.commit(); error != 0) return fileError("write", target, error);
    return {};
}

platform::Status unlockStream(int source, std::uint64_t total, const fs::path& sourcePath, const fs::path& target,
                              std::string_view fileId, const SymmetricKey& key, const Progress& progress) {
    std::uint8_t magic[4];
    ssize_t n = readFull(source, magic, sizeof magic);
    if (n < 0) return fileError("read", sourcePath, errno);
    if (n != ssize_t(sizeof magic) || std::memcmp(magic, fileMagic.data(), sizeof magic) != 0) return damaged();

    // Plain bytes are this user's alone (0600); a caller that knows the original's mode widens it.
    PendingFile out(target, 0600);
    if (int error = out.create(); error != 0) return fileError("create", target, error);
    if (total <= fileMagic.size()) return damaged();
    UnlockState state{source, out.fd(), fileId, key};
    if (!unlockPieces(state, total, progress)) return damaged();
    if (out.commit() != 0) return damaged();
    return {};
}

}  // namespace detail

platform::Status lockFile(const fs::path& source, const fs::path& target, std::string_view fileId,
                          const SymmetricKey& key, const Progress& progress) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return fileError("open", source, errno);
    platform::Result<std::uint64_t> size = sizeOf(in.get(), source);
    if (!size) return size.error();
    return detail::lockStream(in.get(), *size, source, target, fileId, key, progress);
}

platform::Status unlockFile(const fs::path& source, const fs::path& target, std::string_view fileId,
                            const SymmetricKey& key, const Progress& progress) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return fileError("open", source, errno);
    platform::Result<std::uint64_t> total = sizeOf(in.get(), source);
    if (!total) return total.error();
    return detail::unlockStream(in.get(), *total, source, target, fileId, key, progress);
}

}  // namespace VaultCrypto
