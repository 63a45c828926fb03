#pragma once
// The content-addressed piece store on this computer: each piece of file content is
// kept once, as its plain bytes, in `folder`/XX/ID where ID is the piece's
// identifier and XX its first two characters. Piece files are written
// atomically and only when absent, so two tool processes may share a store.

#include "platform/Result.h"
#include "vault/crypto/Keys.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ChunkStore {
public:
    // Creates the folder (and any missing folder above it) with mode 0700. A
    // folder that cannot be made shows up later as failing writes.
    explicit ChunkStore(std::string folder);

    const std::string& folder() const { return folder_; }

    // Stores the bytes under `id` unless a file for it is already there (that
    // file is neither compared nor replaced). The bytes are not hashed: the
    // caller passes the identifier of the bytes it passes. On a full disk the
    // piece is left out and the call succeeds, so that what only reads a
    // folder (a status) works without room; a later get() of a piece left out
    // so fails with the disk being full.
    platform::Status put(const std::string& id, VaultCrypto::ByteView bytes) const;
    // Whether a file for `id` exists; reads nothing.
    bool has(const std::string& id) const;
    // The piece's bytes, checked against its identifier. Fails with the
    // missing-piece or the damaged-piece sentence.
    platform::Result<VaultCrypto::Bytes> get(const std::string& id) const;

    // Where the piece `id` lives; empty for an identifier that could name a
    // place outside the store (empty, ".", "..", or holding "/" or NUL).
    std::string pathOf(const std::string& id) const;

private:
    std::string folder_;
    // The error number of the last piece left out for want of room; 0 while none.
    std::shared_ptr<std::atomic<int>> full_ = std::make_shared<std::atomic<int>>(0);
};

namespace Chunks {

struct Split {
    std::string id;     // SHA-256 of the whole file
    std::int64_t size = 0;
    std::vector<std::string> chunks;  // piece identifiers in file order
};

// Reads the file once, front to back, in pieces of Model::chunkSize bytes,
// storing each piece before reading the next. An empty file has no pieces
// (the scan's rule, kept by every way a file enters a version, so equal
// files give equal entries); a file whose length is an exact multiple of the
// piece size gets no empty piece at its end.
platform::Result<Split> split(const std::string& file, const ChunkStore& store);

}  // namespace Chunks
