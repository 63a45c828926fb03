#pragma once
// Nothing the app removes is deleted: every removal goes to the Trash as one
// journalled batch, so that Undo can put it back and the Trash review can list,
// put back or delete for good what the app put there.
//
// The journal is "Journal.json" in the support folder: a JSON array of batches,
// oldest first, at most 200 kept. Every change is a load, change and save of the
// whole file, done under one process lock and an flock on "Journal.lock" beside
// it, so writers on different threads or in different processes never lose each
// other's batches.

#include "platform/Places.h"
#include "platform/Result.h"
#include "platform/Services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ids.h"

// The error of the clean-up, archive and vault-move steps: its message is one
// finished sentence in the interface language, shown unchanged.
using ChangeError = platform::Error;
inline ChangeError changeError(std::string message) { return platform::fail(std::move(message)); }

// One removal the user made.
struct TrashBatch {
    struct Entry {
        std::string original;  // absolute path the item had before the move
        std::string inTrash;   // absolute path where it is now
        std::int64_t size = 0; // bytes the caller counted; 0 when not measured
        bool operator==(const Entry&) const = default;
    };

    std::string id = platform::newUUID();  // upper-case canonical UUID text
    platform::TimePoint date = platform::Clock::now();
    std::string title;
    std::vector<Entry> entries;  // in the order they were moved
    bool undone = false;

    std::int64_t size() const;
    bool operator==(const TrashBatch&) const = default;
};

// How an item is moved out of the way (the bundle's trash).
using Trasher = platform::Trasher;

// The desktop's Trash (freedesktop.org layout, see platform/Trash.h).
class SystemTrash final : public Trasher {
public:
    platform::Result<std::string> trash(const std::string& path) override;
    bool holds(const std::string& path) const override;
};

// Demo mode: items go into `folder` under a free name, never into the Trash.
class FolderTrash final : public Trasher {
public:
    explicit FolderTrash(std::string folder);
    platform::Result<std::string> trash(const std::string& path) override;
    bool holds(const std::string& path) const override;
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

namespace Journal {

struct UndoOutcome {
    int restored = 0;
    std::vector<std::string> gone;     // names whose Trash copy no longer exists
    std::vector<std::string> blocked;  // names whose original place is taken, or the move failed
    std::int64_t restoredBytes = 0;    // the recorded sizes of what came back
    bool operator==(const UndoOutcome&) const = default;
};

// One item to move: its path and the bytes the caller counted for it.
struct Item {
    std::string path;
    std::int64_t size = 0;
};

struct Held {
    TrashBatch batch;
    TrashBatch::Entry entry;
};

inline constexpr std::size_t keptBatches = 200;

// The mover a run's batches use: the bundle's trash, else the desktop's
// (a SystemTrash). Callers take it once from the bundle they were handed and
// pass it to every operation below that moves or recognises an item.
std::shared_ptr<Trasher> trasherOf(const platform::Services& services);

std::string file();  // supportFolder + "/Journal.json"

// The stored batches; empty when the file is missing, unreadable or fails to
// decode in any part.
std::vector<TrashBatch> load();

// Replaces the file (atomically) with the last 200 of `batches`. A file that
// could not be read or decoded is first moved aside as "Journal.json.bad", so
// its Undo records are not silently overwritten. Write errors are ignored.
void save(const std::vector<TrashBatch>& batches);

// Loads, changes and saves under the journal's locks: the one way to change it.
void update(const std::function<void(std::vector<TrashBatch>&)>& change);

// Stores one batch at the end, replacing any stored batch with the same id.
// False when the journal could not be written.
bool record(const TrashBatch& batch);

// Moves each item through `mover`, in order, and journals the batch. When a
// move fails, the entries made so far are journalled and the error returned;
// later items are not tried. No items: an empty batch, nothing recorded. The
// batch is journalled after every item, and a journal that cannot be written
// stops it there: that item is put back and the error says so.
platform::Result<TrashBatch> trash(Trasher& mover, const std::vector<Item>& items, const std::string& title);

// The same run, keeping both halves of a move that stopped part-way: the
// batch of what moved (journalled; empty when nothing did) and the error
// that stopped it.
struct Partial {
    TrashBatch batch;
    std::optional<ChangeError> error;
};
Partial trashSome(Trasher& mover, const std::vector<Item>& items, const std::string& title);

// The newest stored batch that is not undone and has at least one entry.
std::optional<TrashBatch> lastUndoable();

// Puts the batch's items back, last moved first, never replacing anything. The
// stored batch is marked undone; when entries were blocked it instead keeps just
// those (not undone), so they stay in the Trash review and Undo can be retried.
UndoOutcome undo(const TrashBatch& batch, const Trasher& trasher);

// The entries of batches not undone whose item is still the app's, in journal
// order (see isOurs).
std::vector<Held> stillInTrash(const Trasher& trasher);

// `folder` + the name, or stem + " 2", " 3", ... before the extension, whichever
// is first free; names compare without regard to case.
std::string freeName(const std::string& name, const std::string& folder);

// Whether the entry's place still holds the item the app put there: something
// exists at inTrash and, inside a Trash, its .trashinfo records `original` as
// its Path= (an emptied Trash may since hold another item of the same name);
// outside a Trash, `trasher` holds it (demo mode).
bool isOurs(const TrashBatch::Entry& entry, const Trasher& trasher);

// ---- the Trash review's operations ----

// Moves one item back to its original place (parent folders are made again).
// False, with nothing moved, when the item is gone or not the app's, when it
// lies outside every Trash (and `trasher` does not hold it), or when anything
// stands at the original place.
bool putBack(const TrashBatch::Entry& entry, const Trasher& trasher);

// Removes these entries from every batch, then every batch left empty.
void forget(const std::vector<TrashBatch::Entry>& entries);

// Deletes the items for good, only inside a Trash (symbolic links resolved),
// or inside the folder `trasher` holds (demo mode), and only when
// still the app's; forgets what was deleted and returns the sum of
// their recorded sizes. `progress` gets the position in `entries` (from 1) of
// each item deleted, right after it went; skipped items are never reported.
std::int64_t deleteForGood(const std::vector<TrashBatch::Entry>& entries, const Trasher& trasher,
                           const std::function<void(int)>& progress = {});

// Whether `path` lies inside a Trash's files: the home Trash under `dataHome`
// ($XDG_DATA_HOME), or a Trash at the top of another mount.
bool isInTrash(const std::string& path, const std::string& dataHome = platform::places::dataHome());

// ---- the file format (exposed for tests) ----

// Pretty-printed, keys sorted, "/" written "\/", dates in whole UTC seconds.
std::string encode(const std::vector<TrashBatch>& batches);
// Nothing when any part fails to decode.
std::optional<std::vector<TrashBatch>> decode(const std::string& text);

}  // namespace Journal
