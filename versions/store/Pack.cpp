#include "versions/store/Pack.h"

#include "platform/Fd.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/ThreadPool.h"
#include "versions/store/Deflate.h"
#include "versions/store/Failure.h"
#include "versions/store/Interrupt.h"
#include "versions/store/Model.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pack {

namespace {


platform::Error damaged(const std::string& id) {
    return Failure("A piece of a file from your Vault is damaged (" + id.substr(0, 10) +
                   "). Try again; if this stays, that file can't be brought back from your Vault: copy it from "
                   "another computer that has it.")
        .error();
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

namespace {

// Whether deflating the piece could pay: bytes that are already packed,
// encrypted or random do not shrink, and deflating them in full costs the
// most time of all. A sample from the middle (32 KiB, or a quarter of a
// smaller piece) is deflated at the fastest level first; a piece whose sample
// saves less than 1/32 is kept plain. Pieces too small for a telling sample
// are cheap to deflate whole. Only the bytes decide, so the same piece always
// gets the same stored form.
struct Sample {
    std::size_t offset = 0, length = 0;
};

// The sample of a piece of `size` bytes; nothing for a piece small enough to
// deflate whole.
std::optional<Sample> sampleOf(std::size_t size) {
    constexpr std::size_t most = 32 * 1024, least = 2 * 1024;
    const std::size_t length = std::min(most, size / 4);
    if (length < least) return std::nullopt;
    return Sample{(size - length) / 2, length};
}

bool sampleShrinks(VaultCrypto::ByteView sample) {
    const auto length = Deflate::fastestLength(sample);
    return !length || *length < sample.size() - sample.size() / 32;
}

// Whether deflating the whole piece could pay (see above).
bool worthDeflating(VaultCrypto::ByteView plain) {
    const auto sample = sampleOf(plain.size());
    return !sample || sampleShrinks(plain.subspan(sample->offset, sample->length));
}

// The plain length of a piece that will be stored plain, learnt from its
// sample alone: its bytes are read, and checked against its identifier,
// only when it is sent. Nothing when the whole piece must be read to decide
// (it is small, its sample shrinks, or it cannot be read here).
std::optional<std::int64_t> plainWithoutReading(const std::string& id, const ChunkStore& store) {
    const std::string path = store.pathOf(id);
    if (path.empty()) return std::nullopt;
    const platform::Fd input(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (input.get() < 0 || ::fstat(input.get(), &info) != 0 || info.st_size > Model::chunkSize) return std::nullopt;
    const auto sample = sampleOf(static_cast<std::size_t>(info.st_size));
    if (!sample) return std::nullopt;
    auto read = readAt(input.get(), path, static_cast<std::int64_t>(sample->offset),
                       static_cast<std::int64_t>(sample->length), info.st_size);
    if (!read || read->size() != sample->length || sampleShrinks(*read)) return std::nullopt;
    return info.st_size;
}

// The stored form of a piece: raw DEFLATE when strictly shorter, else the
// plain bytes. A piece whose row already says it is stored plain is only
// read: deciding again would deflate it again for nothing.
platform::Result<VaultCrypto::Bytes> storedForm(const std::string& id, const ChunkStore& store,
                                                std::int64_t& plainSize, bool knownPlain = false) {
    auto plain = store.get(id);
    if (!plain) return plain.error();
    plainSize = static_cast<std::int64_t>(plain->size());
    if (knownPlain || !worthDeflating(*plain)) return std::move(*plain);
    auto compressed = Deflate::compress(*plain);
    if (compressed && compressed->size() < plain->size()) {
        // DEFLATE's output grew by steps: kept whole, the spare room would cost more than the bytes.
        compressed->shrink_to_fit();
        return std::move(*compressed);
    }
    return std::move(*plain);
}

unsigned packWorkers() { return std::min(8u, platform::hardwareThreads()); }

}  // namespace

platform::Result<Stream> Stream::make(const std::vector<std::string>& ids, const ChunkStore& store,
                                      std::size_t keep) {
    Stream out(store);
    // Compression is most of a save's packing time, and pieces are
    // independent. Each worker takes the next piece, learns its row and keeps
    // its stored form only while room is left: memory stays at a piece per
    // worker beyond `keep`, and no worker waits for a slower one's piece.
    // Which forms are kept may vary from run to run; the rows never do.
    std::vector<std::int64_t> sizes(ids.size()), plains(ids.size());
    std::vector<std::optional<platform::Error>> errors(ids.size());
    // Once a piece fails, later ones are passed over; earlier ones still run,
    // so the failure told is always the first piece's that fails.
    std::atomic<std::size_t> firstFailed{ids.size()};
    std::atomic<std::size_t> kept{0};
    out.kept_.resize(ids.size());
    platform::parallelFor(
        ids.size(),
        [&](std::size_t i) {
            if (i > firstFailed.load() || Interrupt::stopToken().stop_requested()) return;
            if (auto plain = plainWithoutReading(ids[i], store)) {
                plains[i] = sizes[i] = *plain;
                return;
            }
            auto stored = storedForm(ids[i], store, plains[i]);
            if (!stored) {
                errors[i] = stored.error();
                for (std::size_t seen = firstFailed.load(); i < seen && !firstFailed.compare_exchange_weak(seen, i);) {
                }
                return;
            }
            sizes[i] = static_cast<std::int64_t>(stored->size());
            // Deflated forms are what is dear to make again; plain ones cost
            // a read, so they never take the room.
            if (sizes[i] >= plains[i]) return;
            for (std::size_t room = kept.load(); room + stored->size() <= keep;)
                if (kept.compare_exchange_weak(room, room + stored->size())) {
                    out.kept_[i] = std::move(*stored);
                    break;
                }
        },
        packWorkers());
    if (firstFailed.load() < ids.size()) return *errors[firstFailed.load()];
    if (Interrupt::stopToken().stop_requested()) return platform::stoppedError();
    std::int64_t offset = 0;
    out.rows_.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out.rows_.push_back(PackEntry{ids[i], offset, sizes[i], plains[i]});
        offset += sizes[i];
    }
    out.size_ = static_cast<std::uint64_t>(offset);
    return out;
}

platform::Result<std::size_t> Stream::read(std::uint8_t* out, std::size_t capacity) {
    std::size_t filled = 0;
    while (filled < capacity && row_ < rows_.size()) {
        const PackEntry& row = rows_[row_];
        if (at_ == 0 && current_.empty()) {
            if (!kept_[row_].empty() || row.size == 0) {
                current_ = std::move(kept_[row_]);
            } else {
                if (auto made = makeAhead(); !made) return made.error();
                current_ = std::move(kept_[row_]);
            }
        }
        std::size_t take = std::min(capacity - filled, current_.size() - at_);
        std::copy_n(current_.data() + at_, take, out + filled);
        filled += take;
        at_ += take;
        if (at_ == current_.size()) {
            VaultCrypto::Bytes().swap(current_);
            at_ = 0;
            ++row_;
        }
    }
    return filled;
}

// The stored forms of the rows from the current one on that were not kept,
// a batch at a time on several threads: sending would otherwise wait on one
// core deflating them one by one. A batch is all that is held beyond `keep`.
platform::Status Stream::makeAhead() {
    const unsigned workers = packWorkers();
    std::vector<std::size_t> rows;
    for (std::size_t at = row_; at < rows_.size() && rows.size() < std::size_t(workers) * 2; ++at)
        if (kept_[at].empty() && rows_[at].size != 0) rows.push_back(at);
    struct Made {
        std::optional<platform::Result<VaultCrypto::Bytes>> stored;
        std::int64_t plain = 0;
    };
    auto made = platform::parallelMap<Made>(
        rows.size(),
        [&](std::size_t i) {
            Made one;
            const PackEntry& row = rows_[rows[i]];
            one.stored = storedForm(row.id, *store_, one.plain, row.size == row.plain);
            return one;
        },
        workers);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PackEntry& row = rows_[rows[i]];
        auto& again = *made[i].stored;
        if (!again) return again.error();
        // The rows are already promised: different bytes now would break
        // every offset after this one.
        if (static_cast<std::int64_t>(again->size()) != row.size || made[i].plain != row.plain)
            return Failure("A piece of a file on this computer changed while it was being sent (" +
                           row.id.substr(0, 10) + "). Try again.")
                .error();
        kept_[rows[i]] = std::move(*again);
    }
    return {};
}

platform::Result<std::vector<PackEntry>> write(const std::vector<std::string>& ids, const ChunkStore& store,
                                               const std::string& file) {
    // Pieces are plain content of the user's files.
    auto opened = platform::files::AtomicFile::create(file, 0600);
    if (!opened) return opened.error();
    auto stream = Stream::make(ids, store);
    if (!stream) return stream.error();
    VaultCrypto::Bytes buffer(std::size_t(1) << 20);
    for (;;) {
        auto got = stream->read(buffer.data(), buffer.size());
        if (!got) return got.error();
        if (*got == 0) break;
        if (auto appended = opened->append({reinterpret_cast<const char*>(buffer.data()), *got}); !appended)
            return appended.error();
    }
    if (auto committed = opened->commit(); !committed) return committed.error();
    return stream->rows();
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
