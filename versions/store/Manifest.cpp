/*
 * Turns a set of entries into identifiers and into the difference between two sets. Both
 * identifiers hash one text form: the chosen entries, sorted by Model::pathLess, one per line, so
 * a change to that order or layout changes the ids. Taking a delta and applying it are
 * counterparts: older.applying(newer.delta(older)) has newer's entries.
 */
#include "versions/store/Manifest.h"

#include "versions/store/Model.h"

#include <algorithm>

Entry::Entry(std::string path, Mode mode, std::int64_t size, std::string id,
             std::vector<std::string> chunks)
    : path(std::move(path)), mode(mode), size(size), id(std::move(id)), chunks(std::move(chunks)) {}

std::string_view rawValue(Entry::Mode mode) {
    switch (mode) {
    case Entry::Mode::file: return "file";
    case Entry::Mode::exec: return "exec";
    case Entry::Mode::link: return "link";
    }
    return "file";
}

std::optional<Entry::Mode> modeFromRaw(std::string_view raw) {
    if (raw == "file") return Entry::Mode::file;
    if (raw == "exec") return Entry::Mode::exec;
    if (raw == "link") return Entry::Mode::link;
    return std::nullopt;
}

Manifest::Manifest(const std::vector<Entry>& list) {
    for (const Entry& entry : list) entries.insert_or_assign(entry.path, entry);
}

namespace {

// A null keep takes every entry. The pointers lead into the map, so its entries must outlive the
// result.
std::vector<const Entry*> sortedEntries(const std::map<std::string, Entry>& entries,
                                        bool (*keep)(const std::string&, const void*),
                                        const void* context) {
    std::vector<const Entry*> out;
    for (const auto& [path, entry] : entries)
        if (!keep || keep(path, context)) out.push_back(&entry);
    // Needed because the map orders raw bytes: a decomposed é starts with the byte of "e" and
    // comes before "f" there, but its composed form comes after "f".
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry* a, const Entry* b) { return Model::pathLess(a->path, b->path); });
    return out;
}

std::string treeText(const std::vector<const Entry*>& entries) {
    std::string text;
    for (const Entry* entry : entries) {
        text += rawValue(entry->mode);
        text += '\t';
        text += entry->id;
        text += '\t';
        text += entry->path;
        text += '\n';
    }
    return text;
}

bool liesAtOrBelow(const std::string& path, const std::string& given) {
    if (path == given) return true;
    std::string prefix = given;
    // The slash keeps siblings apart: "src" covers "src/a" but not "src2/a".
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    return path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

bool underAnyOf(const std::string& path, const void* context) {
    const auto& paths = *static_cast<const std::vector<std::string>*>(context);
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& given) { return liesAtOrBelow(path, given); });
}

}  // namespace

std::string Manifest::treeID() const { return Model::sha256(treeText(sortedEntries(entries, nullptr, nullptr))); }

// An empty list selects no entries, so the result is then the digest of empty text, not of the
// whole tree.
std::string Manifest::inputID(const std::vector<std::string>& paths) const {
    return Model::sha256(treeText(sortedEntries(entries, underAnyOf, &paths)));
}

Delta Manifest::delta(const Manifest& older) const {
    Delta out;
    for (const auto& [path, entry] : entries) {
        auto old = older.entries.find(path);
        // The whole entry is compared, so a difference in size or chunks alone is listed although
        // it leaves the tree id the same.
        if (old == older.entries.end() || !(old->second == entry)) out.changed.push_back(entry);
    }
    for (const auto& [path, entry] : older.entries)
        if (!entries.count(path)) out.removed.push_back(path);
    std::stable_sort(out.changed.begin(), out.changed.end(),
                     [](const Entry& a, const Entry& b) { return Model::pathLess(a.path, b.path); });
    std::stable_sort(out.removed.begin(), out.removed.end(), Model::pathLess);
    return out;
}

void Manifest::apply(const Delta& delta) {
    // A path in both lists ends up present, because the insertion comes second.
    for (const std::string& path : delta.removed) entries.erase(path);
    for (const Entry& entry : delta.changed) entries.insert_or_assign(entry.path, entry);
}

Manifest Manifest::applying(const Delta& delta) const {
    Manifest copy = *this;
    copy.apply(delta);
    return copy;
}
