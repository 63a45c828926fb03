#pragma once
// The Trash review: every journalled item still in the Trash, each with a
// verdict on whether deleting it for good loses anything that cannot come back.
// Tool caches and clutter come back through their tools; a spare worktree is
// safe while its work lives on in its main repository. Everything else is kept.

#include "cleanup/Journal.h"
#include "platform/Places.h"

#include <string>
#include <vector>

// One journalled item with the review's verdict. Its identity in the Trash pane
// is entry.inTrash.
struct TrashItem {
    std::string batch;        // the id of the batch the entry belongs to
    TrashBatch::Entry entry;  // as journalled
    std::string kind;         // what it is, in the interface language
    std::string project;      // a tool's name, the main repository's or the parent folder's name
    bool safe = false;        // deleting it for good loses nothing that cannot come back
    std::string why;          // one line; every text of an item to keep begins "Keep it: "

    // A trashed tool cache shows the cache's name, anything else its folder name.
    std::string name() const;
    bool operator==(const TrashItem&) const = default;
};

namespace TrashReview {

// Reviews every entry of Journal::stillInTrash(trasher), largest first
// (stable). Runs git; call it off the main thread. `derivedData`: the shared
// Xcode build folder the window offers (empty: the usual one under `home`).
std::vector<TrashItem> audit(const Trasher& trasher, const std::string& home = platform::places::home(),
                             const std::string& derivedData = {});

// The verdict for one entry; `home` locates known tool caches and, with
// `derivedData`, the shared build folder.
TrashItem check(const TrashBatch::Entry& entry, const std::string& batch, const std::string& home,
                const std::string& derivedData = {});

}  // namespace TrashReview
