#pragma once
// Pack files: the stored forms of a change's pieces back to back, with no
// header, padding or trailer. A stored form is the plain bytes, or raw DEFLATE
// when that is strictly shorter. The PackEntry rows, which travel inside the
// change's description, are the only index.

#include "platform/Result.h"
#include "versions/store/ChangeMeta.h"
#include "versions/store/ChunkStore.h"

#include <string>
#include <vector>

namespace Pack {

// A pack made as it is read, so that it can be locked and sent without ever
// lying on disk. Making it learns every row: each piece is read (checked by
// ChunkStore::get) and compressed once, on several threads. Deflated stored
// forms up to `keep` bytes in all stay in memory from then on; the others are read
// and compressed again, a few ahead of their turn on several threads, and
// must come out the same.
class Stream {
public:
    static constexpr std::size_t defaultKeep = std::size_t(16) << 20;

    static platform::Result<Stream> make(const std::vector<std::string>& ids, const ChunkStore& store,
                                         std::size_t keep = defaultKeep);

    const std::vector<PackEntry>& rows() const { return rows_; }
    // Bytes of the whole pack.
    std::uint64_t size() const { return size_; }
    // The next bytes, up to `capacity`; 0 once the pack has been read whole.
    platform::Result<std::size_t> read(std::uint8_t* out, std::size_t capacity);

private:
    Stream(const ChunkStore& store) : store_(&store) {}
    platform::Status makeAhead();

    const ChunkStore* store_;
    std::vector<PackEntry> rows_;
    std::vector<VaultCrypto::Bytes> kept_;  // one per row; empty when not kept
    std::uint64_t size_ = 0;
    std::size_t row_ = 0;                   // the row being read out
    VaultCrypto::Bytes current_;            // its stored form
    std::size_t at_ = 0;                    // bytes of it already read out
};

// Writes the listed pieces (each checked by ChunkStore::get, a repeated one
// written again) into `file`, the bytes of a Stream, and returns one row per identifier, in order.
// The file appears complete or not at all; on a failure nothing is left at
// `file` beyond what was there before.
platform::Result<std::vector<PackEntry>> write(const std::vector<std::string>& ids, const ChunkStore& store,
                                               const std::string& file);

// Checks every row's bytes (length, then identifier) and stores the piece.
// Rows may come in any order. A row whose bytes are wrong, or that points
// outside the file or has a negative offset or size, fails with the
// damaged-pack sentence; pieces of earlier rows stay stored (they were checked).
platform::Status read(const std::string& file, const std::vector<PackEntry>& entries, const ChunkStore& store);

}  // namespace Pack
