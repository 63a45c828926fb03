/*
 * Merges two bodies of the same kind into one. Kinds held as maps keep the keys of both sides and
 * settle shared keys with a rule for that kind, while ordered and blob bodies keep one side's
 * value whole.
 */
#include "sync/SyncMerge.h"

#include "sync/SyncError.h"

#include <algorithm>

namespace {

// A key missing from one side survives from the other, so absence never deletes; a list deletion
// has to travel as an entry marked deleted.
template <class Map, class Pick>
Map union_(const Map& a, const Map& b, Pick pick) {
    Map out = a;
    for (const auto& [key, value] : b) {
        auto found = out.find(key);
        if (found == out.end()) {
            out.emplace(key, value);
        } else {
            found->second = pick(found->second, value);
        }
    }
    return out;
}

// Runs after the union, so a deletion mark can still compete with the other side's live copy
// before it is dropped. A mark stamped exactly at the horizon goes too.
SyncBody::List withoutOldTombstones(SyncBody::List list, VaultDate now) {
    const double horizon = now.seconds - double(SyncMerge::tombstoneDays) * 86400.0;
    std::erase_if(list, [&](const auto& entry) { return entry.second.deleted && entry.second.stamp.seconds <= horizon; });
    return list;
}

}  // namespace

namespace SyncMerge {

platform::Result<SyncBody> merge(const SyncBody& a, const SyncBody& b, VaultDate now) {
    // The branches below dereference both bodies as the kind of `a`, so this check must come
    // first.
    if (a.kind() != b.kind()) {
        return SyncError::kindMismatch(std::string(SyncBody::rawValue(a.kind())), std::string(SyncBody::rawValue(b.kind())))
            .error();
    }
    auto stamped = [](const SyncStamped& x, const SyncStamped& y) { return SyncStamped::later(x, y); };
    switch (a.kind()) {
    case SyncBody::Kind::settings: return SyncBody::settings(union_(*a.asSettings(), *b.asSettings(), stamped));
    case SyncBody::Kind::list:
        return SyncBody::list(withoutOldTombstones(
            union_(*a.asList(), *b.asList(), [](const SyncItem& x, const SyncItem& y) { return SyncItem::later(x, y); }),
            now));
    case SyncBody::Kind::ordered: return SyncBody::ordered(stamped(a.asOrdered()->value, b.asOrdered()->value));
    case SyncBody::Kind::blob: return SyncBody::blob(stamped(a.asBlob()->value, b.asBlob()->value));
    case SyncBody::Kind::set:
        return SyncBody::set(union_(*a.asSet(), *b.asSet(), [](VaultDate x, VaultDate y) { return std::max(x, y); }));
    // Takes the larger count, not the sum: 5 and 7 give 7, so merging the same body again adds
    // nothing.
    case SyncBody::Kind::counters:
        return SyncBody::counters(
            union_(*a.asCounters(), *b.asCounters(), [](std::int64_t x, std::int64_t y) { return std::max(x, y); }));
    case SyncBody::Kind::appendOnly: {
        const auto& x = *a.asAppendOnly();
        const auto& y = *b.asAppendOnly();
        // The smaller cap wins (50 and 200 give 50), and trimming waits until both sides' items
        // are joined.
        return SyncBody::appendOnly(union_(x.items, y.items, stamped), std::min(x.cap, y.cap)).capped();
    }
    }
    return a;
}

}  // namespace SyncMerge
