/*
 * Moves items to a Trash, keeps a JSON record of where each came from, and uses that record to put
 * them back or delete them for good. trashSome moves one item at a time through a Trasher and
 * records the growing batch after each move; undo, putBack and deleteForGood first ask isOurs
 * whether the item in the Trash is still the recorded one. Changes to the journal go through
 * underLocks, which holds a process-wide mutex and a lock file around the whole read, change and
 * write. Batches are stored oldest first and matched by id.
 */
#include "cleanup/Journal.h"

#include "cleanup/detail/Text.h"
#include "config/AppConfig.h"
#include "language/L.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/Trash.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace files = platform::files;
using nlohmann::json;

// Adds the sizes recorded when the items were moved; nothing is measured on disk again.
std::int64_t TrashBatch::size() const {
    std::int64_t total = 0;
    for (const auto& e : entries) total += e.size;
    return total;
}

namespace {

// The item's own name for a sentence, shown whole even when the path is not
// valid text.
L::Value itemName(const std::string& path) { return L::name(platform::text::repairUTF8(files::lastComponent(path))); }

ChangeError couldNotTrash(const std::string& path) {
    return changeError(L::format("\u201C{name}\u201D couldn't be moved to the Trash.", "تعذّر نقل \u00AB{name}\u00BB إلى سلة المهملات.",
                                 {{"name", itemName(path)}}));
}

// The one writer lock of this process; the flock below covers other processes.
std::mutex& writerLock() {
    static std::mutex lock;
    return lock;
}


// ---- the file format ----

json entryJson(const TrashBatch::Entry& e) {
    return json{{"inTrash", e.inTrash}, {"original", e.original}, {"size", e.size}};
}

json batchJson(const TrashBatch& b) {
    json entries = json::array();
    for (const auto& e : b.entries) entries.push_back(entryJson(e));
    // The stored form has whole seconds only, so a batch read back can carry a slightly earlier
    // date than the one in memory: 10:20:30.9 is stored as 10:20:30.
    auto seconds = std::chrono::floor<std::chrono::seconds>(b.date);
    return json{{"date", platform::iso8601(seconds)}, {"entries", std::move(entries)},
                {"id", b.id}, {"title", b.title}, {"undone", b.undone}};
}

// The stored date form exactly: "YYYY-MM-DDThh:mm:ssZ".
bool isStoredDate(const std::string& text) {
    // In this pattern "d" stands for any digit and other characters for themselves.
    // "2001-02-03T04:05:06Z" fits; the same time ending in "+00:00" fails on length. Impossible
    // dates such as month 99 pass here and are left to parseISO8601.
    static const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

// Accepts 36 characters with hyphens at the four fixed places and hex digits elsewhere. Upper case
// gives a stored id one spelling, which matters because record and undo compare ids as plain
// strings.
std::optional<std::string> uuidText(const std::string& text) {
    if (text.size() != 36) return std::nullopt;
    std::string upper = text;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Catches both mistakes at once: a hyphen missing from its place and a hyphen where a
        // digit belongs.
        if (hyphen != (upper[i] == '-')) return std::nullopt;
        if (!hyphen && !std::isxdigit(static_cast<unsigned char>(upper[i]))) return std::nullopt;
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    }
    return upper;
}

// Copies a member out only when its JSON type is the expected one, and leaves `out` untouched
// otherwise. The parser labels non-negative whole numbers unsigned, so a request for a signed
// integer must accept those too: 10 arrives as unsigned, -5 as signed. Fractions and values above
// INT64_MAX are refused.
template <class T>
bool field(const json& object, const char* key, json::value_t type, T& out) {
    auto it = object.find(key);
    if (it == object.end()) return false;
    bool matches = it->type() == type ||
                   (type == json::value_t::number_integer && it->type() == json::value_t::number_unsigned &&
                    it->template get<std::uint64_t>() <= std::uint64_t(INT64_MAX));  // fits a byte count
    if (!matches) return false;
    out = it->get<T>();
    return true;
}

std::optional<TrashBatch::Entry> entryFrom(const json& j) {
    TrashBatch::Entry e;
    if (!j.is_object() || !field(j, "inTrash", json::value_t::string, e.inTrash) ||
        !field(j, "original", json::value_t::string, e.original) ||
        !field(j, "size", json::value_t::number_integer, e.size))
        return std::nullopt;
    return e;
}

// Reads one batch all or nothing. A single bad entry rejects the batch, and decode then rejects
// the whole text, so damage is noticed instead of records silently disappearing.
std::optional<TrashBatch> batchFrom(const json& j) {
    TrashBatch b;
    std::string date, id;
    if (!j.is_object() || !field(j, "date", json::value_t::string, date) ||
        !field(j, "id", json::value_t::string, id) || !field(j, "title", json::value_t::string, b.title) ||
        !field(j, "undone", json::value_t::boolean, b.undone))
        return std::nullopt;
    auto entries = j.find("entries");
    if (entries == j.end() || !entries->is_array()) return std::nullopt;
    auto when = isStoredDate(date) ? platform::parseISO8601(date) : std::nullopt;
    auto uuid = uuidText(id);
    if (!when || !uuid) return std::nullopt;
    b.date = *when;
    b.id = *uuid;
    for (const auto& e : *entries) {
        auto entry = entryFrom(e);
        if (!entry) return std::nullopt;
        b.entries.push_back(std::move(*entry));
    }
    return b;
}

// The lock has its own file because Journal.json can be renamed aside during a save, and a lock
// tied to that file would move away with it.
std::string lockFile() { return files::join(AppConfig::supportFolder(), "Journal.lock"); }

// A file we could not read or decode is kept as "Journal.json.bad" before a new
// journal takes its place: it may hold every Undo record the user has.
void keepUnreadableAside(const std::string& path) {
    if (!files::exists(path)) return;
    auto text = files::readFile(path);
    // A journal that decodes stays in place to be overwritten. One that exists but can't be read
    // goes the same way as one that can't be decoded.
    if (text && Journal::decode(*text)) return;
    (void)::rename(path.c_str(), (path + ".bad").c_str());
}

// The writer itself; callers hold the locks. False when nothing was written.
bool saveLocked(const std::vector<TrashBatch>& batches) {
    std::vector<TrashBatch> kept = batches;
    // New batches are appended, so the oldest stand at the front and are dropped first. With a
    // limit of 3 and 5 batches, the first 2 would go.
    if (kept.size() > Journal::keptBatches) kept.erase(kept.begin(), kept.end() - Journal::keptBatches);
    std::string text = Journal::encode(kept);
    if (text.empty()) return false;  // could not be encoded: nothing written
    // Comes after encoding, so a failed encoding leaves the present file under its own name, and
    // before writing, so an undecodable file is not overwritten.
    keepUnreadableAside(Journal::file());
    return files::writeAtomically(Journal::file(), text, 0600).ok();
}

// The support folder is made first because the lock file lives in it. The mutex is not recursive:
// work run here must not call save, update, record or forget, or the thread would wait for itself.
// Both locks are held until the result has been computed.
template <class F>
auto underLocks(F&& work) {
    (void)files::makeFolders(AppConfig::supportFolder(), 0700);
    std::lock_guard<std::mutex> process(writerLock());
    const platform::FileLock other(lockFile());
    return work();
}

std::string name(const TrashBatch::Entry& e) { return files::lastComponent(e.original); }

// Moves a journalled item back to its original place, never replacing anything.
platform::Status moveBack(const TrashBatch::Entry& e, const Trasher& trasher) {
    const std::string dataHome = platform::places::dataHome();
    if (platform::trash::isInsideTrash(e.inTrash, dataHome))
        return platform::trash::restore(e.inTrash, e.original, dataHome);
    if (!trasher.holds(e.inTrash)) return platform::fail("not in the Trash");
    if (auto made = files::makeFolders(files::parent(e.original)); !made) return made;
    return files::moveNoReplace(e.inTrash, e.original);
}

// The journal could not take the batch's last item (a full disk): that item
// goes back where it was, and the batch stops there.
platform::Error unjournalled(TrashBatch& batch, const Trasher& trasher) {
    // A copy, not a reference, since pop_back on the next line destroys the element and the entry
    // is still needed for the move and the message.
    const TrashBatch::Entry last = batch.entries.back();
    batch.entries.pop_back();
    const bool back = moveBack(last, trasher).ok();
    const L::Value what = itemName(last.original);
    return back ? changeError(L::format("The Trash journal couldn't be saved (is the disk full?), so \u201C{name}\u201D "
                                        "was put back and nothing more was moved.",
                                        "تعذّر حفظ سجل سلة المهملات (هل القرص ممتلئ؟)، لذا أُعيد \u00AB{name}\u00BB "
                                        "إلى مكانه ولم يُنقل شيء آخر.",
                                        {{"name", what}}))
                : changeError(L::format("The Trash journal couldn't be saved (is the disk full?), so nothing more "
                                        "was moved. \u201C{name}\u201D is in the Trash without an Undo record.",
                                        "تعذّر حفظ سجل سلة المهملات (هل القرص ممتلئ؟)، لذا لم يُنقل شيء آخر. "
                                        "\u00AB{name}\u00BB في سلة المهملات بلا سجل تراجع.",
                                        {{"name", what}}));
}

}  // namespace

// ---- trashers ----

platform::Result<std::string> SystemTrash::trash(const std::string& path) {
    auto placed = platform::trash::moveToTrash(path, platform::places::dataHome());
    if (placed) return placed;
    // A drive without a Trash gets its own sentence, as the user can act on that; other failures
    // share the general one.
    if (placed.error().code == platform::trash::noTrashHere)
        return changeError(L::format("\u201C{name}\u201D is on a drive without a Trash, so it wasn't moved.",
                                     "\u00AB{name}\u00BB على قرص بلا سلة مهملات، لذا لم يُنقل.", {{"name", itemName(path)}}));
    return couldNotTrash(path);
}

bool SystemTrash::holds(const std::string& path) const {
    return platform::trash::isInsideTrash(path, platform::places::dataHome());
}

FolderTrash::FolderTrash(std::string folder) : folder_(files::standardize(folder)) {}

platform::Result<std::string> FolderTrash::trash(const std::string& path) {
    if (!files::makeFolders(folder_)) return couldNotTrash(path);
    // The name is chosen first and the move refuses to replace. If something takes that name in
    // between, the move fails instead of overwriting it.
    std::string target = Journal::freeName(files::lastComponent(path), folder_);
    if (!files::moveNoReplace(path, target)) return couldNotTrash(path);
    return target;
}

// Only the parent is resolved, so a symbolic link lying in the folder is judged by where the link
// is and not by its target.
bool FolderTrash::holds(const std::string& path) const {
    std::string p = files::standardize(path);
    std::string where = files::join(files::resolved(files::parent(p)), files::lastComponent(p));
    std::string root = files::resolved(folder_);
    // Comparing with the slash included keeps out neighbours: for root "/t/bin", "/t/bin/a" is
    // inside and "/t/bin2/a" is not. The length test keeps out the root itself.
    return where.size() > root.size() + 1 && where.compare(0, root.size() + 1, root + "/") == 0;
}

// ---- the journal ----

namespace Journal {

// A trasher supplied by the services wins over the desktop Trash, which is created once on first
// need and then shared.
std::shared_ptr<Trasher> trasherOf(const platform::Services& services) {
    if (services.trash) return services.trash;
    static const std::shared_ptr<Trasher> desktop = std::make_shared<SystemTrash>();
    return desktop;
}

std::string file() { return files::join(AppConfig::supportFolder(), "Journal.json"); }

std::string encode(const std::vector<TrashBatch>& batches) {
    json list = json::array();
    for (const auto& b : batches) list.push_back(batchJson(b));
    std::string text;
    try {
        // A title is the caller's text and may carry bytes that are not UTF-8
        // (a folder name); it is stored repaired rather than losing the batch,
        // whose items are already in the Trash. Paths are checked before moving.
        text = list.dump(2, ' ', false, json::error_handler_t::replace);
    } catch (const json::exception&) {
        // The empty string is the failure sign saveLocked looks for. It can't be confused with an
        // empty journal, which encodes as "[]".
        return {};
    }
    // The stored form escapes "/" as "\/". A "/" occurs in JSON text only inside
    // strings, and dump() never writes a backslash before one, so each "/" can
    // take its escape without looking at what surrounds it.
    std::string out;
    // An estimate of the room for added backslashes; the string still grows if there are more.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '/') out += '\\';
        out += c;
    }
    return out;
}

// The parser turns "\/" back into "/", so the escaping done by encode needs no step here. An empty
// array gives an empty list, which is different from the empty optional for text that isn't a
// journal.
std::optional<std::vector<TrashBatch>> decode(const std::string& text) {
    json list = json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return std::nullopt;
    std::vector<TrashBatch> batches;
    for (const auto& j : list) {
        auto batch = batchFrom(j);
        if (!batch) return std::nullopt;
        batches.push_back(std::move(*batch));
    }
    return batches;
}

// Takes no lock, because update and record call it while already holding both. A missing,
// unreadable or undecodable file gives an empty list; in the last two cases the next save sets the
// file aside before writing.
std::vector<TrashBatch> load() {
    auto text = files::readFile(file());
    if (!text) return {};
    return decode(*text).value_or(std::vector<TrashBatch>{});
}

// Replaces the stored list without reading it first. A change that depends on what is stored
// belongs in update.
void save(const std::vector<TrashBatch>& batches) {
    underLocks([&] { (void)saveLocked(batches); });
}

// Loading, changing and saving happen under one hold of the locks, so a batch another process
// records cannot be lost between the read and the write. The callback runs with the locks held and
// must not write to the journal itself.
void update(const std::function<void(std::vector<TrashBatch>&)>& change) {
    underLocks([&] {
        auto batches = load();
        change(batches);
        (void)saveLocked(batches);
    });
}

// Replaces an earlier batch with the same id and puts this one last, as the newest. trashSome
// relies on this: it records the same batch after each item, and every call swaps the shorter
// version for the longer.
bool record(const TrashBatch& batch) {
    return underLocks([&] {
        auto batches = load();
        std::erase_if(batches, [&](const TrashBatch& b) { return b.id == batch.id; });
        batches.push_back(batch);
        return saveLocked(batches);
    });
}

// Stops at the first failure and returns what was moved up to then along with the error. If the
// second of three items can't be moved, the batch holds one entry and the third item is never
// tried. An empty item list gives an empty batch and writes nothing.
Partial trashSome(Trasher& mover, const std::vector<Item>& items, const std::string& title) {
    Partial out;
    TrashBatch& batch = out.batch;
    batch.title = title;
    for (const auto& item : items) {
        const std::string path = files::standardize(item.path);
        // A path the journal cannot store as text could never be put back.
        auto placed = platform::text::isValidUTF8(path)
                          ? mover.trash(path)
                          : platform::Result<std::string>(changeError(L::format(
                                "\u201C{name}\u201D has a name Ostrel Zoru can't record, so it wasn't moved.",
                                "\u00AB{name}\u00BB له اسم لا يستطيع Ostrel Zoru تسجيله، لذا لم يُنقل.", {{"name", itemName(path)}})));
        if (!placed) {  // what moved before is journalled already
            out.error = placed.error();
            return out;
        }
        batch.entries.push_back({path, *placed, item.size});
        // Journalled before the next item moves: an item in the Trash that the
        // journal does not know of could never be put back by Undo.
        if (!record(batch)) {
            // The failed entry is taken out of the batch here, so what the caller receives matches
            // what earlier calls managed to record.
            out.error = unjournalled(batch, mover);
            return out;
        }
    }
    return out;
}

// On failure only the error is returned, although items moved before it stay in the Trash and in
// the journal. Callers that need to know which ones use trashSome.
platform::Result<TrashBatch> trash(Trasher& mover, const std::vector<Item>& items, const std::string& title) {
    auto moved = trashSome(mover, items, title);
    if (moved.error) return *moved.error;
    return moved.batch;
}

// Newest means last in the list, not latest by date. Batches whose entries are all gone are passed
// over, since there would be nothing to restore.
std::optional<TrashBatch> lastUndoable() {
    auto batches = load();
    for (auto it = batches.rbegin(); it != batches.rend(); ++it)
        if (!it->undone && !it->entries.empty()) return *it;
    return std::nullopt;
}

UndoOutcome undo(const TrashBatch& batch, const Trasher& trasher) {
    UndoOutcome result;
    std::vector<TrashBatch::Entry> stillThere;  // blocked, in journal order
    // Goes backwards so that nested items fit. If "a/b" was trashed and then "a", folder "a"
    // returns first and "b" goes into it. In forward order, restoring "b" would create a new "a",
    // and the old one would be blocked.
    for (auto it = batch.entries.rbegin(); it != batch.entries.rend(); ++it) {
        // Items no longer in the Trash, or replaced there by something else, are only reported and
        // don't keep the batch open.
        if (!isOurs(*it, trasher)) {
            result.gone.push_back(name(*it));
        } else if (files::exists(it->original) || !moveBack(*it, trasher)) {
            result.blocked.push_back(name(*it));
            // The loop runs backwards, so inserting at the front restores the journal's order for
            // a later attempt.
            stillThere.insert(stillThere.begin(), *it);
        } else {
            ++result.restored;
            // A negative recorded size counts as zero, so it can't lower the total.
            result.restoredBytes += std::max<std::int64_t>(it->size, 0);
        }
    }
    // The items were moved without the locks, so the batch is looked up again by id in a freshly
    // loaded journal. If it is no longer there, nothing is marked.
    update([&](std::vector<TrashBatch>& batches) {
        auto stored = std::find_if(batches.begin(), batches.end(),
                                   [&](const TrashBatch& b) { return b.id == batch.id; });
        if (stored == batches.end()) return;
        // With nothing blocked the batch is marked undone and keeps its entries. Otherwise just
        // the blocked entries remain and the batch stays open, so lastUndoable can offer it again.
        if (stillThere.empty()) stored->undone = true;
        else stored->entries = stillThere;
    });
    return result;
}

bool isOurs(const TrashBatch::Entry& entry, const Trasher& trasher) {
    if (!files::exists(entry.inTrash)) return false;
    const std::string dataHome = platform::places::dataHome();
    if (platform::trash::isInsideTrash(entry.inTrash, dataHome)) {
        auto recorded = platform::trash::originalOf(entry.inTrash, dataHome);
        // A path in the Trash may since have been reused for another item, so existing there is
        // not enough: the Trash's own note of the original place must agree with the journal.
        return recorded && *recorded == files::standardize(entry.original);
    }
    return trasher.holds(entry.inTrash);
}

// Works on a snapshot of the journal and doesn't change it; entries that fail isOurs are left out
// of the result but stay recorded.
std::vector<Held> stillInTrash(const Trasher& trasher) {
    std::vector<Held> held;
    for (const auto& batch : load()) {
        if (batch.undone) continue;
        for (const auto& entry : batch.entries)
            if (isOurs(entry, trasher)) held.push_back({batch, entry});
    }
    return held;
}

std::string freeName(const std::string& name, const std::string& folder) {
    std::set<std::string> taken;
    // Names are compared in lower case, so "Photo.JPG" and "photo.jpg" count as the same name even
    // where the file system would allow both.
    for (const auto& n : cleanup::detail::names(folder)) taken.insert(cleanup::detail::lowered(n));
    auto dot = name.rfind('.');
    // A dot at the start or the very end doesn't begin an extension. When taken, "a.txt" becomes
    // "a 2.txt", ".profile" becomes ".profile 2" and "x.tar.gz" becomes "x.tar 2.gz".
    bool hasExtension = dot != std::string::npos && dot != 0 && dot + 1 < name.size();
    std::string stem = hasExtension ? name.substr(0, dot) : name;
    std::string extension = hasExtension ? name.substr(dot) : "";
    std::string candidate = name;
    for (int n = 2; taken.count(cleanup::detail::lowered(candidate)) != 0; ++n)
        candidate = stem + " " + std::to_string(n) + extension;
    return files::join(folder, candidate);
}

// ---- the Trash review's operations ----

bool putBack(const TrashBatch::Entry& entry, const Trasher& trasher) {
    // An occupied original place is refused before anything is moved. The entry is forgotten only
    // after the move succeeded, so a failed attempt can be repeated.
    if (!files::exists(entry.inTrash) || files::exists(entry.original)) return false;
    if (!isOurs(entry, trasher) || !moveBack(entry, trasher)) return false;
    forget({entry});
    return true;
}

// Removes entries equal in all their fields from whichever batches hold them, undone ones
// included, then drops batches left with no entries.
void forget(const std::vector<TrashBatch::Entry>& entries) {
    update([&](std::vector<TrashBatch>& batches) {
        for (auto& b : batches)
            std::erase_if(b.entries, [&](const TrashBatch::Entry& e) {
                return std::find(entries.begin(), entries.end(), e) != entries.end();
            });
        std::erase_if(batches, [](const TrashBatch& b) { return b.entries.empty(); });
    });
}

std::int64_t deleteForGood(const std::vector<TrashBatch::Entry>& entries, const Trasher& trasher,
                           const std::function<void(int)>& progress) {
    const std::string dataHome = platform::places::dataHome();
    std::int64_t total = 0;
    std::vector<TrashBatch::Entry> deleted;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const std::string path = files::standardize(entry.inTrash);
        // Checked for each item right before its deletion, so something else now lying at the
        // recorded path is skipped.
        if (!isOurs(entry, trasher)) continue;
        if (isInTrash(path, dataHome)) {
            if (!platform::trash::erase(path, dataHome)) continue;
        } else if (trasher.holds(path)) {
            // Demo mode's folder stands in for the Trash: its items are the
            // app's own and may go for good like those of a real Trash.
            if (!files::removeTree(path).ok()) continue;
        } else {
            continue;
        }
        total += entry.size;
        deleted.push_back(entry);
        // Reports the position in the given list, counted from 1, and only after a deletion: with
        // three entries and the second skipped, the calls are 1 and 3.
        if (progress) progress(static_cast<int>(i + 1));
    }
    // The journal is rewritten once for all deletions. Entries that were skipped or failed stay
    // recorded, and the returned total covers just the deleted ones, by their recorded sizes.
    forget(deleted);
    return total;
}

bool isInTrash(const std::string& path, const std::string& dataHome) {
    return platform::trash::isInsideTrash(path, dataHome);
}

}  // namespace Journal
