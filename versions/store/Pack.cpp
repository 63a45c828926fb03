#include "versions/store/Pack.h"

#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "versions/store/Deflate.h"
#include "versions/store/Failure.h"
#include "versions/store/Model.h"

#include <cerrno>
#include <fcntl.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pack {

namespace {


platform::Error damaged(const std::string& id) {
    return Failure("A piece of a file from your Vault is damaged (" + id.substr(0, 10) + ").").error();
}

std::string_view textOf(const VaultCrypto::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Up to `size` bytes from `offset`, fewer when the file ends first. The
// buffer never outgrows the file, whatever the row claims.
platform::Result<VaultCrypto::Bytes> readAt(int fd, const std::string& file, std::int64_t offset,
                                            std::int64_t size, std::int64_t fileSize) {
    std::int64_t available = offset < fileSize ? fileSize - offset : 0;
    VaultCrypto::Bytes out(static_cast<std::size_t>(std::min(size, available)));
    std::size_t filled = 0;
    while (filled < out.size()) {
        ssize_t n = ::pread(fd, out.data() + filled, out.size() - filled, static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return platform::fileError(platform::FileStep::read, file, errno);
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    out.resize(filled);
    return out;
}

// The plain bytes of a row's stored form; empty when they cannot be inflated.
VaultCrypto::Bytes plainBytes(VaultCrypto::Bytes stored, const PackEntry& entry) {
    if (entry.size == entry.plain) return stored;
    auto inflated = Deflate::decompress(stored, static_cast<std::size_t>(entry.plain));
    return inflated ? std::move(*inflated) : VaultCrypto::Bytes{};
}

// No piece is longer than one chunk, nor its deflated form longer than
// DEFLATE's bound for a chunk: a row claiming more is refused before anything
// is read or inflated, whatever the pack's size.
bool fitsAPiece(const PackEntry& entry) {
    static const auto storedLimit = static_cast<std::int64_t>(compressBound(static_cast<uLong>(Model::chunkSize)));
    return entry.offset >= 0 && entry.size >= 0 && entry.plain >= 0 && entry.plain <= Model::chunkSize &&
           entry.size <= storedLimit;
}

platform::Status readRow(int fd, const std::string& file, std::int64_t fileSize, const PackEntry& entry,
                         const ChunkStore& store) {
    if (!fitsAPiece(entry)) return damaged(entry.id);
    auto stored = readAt(fd, file, entry.offset, entry.size, fileSize);
    if (!stored) return stored.error();
    VaultCrypto::Bytes plain = plainBytes(std::move(*stored), entry);
    if (static_cast<std::int64_t>(plain.size()) != entry.plain) return damaged(entry.id);
    if (Model::sha256(plain) != entry.id) return damaged(entry.id);
    return store.put(entry.id, plain);
}

}  // namespace

platform::Result<std::vector<PackEntry>> write(const std::vector<std::string>& ids, const ChunkStore& store,
                                               const std::string& file) {
    // Pieces are plain content of the user's files.
    auto opened = platform::files::AtomicFile::create(file, 0600);
    if (!opened) return opened.error();
    std::vector<PackEntry> rows;
    std::int64_t offset = 0;
    for (const std::string& id : ids) {
        auto plain = store.get(id);
        if (!plain) return plain.error();
        auto compressed = Deflate::compress(*plain);
        bool deflated = compressed && compressed->size() < plain->size();
        const VaultCrypto::Bytes& stored = deflated ? *compressed : *plain;
        if (auto appended = opened->append(textOf(stored)); !appended) return appended.error();
        auto size = static_cast<std::int64_t>(stored.size());
        rows.push_back(PackEntry{id, offset, size, static_cast<std::int64_t>(plain->size())});
        offset += size;
    }
    if (auto committed = opened->commit(); !committed) return committed.error();
    return rows;
}

platform::Status read(const std::string& file, const std::vector<PackEntry>& entries, const ChunkStore& store) {
    const platform::Fd input(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) return platform::fileError(platform::FileStep::open, file, errno);
    struct stat info;
    if (::fstat(input.get(), &info) != 0) return platform::fileError(platform::FileStep::read, file, errno);
    for (const PackEntry& entry : entries)
        if (auto done = readRow(input.get(), file, info.st_size, entry, store); !done) return done;
    return {};
}

}  // namespace Pack
