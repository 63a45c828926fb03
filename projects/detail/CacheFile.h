#pragma once
// The JSON files in the support folder that remember work between launches
// (sizes, large files): one object whose keys are paths. A cache is only a
// shortcut, so a file that cannot be read whole is simply not there.

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace projects::detail {

// The object in `fileName` in the support folder; nothing when the file is
// missing, unreadable, not JSON or not an object.
std::optional<nlohmann::json> readCacheObject(const std::string& fileName);

// Writes `object` to `fileName` in the support folder, replacing the old file
// atomically. Paths need not be UTF-8: a key that is not is written repaired
// (it then simply misses next time) rather than failing the whole file.
void writeCacheObject(const std::string& fileName, const nlohmann::json& object);

// The entries of `fileName`, each value read by `decode` (which answers
// std::optional<Entry>). Any flaw anywhere makes the whole file count as absent.
template <class Entry, class Decode>
std::map<std::string, Entry> loadCache(const std::string& fileName, Decode decode) {
    const auto json = readCacheObject(fileName);
    if (!json) return {};
    std::map<std::string, Entry> loaded;
    for (const auto& [key, value] : json->items()) {
        std::optional<Entry> entry = decode(value);
        if (!entry) return {};
        loaded.emplace(key, std::move(*entry));
    }
    return loaded;
}

}  // namespace projects::detail
