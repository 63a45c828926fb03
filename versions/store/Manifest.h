#pragma once
// The files of one version (Manifest), one file (Entry), and what one version
// changed against its first parent (Delta). Plain values: no file access.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Entry {
    // The raw texts are the JSON form and the word in tree texts.
    enum class Mode { file, exec, link };

    std::string path;  // inside the project folder, "/"-joined, no leading "/"
    Mode mode = Mode::file;
    std::int64_t size = 0;  // bytes; for a link, the UTF-8 bytes of its target
    std::string id;         // identifier of the whole content (a link: of its target)
    std::vector<std::string> chunks;  // piece identifiers in file order; none for an empty file

    Entry() = default;
    Entry(std::string path, Mode mode, std::int64_t size, std::string id,
          std::vector<std::string> chunks);

    bool operator==(const Entry&) const = default;
};

std::string_view rawValue(Entry::Mode mode);
// Nothing for any text but the three raw texts.
std::optional<Entry::Mode> modeFromRaw(std::string_view raw);

struct Delta {
    std::vector<Entry> changed;        // added or changed, whole entries
    std::vector<std::string> removed;  // paths no longer present

    bool isEmpty() const { return changed.empty() && removed.empty(); }
    bool operator==(const Delta&) const = default;
};

struct Manifest {
    // Keyed by path; each key equals its entry's path.
    std::map<std::string, Entry> entries;

    Manifest() = default;
    explicit Manifest(std::map<std::string, Entry> entries) : entries(std::move(entries)) {}
    // Keys taken from the entries' paths; a later entry for a path wins.
    explicit Manifest(const std::vector<Entry>& list);

    // Mode, id and path of every entry, in path order; size and pieces are
    // not part of it.
    std::string treeID() const;
    // The same over the entries at or below any of `paths`.
    std::string inputID(const std::vector<std::string>& paths) const;

    // What changed from `older` to this manifest, both lists in path order.
    Delta delta(const Manifest& older) const;
    // Removals first, then the changed entries in list order.
    void apply(const Delta& delta);
    Manifest applying(const Delta& delta) const;

    bool operator==(const Manifest&) const = default;
};
