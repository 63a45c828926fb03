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

// Writes the listed pieces (each checked by ChunkStore::get, a repeated one
// written again) into `file` and returns one row per identifier, in order.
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
