#include "vault/crypto/VaultCrypto.h"

#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "vault/crypto/Primitives.h"
#include "vault/crypto/detail/LockedStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace VaultCrypto {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t nonceSize = Primitive::nonceSize;
constexpr std::size_t fullPiece = chunkSize + pieceOverhead;

// Names the file alone: the folders around it are the caller's business.
platform::Error refused(platform::FileStep step, const fs::path& path, int error) {
    return platform::fileError(step, path.filename().string(), error);
}

platform::Error damaged() { return VaultError::damaged().error(); }

// A full disk is the folder's trouble, not the file's: the file is a name the
// user never chose, the folder is the one they can clear.
platform::Error refusedWriting(platform::FileStep step, const fs::path& path, int error) {
    if (error == ENOSPC || error == EDQUOT) return platform::fileError(step, path.parent_path().string(), error);
    return refused(step, path, error);
}

using platform::Fd;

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
        if (n < 0) return refused(platform::FileStep::read, s.sourcePath, errno);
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
            return refusedWriting(platform::FileStep::write, s.targetPath, error);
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
    const fs::path& targetPath;
};

// Opens and writes every piece after the magic. What cannot be read or opened
// is damage; a refused write is the target's disk speaking, not the file.
platform::Status unlockPieces(const UnlockState& s, std::uint64_t total, const Progress& progress) {
    PieceBuffer buffer;
    std::uint64_t count = fileMagic.size();
    for (std::uint64_t index = 0;; ++index) {
        ssize_t n = readFull(s.source, buffer.data.get(), fullPiece);
        if (n < ssize_t(pieceOverhead)) return damaged();
        count += std::uint64_t(n);
        const bool last = count >= total;
        Bytes label = pieceLabel(s.fileId, index, last);
        ByteView sealed(buffer.body(), std::size_t(n) - nonceSize);
        if (!Primitive::aesGcmOpenInto(s.key, nonceAt(buffer.nonce()), label, sealed, buffer.body())) {
            return damaged();
        }
        if (int error = writeFull(s.target, buffer.body(), std::size_t(n) - pieceOverhead); error != 0)
            return refusedWriting(platform::FileStep::write, s.targetPath, error);
        report(progress, count, total);
        if (last) return {};
    }
}

// Reads exactly `size` bytes at `offset` unless the file ends first. Gives
// the count, or -1 with errno set.
ssize_t readAt(int fd, std::uint8_t* out, std::size_t size, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, out + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += std::size_t(n);
    }
    return ssize_t(got);
}

// 0 on success, else errno.
int writeAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        data += n;
        size -= std::size_t(n);
        offset += std::uint64_t(n);
    }
    return 0;
}

bool isRegularFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Every piece has a fixed place in both files (piece i holds plain bytes
// from i * chunkSize and starts at 4 + i * (chunkSize + 28) when locked), so
// pieces are read, sealed or opened and written by a few threads at once,
// each with one piece buffer of its own: the cipher runs beside the copying
// instead of after it, and memory stays at a few pieces. The first failure
// (lowest piece) is the answer; the others stop at their next piece.
class Pieces {
public:
    using Work = std::function<platform::Status(std::uint64_t index, PieceBuffer& buffer)>;

    // `start`: bytes counted as done before the first piece.
    Pieces(std::uint64_t count, std::uint64_t total, std::uint64_t start, const Progress& progress)
        : count_(count), total_(total), start_(start), progress_(progress), finished_(count), sizes_(count) {}

    // The caller's thread only reports progress, so the callback keeps
    // running where the caller is, once per piece and in piece order.
    platform::Status run(const Work& work) {
        const unsigned threads = unsigned(std::min<std::uint64_t>(maxThreads(), count_));
        running_ = threads;  // before any helper can finish
        std::vector<std::thread> helpers;
        for (unsigned t = 0; t < threads; ++t) helpers.emplace_back([&] { loop(work); });
        std::uint64_t reported = 0;  // pieces reported, from the first
        std::uint64_t bytes = start_;
        for (;;) {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [&] { return (reported < count_ && finished_[reported]) || running_ == 0; });
            std::vector<std::uint64_t> sizes;
            while (reported < count_ && finished_[reported]) sizes.push_back(sizes_[reported++]);
            const bool over = running_ == 0 && (reported == count_ || !finished_[reported]);
            guard.unlock();
            for (std::uint64_t size : sizes) {
                bytes += size;
                if (!stopped_.load()) report(progress_, bytes, total_);
            }
            if (over) break;
        }
        for (auto& helper : helpers) helper.join();
        if (failure_) return std::move(*failure_);
        return {};
    }

    // Piece `index` is written; it held `bytes` of the total.
    void done(std::uint64_t index, std::uint64_t bytes) {
        std::lock_guard guard(lock_);
        finished_[index] = true;
        sizes_[index] = bytes;
        changed_.notify_one();
    }

private:
    static unsigned maxThreads() {
        const unsigned cores = std::thread::hardware_concurrency();
        return std::max(1u, std::min(4u, cores));
    }

    void loop(const Work& work) {
        PieceBuffer buffer;
        for (;;) {
            const std::uint64_t index = next_.fetch_add(1);
            if (index >= count_ || stopped_.load()) break;
            platform::Status status = work(index, buffer);
            if (status) continue;
            std::lock_guard guard(lock_);
            if (index < failedAt_) {
                failedAt_ = index;
                failure_ = std::move(status);
            }
            stopped_.store(true);
            break;
        }
        std::lock_guard guard(lock_);
        --running_;
        changed_.notify_one();
    }

    const std::uint64_t count_;
    const std::uint64_t total_;
    const std::uint64_t start_;
    const Progress& progress_;
    std::atomic<std::uint64_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    unsigned running_ = 0;
    std::vector<bool> finished_;
    std::vector<std::uint64_t> sizes_;
    std::uint64_t failedAt_ = ~std::uint64_t(0);
    std::optional<platform::Status> failure_;
};

std::uint64_t pieceCount(std::uint64_t plainSize) {
    return plainSize == 0 ? 1 : (plainSize + chunkSize - 1) / chunkSize;
}

platform::Status lockAtOffsets(const LockState& s, std::uint64_t size, const Progress& progress) {
    const std::uint64_t count = pieceCount(size);
    Pieces pieces(count, size, 0, progress);
    return pieces.run([&](std::uint64_t index, PieceBuffer& buffer) -> platform::Status {
        const std::uint64_t from = index * chunkSize;
        const std::size_t want = std::size_t(std::min<std::uint64_t>(chunkSize, size - from));
        ssize_t n = readAt(s.source, buffer.body(), want, from);
        if (n < 0) return refused(platform::FileStep::read, s.sourcePath, errno);
        if (std::size_t(n) != want)
            return platform::fail("\u201c" + s.sourcePath.filename().string() +
                                      "\u201d changed while it was being locked.",
                                  EIO);
        Primitive::randomFill(buffer.nonce(), nonceSize);
        Bytes label = pieceLabel(s.fileId, index, index + 1 == count);
        ByteView plain(buffer.body(), want);
        Primitive::aesGcmSealInto(s.key, nonceAt(buffer.nonce()), label, plain, buffer.body());
        const std::uint64_t at = fileMagic.size() + index * fullPiece;
        if (int error = writeAt(s.target, buffer.data.get(), want + pieceOverhead, at); error != 0)
            return refusedWriting(platform::FileStep::write, s.targetPath, error);
        pieces.done(index, want);
        return {};
    });
}

// The same division of a locked file as the reading loop makes: full pieces,
// then one of at least the overhead; anything else is damage.
platform::Status unlockAtOffsets(const UnlockState& s, std::uint64_t total, const Progress& progress) {
    const std::uint64_t body = total - fileMagic.size();
    const std::uint64_t count = (body + fullPiece - 1) / fullPiece;
    if (body - (count - 1) * fullPiece < pieceOverhead) return damaged();
    Pieces pieces(count, total, fileMagic.size(), progress);
    return pieces.run([&](std::uint64_t index, PieceBuffer& buffer) -> platform::Status {
        const std::uint64_t at = fileMagic.size() + index * fullPiece;
        const std::size_t length = std::size_t(std::min<std::uint64_t>(fullPiece, total - at));
        if (readAt(s.source, buffer.data.get(), length, at) != ssize_t(length)) return damaged();
        Bytes label = pieceLabel(s.fileId, index, index + 1 == count);
        ByteView sealed(buffer.body(), length - nonceSize);
        if (!Primitive::aesGcmOpenInto(s.key, nonceAt(buffer.nonce()), label, sealed, buffer.body()))
            return damaged();
        if (int error = writeAt(s.target, buffer.body(), length - pieceOverhead, index * chunkSize); error != 0)
            return refusedWriting(platform::FileStep::write, s.targetPath, error);
        pieces.done(index, length);
        return {};
    });
}

platform::Result<std::uint64_t> sizeOf(int fd, const fs::path& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return refused(platform::FileStep::read, path, errno);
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
    auto out = platform::files::AtomicFile::createLikeNewFile(target.string());
    if (!out) return refusedWriting(platform::FileStep::create, target, out.error().code);
    const auto* magic = reinterpret_cast<const std::uint8_t*>(fileMagic.data());
    if (int error = writeFull(out->fd(), magic, fileMagic.size()); error != 0)
        return refusedWriting(platform::FileStep::write, target, error);
    LockState state{source, out->fd(), fileId, key, sourcePath, target};
    // A regular file can be read at any offset; a pipe only in order.
    platform::Status status = isRegularFile(source) ? lockAtOffsets(state, size, progress)
                                                    : lockPieces(state, size, progress);
    if (!status) return status;
    if (auto committed = out->commit(); !committed)
        return refusedWriting(platform::FileStep::write, target, committed.error().code);
    return {};
}

platform::Status unlockStream(int source, std::uint64_t total, const fs::path& sourcePath, const fs::path& target,
                              std::string_view fileId, const SymmetricKey& key, const Progress& progress) {
    std::uint8_t magic[4];
    ssize_t n = readFull(source, magic, sizeof magic);
    if (n < 0) return refused(platform::FileStep::read, sourcePath, errno);
    if (n != ssize_t(sizeof magic) || std::memcmp(magic, fileMagic.data(), sizeof magic) != 0) return damaged();

    // Plain bytes are this user's alone (0600); a caller that knows the original's mode widens it.
    auto out = platform::files::AtomicFile::create(target.string(), 0600);
    if (!out) return refusedWriting(platform::FileStep::create, target, out.error().code);
    if (total <= fileMagic.size()) return damaged();
    UnlockState state{source, out->fd(), fileId, key, target};
    platform::Status whole = isRegularFile(source) ? unlockAtOffsets(state, total, progress)
                                                   : unlockPieces(state, total, progress);
    if (!whole) return whole;
    if (auto committed = out->commit(); !committed)
        return refusedWriting(platform::FileStep::write, target, committed.error().code);
    return {};
}

}  // namespace detail

platform::Status lockFile(const fs::path& source, const fs::path& target, std::string_view fileId,
                          const SymmetricKey& key, const Progress& progress) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return refused(platform::FileStep::open, source, errno);
    platform::Result<std::uint64_t> size = sizeOf(in.get(), source);
    if (!size) return size.error();
    return detail::lockStream(in.get(), *size, source, target, fileId, key, progress);
}

platform::Status unlockFile(const fs::path& source, const fs::path& target, std::string_view fileId,
                            const SymmetricKey& key, const Progress& progress) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return refused(platform::FileStep::open, source, errno);
    platform::Result<std::uint64_t> total = sizeOf(in.get(), source);
    if (!total) return total.error();
    return detail::unlockStream(in.get(), *total, source, target, fileId, key, progress);
}

}  // namespace VaultCrypto
