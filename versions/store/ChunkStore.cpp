#include "versions/store/ChunkStore.h"

#include "platform/Digest.h"
#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/Ids.h"
#include "versions/store/Words.h"
#include "versions/store/Failure.h"
#include "versions/store/Interrupt.h"
#include "versions/store/Model.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string id10(const std::string& id) { return id.substr(0, 10); }


// Fills `buffer` from `fd` until it is full or the file ends; -1 on a read error.
ssize_t readFully(int fd, std::uint8_t* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        ssize_t n = ::read(fd, buffer + filled, size - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}

// The whole file, read straight into bytes of its size (grown should it grow
// meanwhile): through a text first, every piece was copied once more.
std::optional<VaultCrypto::Bytes> readWhole(const std::string& path) {
    const platform::Fd input(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) return std::nullopt;
    struct stat info {};
    VaultCrypto::Bytes out(::fstat(input.get(), &info) == 0 && info.st_size > 0 ? std::size_t(info.st_size) + 1 : 4096);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        const ssize_t n = readFully(input.get(), out.data() + used, out.size() - used);
        if (n < 0) return std::nullopt;
        used += std::size_t(n);
        if (used < out.size()) break;
    }
    out.resize(used);
    return out;
}

}  // namespace

ChunkStore::ChunkStore(std::string folder) : folder_(std::move(folder)) {
    (void)platform::files::makeFolders(folder_, 0700);
}

std::string ChunkStore::pathOf(const std::string& id) const {
    bool unsafe = id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos ||
                  id.find('\0') != std::string::npos;
    if (unsafe) return {};
    std::string pair = id.size() < 2 ? id : id.substr(0, 2);
    if (pair == "." || pair == "..") return {};
    return folder_ + "/" + pair + "/" + id;
}

platform::Status ChunkStore::put(const std::string& id, VaultCrypto::ByteView bytes) const {
    std::string path = pathOf(id);
    if (path.empty()) return platform::fail("Cannot write the piece \"" + id + "\": " + Words::reason(EINVAL), EINVAL);
    if (platform::files::exists(path)) return {};
    // Written whole under a name of its own, then renamed, but never synced:
    // the cache can always be filled again (from the folder or the vault), and
    // two syncs per piece made the first save of a folder wait on the disk
    // thousands of times. A piece a crash left short fails its check in get(),
    // which removes it so that it is made again.
    const std::string temp = path + ".tmp-" + platform::newUUID().substr(0, 8);
    const auto noRoom = [&](int error) {
        if (error != ENOSPC && error != EDQUOT) return false;
        full_->store(error);
        return true;
    };
    // The piece's folder is made only when missing: making every folder
    // above it for every piece cost more than writing a small piece.
    const auto create = [&] { return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); };
    int created = create();
    if (created < 0 && errno == ENOENT) {
        if (auto made = platform::files::makeFolders(platform::files::parent(path)); !made)
            return noRoom(made.error().code) ? platform::Status() : made;
        created = create();
    }
    const platform::Fd out(created);
    if (out.get() < 0) {
        const int error = errno;
        if (noRoom(error)) return {};
        return platform::fileError(platform::FileStep::create, temp, error);
    }
    for (std::size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(out.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::unlink(temp.c_str());
            if (noRoom(error)) return {};
            return platform::fileError(platform::FileStep::write, temp, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return platform::fileError(platform::FileStep::write, path, error);
    }
    return {};
}

bool ChunkStore::has(const std::string& id) const {
    std::string path = pathOf(id);
    return !path.empty() && platform::files::exists(path);
}

platform::Result<VaultCrypto::Bytes> ChunkStore::get(const std::string& id) const {
    std::string path = pathOf(id);
    auto read = path.empty() ? std::nullopt : readWhole(path);
    if (!read && full_->load() != 0) return platform::fileError(platform::FileStep::write, folder_, full_->load());
    if (!read)
        return Failure("A piece of a file is missing on this computer (" + id10(id) + "). Fetch the project again.")
            .error();
    if (Model::sha256(*read) != id) {
        ::unlink(path.c_str());
        return Failure("A piece of a file on this computer is damaged (" + id10(id) + ").").error();
    }
    return std::move(*read);
}

namespace Chunks {

platform::Result<Split> split(const std::string& file, const ChunkStore& store) {
    const platform::Fd input(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) return platform::fileError(platform::FileStep::open, file, errno);
    platform::Sha256 whole;

    Split out;
    // One buffer per thread for every file: a fresh 1 MiB buffer per file
    // costs more than reading a small file.
    thread_local VaultCrypto::Bytes piece(static_cast<std::size_t>(Model::chunkSize));
    for (;;) {
        // A big file is many pieces: a stop asked for is seen between them.
        if (Interrupt::stopToken().stop_requested()) return platform::stoppedError();
        ssize_t n = readFully(input.get(), piece.data(), piece.size());
        if (n < 0) return platform::fileError(platform::FileStep::read, file, errno);
        if (n == 0) break;
        VaultCrypto::ByteView bytes(piece.data(), static_cast<std::size_t>(n));
        whole.update(bytes.data(), bytes.size());
        out.size += n;
        std::string id = Model::sha256(bytes);
        if (auto stored = store.put(id, bytes); !stored) return stored.error();
        out.chunks.push_back(std::move(id));
        if (n < Model::chunkSize) break;
    }
    out.id = whole.finishHex();
    return out;
}

}  // namespace Chunks
