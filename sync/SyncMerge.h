#pragma once
// Two copies of one document into one body that both computers can adopt. The
// result depends only on the two copies (stamps, devices, tombstones, counter
// values), so computers that merged the same copies in any order hold the same
// document; the only asymmetry is a complete tie, where the first copy wins.

#include "platform/Result.h"
#include "sync/SyncBody.h"

namespace SyncMerge {

// A list's tombstone is kept this long after its stamp (90 × 86,400 s),
// then the next merge drops it.
inline constexpr int tombstoneDays = 90;

// `a` is this computer's body, `b` the server's. Bodies of different kinds fail
// with SyncError::kindMismatch(a's kind, b's kind) and merge nothing.
platform::Result<SyncBody> merge(const SyncBody& a, const SyncBody& b, VaultDate now = VaultDate::now());

}  // namespace SyncMerge
