// Sync documents as another computer writes them: the JSON text of a body.
// Whatever reads must come through what the engine does with it (clamping,
// capping, merging, counting, the token scan's texts), and what this computer
// would send back must read back on the other side, the same.
#include "FuzzSupport.h"

#include "sync/SyncCoding.h"
#include "sync/SyncMerge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto body = SyncCoding::decode(fuzz::text(data, size));
    if (!body.ok()) return 0;
    const VaultDate now{820000000};
    const SyncBody clamped = body->clamped(now, 600);
    auto merged = SyncMerge::merge(clamped, clamped.capped(), now);
    fuzz::require(merged.ok(), "a body merges with itself");
    (void)merged->count();
    (void)merged->total();
    (void)merged->items();
    (void)merged->strings();
    const std::string sent = SyncCoding::encode(*merged);
    auto back = SyncCoding::decode(sent);
    fuzz::require(back.ok(), "what would be sent reads back");
    fuzz::require(SyncCoding::encode(*back) == sent, "what would be sent reads back the same");
    fuzz::require(SyncCoding::fingerprint(*back) == SyncCoding::fingerprint(*merged), "the fingerprint survives the trip");
    return 0;
}
